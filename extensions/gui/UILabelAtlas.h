#ifndef TESSERA_GUI_UILABELATLAS_H
#define TESSERA_GUI_UILABELATLAS_H

#include <string>

#include "gui/UISingleRendererWidget.h"
#include "labels/TSLabelAtlas.h"

namespace tessera {
namespace ui {

/** A character-atlas label that may exist before it has an image (it then draws nothing). */
class UITSLabelAtlas : public TSLabelAtlas {
public:
    /** An empty label without an image, autoreleased. */
    static UITSLabelAtlas* create();

    /** Takes the character map and shows the text; false, with the label as it was, when the map cannot be loaded. */
    bool setProperty(const std::string& string, const std::string& charMapFile, unsigned int itemWidth,
                     unsigned int itemHeight, unsigned int startCharMap);
    /** The opacity handed down by the parent becomes the label's own. */
    void updateDisplayedOpacity(unsigned char opacity) override;
};

/**
 * A string drawn from a character-map image, each character a fixed-size
 * cell counted from a start character. Empty, of size zero, until it is
 * given its properties. Takes no touches unless told; flips do nothing.
 */
class LabelAtlas : public SingleRendererWidget {
public:
    LabelAtlas();
    ~LabelAtlas() override;

    /** A new empty label, autoreleased; null when init fails. */
    static LabelAtlas* create();

    /**
     * Shows `stringValue` with cells of `itemWidth` x `itemHeight` of the
     * image `charMapFile`, the first cell being the first character of
     * `startCharMap` (none: code 0). A cell size that is not positive, or a
     * map that cannot be loaded, is refused with a log line and the label
     * stays as it was.
     */
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    const std::string& getStringValue() const { return m_stringValue; }

    std::string getClassName() override;

protected:
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    UITSLabelAtlas* labelRenderer() const { return static_cast<UITSLabelAtlas*>(m_renderer); }

    std::string m_stringValue;
    std::string m_charMapFile;
    int m_itemWidth;
    int m_itemHeight;
    std::string m_startCharMap;

private:
    LabelAtlas(const LabelAtlas&) = delete;
    LabelAtlas& operator=(const LabelAtlas&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
