// Text rendering into 8-bit premultiplied RGBA with FreeType, fonts found
// through fontconfig. A font name is reduced to its last path component
// without extension and matched as a family; a family the system lacks
// resolves to fontconfig's best substitute (the default sans font). Each
// character takes the first font of the match's fallback list that holds
// it, so Chinese or Japanese text in a Latin font still shows its glyphs.
//
// Layout: the text is cut into paragraphs at "\n" and each paragraph into
// lines that fit the box width (between words where there are spaces,
// between characters otherwise); a line is as high as the font's line
// spacing. The bitmap is the box, grown to the measured text, plus room for
// the stroke and the shadow; it is painted whole, or only the part of it
// that painting touches (the text's own extent), whatever the box.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/tsUTF8.h"
#include "textures/TSImage.h"

namespace tessera {

namespace {

/** The largest font size rendered, pixels. */
constexpr int kMaxFontSize = 4096;

// ---------------------------------------------------------------- fonts

/** A font file of a fallback list. */
struct FontSource {
    std::string file;
    int index = 0;
    FcCharSet* charset = nullptr; // owned copy; null when the font did not say
};

/**
 * FreeType, fontconfig's answers and the opened faces, kept for the life of
 * the process (a font is looked up once per name). One text is rendered at
 * a time.
 */
class FontLibrary {
public:
    static FontLibrary& shared()
    {
        // Never destroyed: labels may render text while the process exits.
        static FontLibrary* s_library = new FontLibrary();
        return *s_library;
    }

    std::mutex& mutex() { return m_mutex; }

    /** The fallback list of a family (best match first); empty when fontconfig finds nothing. */
    const std::vector<FontSource>& sourcesFor(const std::string& family)
    {
        auto found = m_sources.find(family);
        if (found != m_sources.end()) {
            return found->second;
        }
        std::vector<FontSource>& sources = m_sources[family];
        if (!m_fontconfigReady) {
            return sources;
        }
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) {
            return sources;
        }
        if (!family.empty()) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        }
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) {
                    continue;
                }
                FontSource source;
                source.file = reinterpret_cast<const char*>(file);
                int index = 0;
                if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) == FcResultMatch) {
                    source.index = index;
                }
                FcCharSet* charset = nullptr;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
                    source.charset = FcCharSetCopy(charset);
                }
                sources.push_back(std::move(source));
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
        return sources;
    }

    /** The opened face of a source; null when it cannot be opened. */
    FT_Face faceFor(const FontSource& source)
    {
        if (!m_library) {
            return nullptr;
        }
        const auto key = std::make_pair(source.file, source.index);
        auto found = m_faces.find(key);
        if (found != m_faces.end()) {
            return found->second;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, source.file.c_str(), source.index, &face) != 0) {
            face = nullptr;
        }
        m_faces[key] = face;
        return face;
    }

    FT_Library library() const { return m_library; }

    /** What has been laid out and rasterised so far, and what layouts hold; counted under the lock. */
    ImageTextWork& work() { return m_work; }

private:
    FontLibrary()
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
        }
        m_fontconfigReady = FcInit() == FcTrue;
    }

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    bool m_fontconfigReady = false;
    std::map<std::string, std::vector<FontSource>> m_sources;
    std::map<std::pair<std::string, int>, FT_Face> m_faces;
    ImageTextWork m_work;
};

/** "fonts/Name.ttf" names the family "Name". */
std::string familyOf(const char* fontName)
{
    std::string name = fontName ? fontName : "";
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

/** The code points of UTF-8 text; malformed bytes become U+FFFD. */
std::vector<uint32_t> decodeUtf8(const char* text)
{
    std::vector<uint32_t> out;
    const size_t size = std::strlen(text);
    for (size_t at = 0, length = 0; at < size; at += length) {
        out.push_back(tsUtf8Decode(text, size, at, &length));
    }
    return out;
}

// ---------------------------------------------------------------- layout

/** Whether a glyph bitmap is coverage (grey or mono), which painting adds; colour bitmaps are not. */
bool isCoverage(const FT_Bitmap& bitmap)
{
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
}

/**
 * Where a glyph's rendered bitmap lies from its pen position on the
 * baseline, known once the glyph is loaded: FreeType presets an outline's
 * bitmap (its size and corner) on loading, as rendering will make it.
 */
struct GlyphInk {
    int64_t left = 0;
    int64_t top = 0; // rows above the baseline
    int64_t width = 0;
    int64_t rows = 0;
    bool painted = false; // a coverage bitmap, which painting adds
};

/** One character placed on a line. */
struct PlacedGlyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int64_t x = 0;        // pen position from the line's left edge, pixels
    int64_t advance = 0;  // how far the pen moves after it
    int64_t inkRight = 0; // right edge of its ink from its pen position
    GlyphInk ink;
    bool space = false;
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    int64_t width = 0;
};

