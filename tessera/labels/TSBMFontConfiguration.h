#ifndef TESSERA_LABELS_TSBMFONTCONFIGURATION_H
#define TESSERA_LABELS_TSBMFONTCONFIGURATION_H

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {

/** One character of a bitmap font, in pixels of the page image. */
struct tsBMFontGlyph {
    uint32_t charID = 0;
    /** The glyph in the page image: x, y from its top-left corner, width, height. */
    Rect rect;
    /** From the pen position to the glyph's left edge. */
    int16_t xOffset = 0;
    /** From the line top to the glyph's top edge. */
    int16_t yOffset = 0;
    /** How far the pen moves after the glyph. */
    int16_t xAdvance = 0;
};

/** The "padding" values of a font's info line. */
struct tsBMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/**
 * A parsed ".fnt" text descriptor: the glyph of every character with a
 * "char" line, the kerning pairs, the line height, the padding and the page
 * image's path (relative to the descriptor's own path). Lines are classified
 * by their first characters; keys are read wherever they stand in a line,
 * and a key that is missing or whose value is not a number reads as 0. Of
 * two char or kerning lines for the same code the later one counts.
 * Complete once made; shared by every label using the descriptor.
 */
class TSBMFontConfiguration : public TSObject {
public:
    /** A parsed descriptor (autoreleased), or null when the file cannot be read. */
    static TSBMFontConfiguration* create(const char* fntFile);

    TSBMFontConfiguration();
    ~TSBMFontConfiguration() override;

    /** The glyph of a character code; null when the font lacks it. */
    const tsBMFontGlyph* glyphForChar(uint32_t charID) const;
    /** Pixels added to the advance between `first` and `second`; 0 without a pair. */
    int kerningAmount(uint32_t first, uint32_t second) const;
    bool hasKerning() const { return !m_kerningTable.empty(); }

    int getCommonHeight() const { return m_commonHeight; }
    const tsBMFontPadding& getPadding() const { return m_padding; }
    const std::string& getAtlasName() const { return m_atlasName; }
    /** Every character code with a char line; null until a file was parsed. */
    const std::set<uint32_t>* getCharacterSet() const { return m_characterSet; }

    /** The kerning key of a pair: the first code in the upper 16 bits, the second's low 16 bits below. */
    static int32_t kerningKey(uint32_t first, uint32_t second);

protected:
    /** Reads and parses the descriptor; the character set, or null when the file cannot be read. */
    std::set<uint32_t>* parseFile(const char* fntFile);
    void parseContents(const char* data, size_t length, const char* fntFile, std::set<uint32_t>* characterSet);
    void parseInfoLine(const std::string& line);
    void parseCommonLine(const std::string& line);
    void parsePageLine(const std::string& line, const char* fntFile);
    void parseCharLine(const std::string& line, tsBMFontGlyph* glyph);
    void parseKerningLine(const std::string& line);

    std::unordered_map<uint32_t, tsBMFontGlyph> m_glyphTable;
    int m_commonHeight;
    tsBMFontPadding m_padding;
    std::string m_atlasName;
    std::unordered_map<int32_t, int32_t> m_kerningTable;
    std::set<uint32_t>* m_characterSet;

private:
    TSBMFontConfiguration(const TSBMFontConfiguration&) = delete;
    TSBMFontConfiguration& operator=(const TSBMFontConfiguration&) = delete;
};

/**
 * The configuration of a descriptor through the process-wide cache, keyed by
 * the name exactly as given: parsed on the first request, shared afterwards.
 * Null when the file cannot be read (nothing is cached; the next request
 * reads the file again).
 */
TSBMFontConfiguration* loadBMFontConfiguration(const char* fntFile);

/** Empties the cache; configurations that labels hold stay alive with them. */
void removeBMFontConfigurationCache();

} // namespace tessera

#endif
