#ifndef TESSERA_LABELS_TSLABELATLAS_H
#define TESSERA_LABELS_TSLABELATLAS_H

#include <string>

#include "labels/TSAtlasNode.h"
#include "labels/TSLabelProtocol.h"

namespace tessera {

/**
 * A label whose characters are fixed-width cells of a character-map image:
 * each byte of the text shows the cell numbered by its code minus the start
 * character (modulo 256), all in one draw call. The atlas keeps the quads
 * of the longest text shown so far; only the current text is drawn.
 */
class TSLabelAtlas : public TSAtlasNode, public TSLabelProtocol {
public:
    /** A label over the image `charMapFile` (through the texture cache); null when it cannot be made. */
    static TSLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);

    TSLabelAtlas();
    ~TSLabelAtlas() override;

    /** Loads the character map through the texture cache; false when it cannot be loaded. */
    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                        unsigned int itemHeight, unsigned int startCharMap);
    bool initWithString(const char* string, TSTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);

    void updateAtlasValues() override;
    /** Shows `label` (null counts as ""); the content size becomes (length x item width, item height). */
    void setString(const char* label) override;
    const char* getString() override;

    unsigned int getMapStartChar() const { return m_mapStartChar; }

protected:
    std::string m_string;
    unsigned int m_mapStartChar;

private:
    TSLabelAtlas(const TSLabelAtlas&) = delete;
    TSLabelAtlas& operator=(const TSLabelAtlas&) = delete;
};

} // namespace tessera

#endif