/** A character's font, glyph and metrics at the text's size. */
struct GlyphInfo {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int64_t advance = 0;
    int64_t inkRight = 0;
    GlyphInk ink;
};

class TextLayout {
public:
    TextLayout(FontLibrary& fonts, const std::vector<FontSource>& sources, int size)
        : m_fonts(fonts), m_sources(sources), m_size(size)
    {
    }

    /** Opens the primary face and reads the line metrics; false when no font can be used. */
    bool prepare()
    {
        for (const FontSource& source : m_sources) {
            FT_Face face = sizedFace(source);
            if (face) {
                m_primary = face;
                break;
            }
        }
        if (!m_primary) {
            return false;
        }
        const FT_Size_Metrics& metrics = m_primary->size->metrics;
        m_ascender = (metrics.ascender + 63) >> 6;
        const int64_t descender = metrics.descender >> 6; // rounded away from the baseline
        m_lineHeight = std::max<int64_t>((metrics.height + 63) >> 6, m_ascender - descender);
        if (m_lineHeight <= 0) {
            m_lineHeight = m_size;
        }
        if (m_ascender <= 0) {
            m_ascender = m_lineHeight;
        }
        return true;
    }

    int64_t lineHeight() const { return m_lineHeight; }
    int64_t ascender() const { return m_ascender; }

    /** The lines of `text`, wrapped at `maxWidth` pixels when it is above 0. */
    std::vector<TextLine> layOut(const std::vector<uint32_t>& text, int64_t maxWidth)
    {
        ++m_fonts.work().layouts;
        std::vector<TextLine> lines;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                layOutParagraph(text, start, i, maxWidth, &lines);
                start = i + 1;
            }
        }
        return lines;
    }

    /**
     * Gives the faces of the text its size again: faces are shared, and
     * other texts may have sized them since the layout.
     */
    void resize()
    {
        for (const auto& sized : m_sized) {
            if (sized.second) {
                FT_Set_Pixel_Sizes(sized.first, 0, static_cast<FT_UInt>(m_size));
            }
        }
    }

    /** Loads a glyph for rendering; the face's glyph slot holds it. False when it cannot be loaded. */
    static bool loadGlyph(FT_Face face, FT_UInt index)
    {
        return FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0 ||
               FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0;
    }

