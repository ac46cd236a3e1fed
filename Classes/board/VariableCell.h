#ifndef TESSERA_GAME_VARIABLECELL_H
#define TESSERA_GAME_VARIABLECELL_H

#include <string>
#include <vector>

#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "platform/TSApplicationProtocol.h"
#include "state/LocalizedStrings.h"

class CellSprite;

namespace tessera {
class TSArray;
}

/**
 * What the board and the screens share but never save: the resource-name
 * suffix chosen at start-up, the offsets of a landing star's dance, the
 * points that flying scores and coins head for, the array of the board's
 * star cells and the device language. Builds the file names of sheets,
 * images and fonts for the chosen resolution and drives the per-frame update
 * of the cells. Main thread only.
 */
class VariableCell : public tessera::TSObject {
public:
    /** The one instance, made on the first call. */
    static VariableCell* sharedVariableCell();

    /** Empty suffix, dance -3, 0, 3, 0, an empty cell array of capacity 100, English. */
    VariableCell();
    ~VariableCell() override;
    VariableCell(const VariableCell&) = delete;
    VariableCell& operator=(const VariableCell&) = delete;

    /** "" for a frame up to 320 points wide, "-hd" for a wider one. */
    virtual const std::string& getResPrefix() const { return m_resPrefix; }
    virtual void setResPrefix(std::string prefix) { m_resPrefix = std::move(prefix); }
    /** Vertical offsets, in points, of the landing dance. */
    virtual const std::vector<int>& getDance() const { return m_dance; }
    virtual void setDance(std::vector<int> dance) { m_dance = std::move(dance); }
    virtual int getDanceSize() const { return m_danceSize; }
    virtual void setDanceSize(int size) { m_danceSize = size; }
    /** Where flying scores head for. */
    virtual tessera::TSPoint getScorePosition() const { return m_scorePosition; }
    virtual void setScorePosition(tessera::TSPoint position) { m_scorePosition = position; }
    /** Where flying coins head for. */
    virtual tessera::TSPoint getCoinPosition() const { return m_coinPosition; }
    virtual void setCoinPosition(tessera::TSPoint position) { m_coinPosition = position; }
    /**
     * The board's cells, appended in row * 10 + col order by the board
     * generation. Only nodes go in it. The setter retains the new array and
     * releases the old one.
     */
    virtual tessera::TSArray* getArrayCell() const { return m_arrayCell; }
    virtual void setArrayCell(tessera::TSArray* cells);
    /** The device language, which the localised strings hold (one for the process). */
    virtual tessera::LanguageType getCurrentLanguage() const { return localizedStringsLanguage(); }
    virtual void setCurrentLanguage(tessera::LanguageType language) { setLocalizedStringsLanguage(language); }

    /** Empties the cell array (each cell released, last to first); makes it when missing. */
    void resetArrayCell();
    /** Appends a cell to the array, retaining it. */
    void addCell(CellSprite* cell);
    /**
     * The cell at index row * 10 + col of the array (meaningful while the
     * array is in board order); null outside the board or the array.
     */
    CellSprite* getCell(int row, int col) const;
    /**
     * The first cell of the array, from the front, that is static (at rest
     * or selected) and stands at that row and column; null when none does.
     */
    CellSprite* getStaticCell(int row, int col) const;
    /**
     * Calls update(dt) on every visible cell of the array, front to back;
     * returns how many were updated.
     */
    int updateCells(float dt);

    // Resource file names for the chosen suffix. Each text is owned by an
    // autoreleased string and stays valid until the pool is cleared.
    /** The suffix and ".plist": ".plist" or "-hd.plist". */
    const char* getPrefixPlist() const;
    /** name + suffix + ".plist" */
    const char* getPlistName(const std::string& name) const;
    /** name + suffix + ".png" */
    const char* getPngName(const std::string& name) const;
    /** name + suffix + ".fnt" */
    const char* getFntName(const std::string& name) const;

private:
    const char* resourceName(const std::string& name, const char* extension) const;

    std::string m_resPrefix;
    std::vector<int> m_dance;
    int m_danceSize = 0;
    tessera::TSPoint m_scorePosition;
    tessera::TSPoint m_coinPosition;
    tessera::TSArray* m_arrayCell = nullptr;
};

#endif