private:
    FT_Face sizedFace(const FontSource& source)
    {
        FT_Face face = m_fonts.faceFor(source);
        if (!face) {
            return nullptr;
        }
        auto sized = m_sized.find(face);
        if (sized != m_sized.end()) {
            return sized->second ? face : nullptr;
        }
        const bool ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_size)) == 0;
        m_sized[face] = ok;
        return ok ? face : nullptr;
    }

    GlyphInfo glyphFor(uint32_t c)
    {
        auto cached = m_glyphs.find(c);
        if (cached != m_glyphs.end()) {
            return cached->second;
        }
        GlyphInfo info;
        info.face = m_primary;
        info.index = FT_Get_Char_Index(m_primary, c);
        if (info.index == 0) {
            for (const FontSource& source : m_sources) {
                if (source.charset && !FcCharSetHasChar(source.charset, c)) {
                    continue;
                }
                FT_Face face = sizedFace(source);
                const FT_UInt index = face ? FT_Get_Char_Index(face, c) : 0;
                if (index != 0) {
                    info.face = face;
                    info.index = index;
                    break;
                }
            }
        }
        if (loadGlyph(info.face, info.index)) {
            const FT_GlyphSlot slot = info.face->glyph;
            info.advance = (slot->advance.x + 32) >> 6;
            info.inkRight = (slot->metrics.horiBearingX + slot->metrics.width + 63) >> 6;
            const FT_Bitmap& bitmap = slot->bitmap;
            info.ink.painted =
                (slot->format == FT_GLYPH_FORMAT_OUTLINE || slot->format == FT_GLYPH_FORMAT_BITMAP) &&
                isCoverage(bitmap);
            info.ink.left = slot->bitmap_left;
            info.ink.top = slot->bitmap_top;
            info.ink.width = bitmap.width;
            info.ink.rows = bitmap.rows;
        }
        m_glyphs[c] = info;
        return info;
    }

    static int64_t kerning(const TextLine& line, const GlyphInfo& right)
    {
        if (line.glyphs.empty()) {
            return 0;
        }
        const PlacedGlyph& left = line.glyphs.back();
        if (left.face != right.face || !FT_HAS_KERNING(left.face)) {
            return 0;
        }
        FT_Vector delta{0, 0};
        if (FT_Get_Kerning(left.face, left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0) {
            return 0;
        }
        return delta.x >> 6;
    }

    void layOutParagraph(const std::vector<uint32_t>& text, size_t begin, size_t end, int64_t maxWidth,
                         std::vector<TextLine>* lines)
    {
        TextLine line;
        for (size_t i = begin; i < end; ++i) {
            uint32_t c = text[i];
            if (c == '\t') {
                c = ' ';
            } else if (c < 0x20 || c == 0x7F) {
                continue; // carriage returns and other controls take no room
            }
            const GlyphInfo info = glyphFor(c);
            PlacedGlyph placed;
            placed.face = info.face;
            placed.index = info.index;
            placed.advance = info.advance;
            placed.inkRight = info.inkRight;
            placed.ink = info.ink;
            placed.space = c == ' ' || c == 0x3000;

            int64_t kern = kerning(line, info);
            // Spaces hang past the edge; any other character that does not
            // fit starts a new line, taking its word along when the line
            // has a space to break at. A character alone on its line stays.
            if (maxWidth > 0 && !placed.space && !line.glyphs.empty() &&
                penOf(line) + kern + std::max(info.advance, info.inkRight) > maxWidth) {
                TextLine next;
                splitWord(&line, &next);
                trimEnd(&line);
                if (!line.glyphs.empty()) {
                    lines->push_back(std::move(line));
                }
                line = std::move(next);
                restart(&line);
                kern = kerning(line, info);
            }
            placed.x = penOf(line) + kern;
            line.glyphs.push_back(placed);
            line.width = std::max({line.width, placed.x + placed.advance, placed.x + placed.inkRight});
        }
        lines->push_back(std::move(line));
    }

    static int64_t penOf(const TextLine& line)
    {
        return line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().advance;
    }

    /** Measures a line from its glyphs. */
    static void measure(TextLine* line)
    {
        line->width = 0;
        for (const PlacedGlyph& glyph : line->glyphs) {
            line->width = std::max({line->width, glyph.x + glyph.advance, glyph.x + glyph.inkRight});
        }
    }

    /** Moves the word in progress (after the last space) of a full line to `next`. */
    static void splitWord(TextLine* line, TextLine* next)
    {
        size_t cut = line->glyphs.size();
        while (cut > 0 && !line->glyphs[cut - 1].space) {
            --cut;
        }
        if (cut == 0) {
            return; // one long word: it breaks before the character that does not fit
        }
        next->glyphs.assign(line->glyphs.begin() + static_cast<long>(cut), line->glyphs.end());
        line->glyphs.erase(line->glyphs.begin() + static_cast<long>(cut), line->glyphs.end());
    }

    /** Drops the spaces that end a broken line and measures it. */
    static void trimEnd(TextLine* line)
    {
        while (!line->glyphs.empty() && line->glyphs.back().space) {
            line->glyphs.pop_back();
        }
        measure(line);
    }

    /** Moves the glyphs of a new line to its left edge and measures it. */
    static void restart(TextLine* line)
    {
        if (line->glyphs.empty()) {
            line->width = 0;
            return;
        }
        const int64_t shift = line->glyphs.front().x;
        for (PlacedGlyph& glyph : line->glyphs) {
            glyph.x -= shift;
        }
        measure(line);
    }

    FontLibrary& m_fonts;
    const std::vector<FontSource>& m_sources;
    int m_size;
    FT_Face m_primary = nullptr;
    int64_t m_ascender = 0;
    int64_t m_lineHeight = 0;
    std::map<FT_Face, bool> m_sized;
    std::map<uint32_t, GlyphInfo> m_glyphs;
};

// ---------------------------------------------------------------- painting

/** A coverage mask (0..255) of the bitmap's size. */
class Mask {
public:
    Mask(int width, int height) : m_width(width), m_height(height), m_values(size_t(width) * size_t(height), 0) {}

    /** Adds a glyph bitmap with its top-left corner at (left, top), clipped to the mask. */
    void add(const FT_Bitmap& bitmap, int64_t left, int64_t top)
    {
        if (!isCoverage(bitmap)) {
            return;
        }
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            const int64_t y = top + row;
            if (y < 0 || y >= m_height) {
                continue;
            }
            const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (unsigned int column = 0; column < bitmap.width; ++column) {
                const int64_t x = left + column;
                if (x < 0 || x >= m_width) {
                    continue;
                }
                unsigned int coverage = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    coverage = source[column];
                } else {
                    coverage = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
                }
                unsigned char& value = m_values[size_t(y) * size_t(m_width) + size_t(x)];
                value = static_cast<unsigned char>(value + coverage - value * coverage / 255);
            }
        }
    }

    /** Coverage at (x, y); 0 outside. */
    unsigned char at(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
            return 0;
        }
        return m_values[size_t(y) * size_t(m_width) + size_t(x)];
    }

    unsigned char& operator[](size_t i) { return m_values[i]; }

    /** A box blur of the given radius, horizontally then vertically. */
    void blur(int radius)
    {
        if (radius <= 0) {
            return;
        }
        std::vector<unsigned char> pass(m_values.size());
        const int64_t span = 2 * radius + 1;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                int64_t sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    sum += at(x + k, y);
                }
                pass[size_t(y) * size_t(m_width) + size_t(x)] = static_cast<unsigned char>(sum / span);
            }
        }
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                int64_t sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int64_t row = y + k;
                    if (row >= 0 && row < m_height) {
                        sum += pass[size_t(row) * size_t(m_width) + size_t(x)];
                    }
                }
                m_values[size_t(y) * size_t(m_width) + size_t(x)] = static_cast<unsigned char>(sum / span);
            }
        }
    }

private:
    int m_width;
    int m_height;
    std::vector<unsigned char> m_values;
};

/** Premultiplied "source over" of a colour at coverage `alpha` (0..255) onto a pixel. */
void paint(unsigned char* pixel, float red, float green, float blue, unsigned int alpha)
{
    if (alpha == 0) {
        return;
    }
    const float a = alpha / 255.0f;
    const float keep = 1.0f - a;
    pixel[0] = static_cast<unsigned char>(std::lround(red * 255.0f * a + pixel[0] * keep));
    pixel[1] = static_cast<unsigned char>(std::lround(green * 255.0f * a + pixel[1] * keep));
    pixel[2] = static_cast<unsigned char>(std::lround(blue * 255.0f * a + pixel[2] * keep));
    pixel[3] = static_cast<unsigned char>(std::lround(alpha + pixel[3] * keep));
}

float unit(float value)
{
    return std::isfinite(value) ? std::min(1.0f, std::max(0.0f, value)) : 0.0f;
}

/** A rectangle of the bitmap, rows from the top; empty when either side is not above 0. */
struct Window {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    bool empty() const { return width <= 0 || height <= 0; }

    /** The smallest rectangle holding both. */
    Window joined(const Window& other) const
    {
        if (empty()) {
            return other;
        }
        if (other.empty()) {
            return *this;
        }
        const int64_t left = std::min(x, other.x);
        const int64_t top = std::min(y, other.y);
        const int64_t right = std::max(x + width, other.x + other.width);
        const int64_t bottom = std::max(y + height, other.y + other.height);
        return Window{left, top, right - left, bottom - top};
    }

    /** Grown by `by` on every side, then cut to `bounds`. */
    Window grownWithin(int64_t by, const Window& bounds) const
    {
        const int64_t left = std::max(x - by, bounds.x);
        const int64_t top = std::max(y - by, bounds.y);
        const int64_t right = std::min(x + width + by, bounds.x + bounds.width);
        const int64_t bottom = std::min(y + height + by, bounds.y + bounds.height);
        return Window{left, top, std::max<int64_t>(right - left, 0), std::max<int64_t>(bottom - top, 0)};
    }
};

/**
 * A text laid out in the bitmap initWithString makes: the box grown to the
 * measured text, plus room for the stroke and the shadow. Made and painted
 * under the font library's lock (the faces keep the text's size meanwhile).
 */
class TextPicture {
public:
    TextPicture(FontLibrary& fonts, const ImageTextRequest& request)
        : m_fonts(fonts), m_request(request),
          m_layout(fonts, fonts.sourcesFor(familyOf(request.fontName)), request.fontSize)
    {
    }

    ~TextPicture()
    {
        if (m_stroker) {
            FT_Stroker_Done(m_stroker);
        }
    }

    TextPicture(const TextPicture&) = delete;
    TextPicture& operator=(const TextPicture&) = delete;

    /** Lays the text out; false for a request initWithString refuses whatever the pixel limit. */
    bool layOut()
    {
        const ImageTextRequest& r = m_request;
        if (!r.text || r.fontSize <= 0 || r.fontSize > kMaxFontSize || !std::isfinite(r.shadowOffsetX) ||
            !std::isfinite(r.shadowOffsetY) || !std::isfinite(r.shadowBlur) || !std::isfinite(r.strokeSize) ||
            !m_layout.prepare()) {
            return false;
        }
        // Measure: the widest line and the lines' heights, within the box.
        const int64_t boxWidth = r.width > 0 ? r.width : 0;
        const int64_t boxHeight = r.height > 0 ? r.height : 0;
        m_lines = m_layout.layOut(decodeUtf8(r.text), boxWidth);
        int64_t textWidth = 0;
        for (const TextLine& line : m_lines) {
            textWidth = std::max(textWidth, line.width);
        }
        int64_t textHeight = m_layout.lineHeight() * static_cast<int64_t>(m_lines.size());
        if (boxHeight > 0) {
            textHeight = std::min(textHeight, boxHeight);
        }
        int64_t startY = 0;
        if (boxHeight > textHeight) {
            switch ((r.alignment >> 4) & 0x0F) {
            case 1:
                startY = 0;
                break;
            case 3:
                startY = (boxHeight - textHeight) / 2;
                break;
            default:
                startY = boxHeight - textHeight;
                break;
            }
        }
        int64_t padX = 0;
        int64_t padY = 0;
        if (r.stroke) {
            padX = padY = static_cast<int64_t>(std::ceil(std::min(std::fabs(r.strokeSize), 1e6f)));
        }
        if (r.shadow) {
            padX = std::max(padX, static_cast<int64_t>(std::min(std::fabs(r.shadowOffsetX), 1e6f)));
            padY = std::max(padY, static_cast<int64_t>(std::min(std::fabs(r.shadowOffsetY), 1e6f)));
        }
        m_bitmap = Window{0, 0, std::max(boxWidth, textWidth) + padX, std::max(boxHeight, textHeight) + padY};

        // The text's rectangle in rows from the top, as a flipped drawing
        // context would place it: the padding lies on the side away from the
        // shadow.
        m_rectX = (r.shadow && r.shadowOffsetX < 0) ? padX : 0;
        m_rectTop = (r.shadow && r.shadowOffsetY > 0) ? startY + padY : startY;
        m_rectWidth = m_bitmap.width - padX;
        if (r.stroke && r.strokeSize > 0 && FT_Stroker_New(m_fonts.library(), &m_stroker) == 0) {
            FT_Stroker_Set(m_stroker, static_cast<FT_Fixed>(r.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
        m_shadowX = static_cast<int64_t>(std::lround(r.shadowOffsetX));
        m_shadowY = static_cast<int64_t>(std::lround(r.shadowOffsetY));
        m_blurRadius = static_cast<int>(std::min(std::fabs(r.shadowBlur) / 2.0f, 64.0f));
        return true;
    }

    /** The whole bitmap. */
    const Window& bitmap() const { return m_bitmap; }

    /**
     * The part of the bitmap that painting touches (the glyphs, their stroke,
     * the shadow with its blur), grown by a clear pixel on every side within
     * the bitmap; empty when nothing is painted.
     */
    Window paintedWindow()
    {
        Window ink;
        if (m_stroker) {
            // Where a stroke paints is known only once it is rendered.
            forEachGlyph([&ink](bool, const FT_Bitmap& bitmap, int64_t left, int64_t top) {
                if (isCoverage(bitmap)) {
                    ink = ink.joined(Window{left, top, bitmap.width, bitmap.rows});
                }
            });
        } else {
            // The glyphs' bitmaps as loading preset them: nothing rendered.
            forEachPlacement([&ink](const PlacedGlyph& glyph, int64_t penX, int64_t baseline) {
                if (glyph.ink.painted) {
                    ink = ink.joined(
                        Window{penX + glyph.ink.left, baseline - glyph.ink.top, glyph.ink.width, glyph.ink.rows});
                }
            });
        }
        ink = ink.grownWithin(0, m_bitmap);
        if (ink.empty()) {
            return ink;
        }
        Window painted = ink;
        if (m_request.shadow) {
            // The shadow lies at the offset (y up), spread by the blur.
            const Window moved{ink.x + m_shadowX, ink.y - m_shadowY, ink.width, ink.height};
            painted = painted.joined(moved.grownWithin(m_blurRadius, m_bitmap));
        }
        return painted.grownWithin(1, m_bitmap);
    }

    /** The premultiplied RGBA pixels (new[]) of a window of the bitmap; null when memory fails. */
    unsigned char* render(const Window& window)
    {
        const int width = static_cast<int>(window.width);
        const int height = static_cast<int>(window.height);
        Mask fill(width, height);
        Mask outline(width, height);
        forEachGlyph([&](bool isOutline, const FT_Bitmap& bitmap, int64_t left, int64_t top) {
            (isOutline ? outline : fill).add(bitmap, left - window.x, top - window.y);
        });

        const size_t count = size_t(width) * size_t(height);
        auto* pixels = new (std::nothrow) unsigned char[count * 4];
        if (!pixels) {
            return nullptr;
        }
        std::memset(pixels, 0, count * 4);
        const ImageTextRequest& r = m_request;
        if (r.shadow) {
            // Black at a third of the ink's coverage, moved by the offset (y
            // up) and blurred.
            Mask shade(width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const unsigned int a = fill.at(x - m_shadowX, y + m_shadowY);
                    const unsigned int b = outline.at(x - m_shadowX, y + m_shadowY);
                    shade[size_t(y) * size_t(width) + size_t(x)] = static_cast<unsigned char>(a + b - a * b / 255);
                }
            }
            shade.blur(m_blurRadius);
            for (size_t i = 0; i < count; ++i) {
                paint(pixels + i * 4, 0, 0, 0, shade[i] / 3);
            }
        }
        const float red = unit(r.textTintR);
        const float green = unit(r.textTintG);
        const float blue = unit(r.textTintB);
        for (size_t i = 0; i < count; ++i) {
            paint(pixels + i * 4, red, green, blue, fill[i]);
        }
        if (m_stroker) {
            const float sr = unit(r.strokeR);
            const float sg = unit(r.strokeG);
            const float sb = unit(r.strokeB);
            for (size_t i = 0; i < count; ++i) {
                paint(pixels + i * 4, sr, sg, sb, outline[i]);
            }
        }
        return pixels;
    }

    /** Gives the faces the text's size again, before painting a text laid out earlier. */
    void resize() { m_layout.resize(); }

    /** The glyphs placed on the lines. */
    uint64_t glyphCount() const
    {
        uint64_t count = 0;
        for (const TextLine& line : m_lines) {
            count += line.glyphs.size();
        }
        return count;
    }

private:
    /**
     * Hands over each glyph to be painted (no space, on a line that starts
     * within the bitmap) with its pen position in the bitmap's pixels:
     * visit(glyph, penX, baseline).
     */
    template <typename Visit>
    void forEachPlacement(Visit visit)
    {
        const int horizontal = m_request.alignment & 0x0F;
        for (size_t n = 0; n < m_lines.size(); ++n) {
            const TextLine& line = m_lines[n];
            int64_t lineX = m_rectX;
            if (horizontal == 3) {
                lineX += (m_rectWidth - line.width) / 2;
            } else if (horizontal == 2) {
                lineX += m_rectWidth - line.width;
            }
            const int64_t baseline =
                m_rectTop + static_cast<int64_t>(n) * m_layout.lineHeight() + m_layout.ascender();
            if (baseline - m_layout.ascender() >= m_bitmap.height) {
                break;
            }
            for (const PlacedGlyph& glyph : line.glyphs) {
                if (!glyph.space) {
                    visit(glyph, lineX + glyph.x, baseline);
                }
            }
        }
    }

    /**
     * Renders each glyph (and its stroke) in turn and hands its bitmap over
     * with its top-left corner in the bitmap's pixels: visit(isOutline,
     * bitmap, left, top).
     */
    template <typename Visit>
    void forEachGlyph(Visit visit)
    {
        ImageTextWork& work = m_fonts.work();
        forEachPlacement([&](const PlacedGlyph& glyph, int64_t penX, int64_t baseline) {
            if (!TextLayout::loadGlyph(glyph.face, glyph.index)) {
                return;
            }
            const FT_GlyphSlot slot = glyph.face->glyph;
            if (m_stroker && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Glyph outlineGlyph = nullptr;
                if (FT_Get_Glyph(slot, &outlineGlyph) == 0) {
                    ++work.glyphRasters;
                    if (FT_Glyph_Stroke(&outlineGlyph, m_stroker, 1) == 0 &&
                        FT_Glyph_To_Bitmap(&outlineGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(outlineGlyph);
                        visit(true, bitmapGlyph->bitmap, penX + bitmapGlyph->left, baseline - bitmapGlyph->top);
                    }
                    FT_Done_Glyph(outlineGlyph);
                }
            }
            ++work.glyphRasters;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                visit(false, slot->bitmap, penX + slot->bitmap_left, baseline - slot->bitmap_top);
            }
        });
    }

    FontLibrary& m_fonts;
    const ImageTextRequest& m_request;
    TextLayout m_layout;
    std::vector<TextLine> m_lines;
    Window m_bitmap;
    int64_t m_rectX = 0;
    int64_t m_rectTop = 0;
    int64_t m_rectWidth = 0;
    FT_Stroker m_stroker = nullptr;
    int64_t m_shadowX = 0;
    int64_t m_shadowY = 0;
    int m_blurRadius = 0;
};

/** Whether a bitmap's sides can be reported as ints (1 and above). */
bool reportable(const Window& bitmap)
{
    return bitmap.width >= 1 && bitmap.height >= 1 && bitmap.width <= INT_MAX && bitmap.height <= INT_MAX;
}

} // namespace

bool TSImage::initWithString(const char* text, int width, int height, ImageTextAlign alignment,
                             const char* fontName, int fontSize, float textTintR, float textTintG, float textTintB,
                             bool shadow, float shadowOffsetX, float shadowOffsetY, float shadowOpacity,
                             float shadowBlur, bool stroke, float strokeR, float strokeG, float strokeB,
                             float strokeSize)
{
    return initWithString(ImageTextRequest{
        text, width, height, alignment, fontName, fontSize, textTintR, textTintG, textTintB, shadow, shadowOffsetX,
        shadowOffsetY, shadowOpacity, shadowBlur, stroke, strokeR, strokeG, strokeB, strokeSize});
}

bool TSImage::initWithString(const ImageTextRequest& request)
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    TextPicture picture(fonts, request);
    if (!picture.layOut()) {
        return false;
    }
    const Window& bitmap = picture.bitmap();
    if (!tsImageSizeAllowed(static_cast<unsigned long>(std::max<int64_t>(bitmap.width, 0)),
                            static_cast<unsigned long>(std::max<int64_t>(bitmap.height, 0)),
                            tsImagePixelLimit())) {
        return false;
    }
    unsigned char* pixels = picture.render(bitmap);
    if (!pixels) {
        return false;
    }
    adoptPixels(pixels, static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), 8, true, true);
    return true;
}

// ---------------------------------------------------------------- kept layouts

/** A request with its own copies of its strings, and its text laid out. */
struct ImageTextLayout::Text {
    explicit Text(const ImageTextRequest& asked)
        : text(asked.text ? asked.text : ""), fontName(asked.fontName ? asked.fontName : ""), request(asked)
    {
        request.text = asked.text ? text.c_str() : nullptr;
        request.fontName = asked.fontName ? fontName.c_str() : nullptr;
    }

    /** Whether `asked` is this request: the same strings and values. */
    bool holds(const ImageTextRequest& asked) const
    {
        const auto sameText = [](const char* mine, const std::string& copy, const char* other) {
            return mine ? other && copy == other : !other;
        };
        const ImageTextRequest& r = request;
        return sameText(r.text, text, asked.text) && sameText(r.fontName, fontName, asked.fontName) &&
               r.width == asked.width && r.height == asked.height && r.alignment == asked.alignment &&
               r.fontSize == asked.fontSize && r.textTintR == asked.textTintR && r.textTintG == asked.textTintG &&
               r.textTintB == asked.textTintB && r.shadow == asked.shadow &&
               r.shadowOffsetX == asked.shadowOffsetX && r.shadowOffsetY == asked.shadowOffsetY &&
               r.shadowOpacity == asked.shadowOpacity && r.shadowBlur == asked.shadowBlur &&
               r.stroke == asked.stroke && r.strokeR == asked.strokeR && r.strokeG == asked.strokeG &&
               r.strokeB == asked.strokeB && r.strokeSize == asked.strokeSize;
    }

    /** Counts this text in or out of what the layouts hold; under the library's lock. */
    void countHeld(ImageTextWork& work, bool held) const
    {
        if (held) {
            ++work.layoutsHeld;
            work.glyphsHeld += glyphs;
        } else {
            --work.layoutsHeld;
            work.glyphsHeld -= glyphs;
        }
    }

    std::string text;
    std::string fontName;
    /** The request, its strings pointing to the copies above. */
    ImageTextRequest request;
    std::unique_ptr<TextPicture> picture;
    bool laidOut = false;
    /** The glyphs placed by the layout. */
    uint64_t glyphs = 0;
};

bool TSImage::measureString(const ImageTextRequest& request, int* bitmapWidth, int* bitmapHeight)
{
    ImageTextLayout layout;
    if (!layout.layOut(request)) {
        return false;
    }
    *bitmapWidth = layout.bitmapWidth();
    *bitmapHeight = layout.bitmapHeight();
    return true;
}

bool TSImage::initWithStringExtent(const ImageTextRequest& request, ImageTextExtent* extent)
{
    ImageTextLayout layout;
    return layout.layOut(request) && initWithStringExtent(layout, extent);
}

bool TSImage::initWithStringExtent(ImageTextLayout& layout, ImageTextExtent* extent)
{
    if (!layout.m_text || !layout.m_text->laidOut) {
        return false;
    }
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    TextPicture& picture = *layout.m_text->picture;
    picture.resize();
    Window window = picture.paintedWindow();
    if (window.empty()) {
        window = Window{0, 0, 1, 1}; // nothing painted: one clear pixel stands for the bitmap
    }
    if (!tsImageSizeAllowed(static_cast<unsigned long>(window.width), static_cast<unsigned long>(window.height),
                            tsImagePixelLimit())) {
        return false;
    }
    unsigned char* pixels = picture.render(window);
    if (!pixels) {
        return false;
    }
    adoptPixels(pixels, static_cast<int>(window.width), static_cast<int>(window.height), 8, true, true);
    if (extent) {
        *extent = ImageTextExtent{static_cast<int>(picture.bitmap().width),
                                  static_cast<int>(picture.bitmap().height),
                                  static_cast<int>(window.x),
                                  static_cast<int>(window.y),
                                  static_cast<int>(window.width),
                                  static_cast<int>(window.height)};
    }
    return true;
}

ImageTextWork TSImage::textWork()
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    return fonts.work();
}

ImageTextLayout::ImageTextLayout() = default;

ImageTextLayout::~ImageTextLayout()
{
    clear();
}

bool ImageTextLayout::layOut(const ImageTextRequest& request)
{
    if (m_text && m_text->holds(request)) {
        return m_text->laidOut;
    }
    auto text = std::make_unique<Text>(request);
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    text->picture = std::make_unique<TextPicture>(fonts, text->request);
    text->laidOut = text->picture->layOut() && reportable(text->picture->bitmap());
    text->glyphs = text->picture->glyphCount();
    text->countHeld(fonts.work(), true);
    if (m_text) {
        m_text->countHeld(fonts.work(), false);
    }
    m_text = std::move(text);
    return m_text->laidOut;
}

void ImageTextLayout::clear()
{
    if (!m_text) {
        return;
    }
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    m_text->countHeld(fonts.work(), false);
    m_text.reset();
}

int ImageTextLayout::bitmapWidth() const
{
    return m_text && m_text->laidOut ? static_cast<int>(m_text->picture->bitmap().width) : 0;
}

int ImageTextLayout::bitmapHeight() const
{
    return m_text && m_text->laidOut ? static_cast<int>(m_text->picture->bitmap().height) : 0;
}

} // namespace tessera
