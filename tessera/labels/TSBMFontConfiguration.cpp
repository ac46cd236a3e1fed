/*
 * Reads a bitmap font's text descriptor into lookup tables and shares the results by file name.
 * loadBMFontConfiguration() asks the cache first; on a miss, create() loads the file and
 * parseContents() hands each line to a parser chosen by how the line begins. The line parsers take
 * their values through small helpers that turn missing or malformed values into 0 and keep the
 * rest in range. After parsing, the tables are only read, through glyphForChar() and
 * kerningAmount().
 */
#include "labels/TSBMFontConfiguration.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/TSDictionary.h"
#include "core/tsNumberParse.h"
#include "files/TSFileUtils.h"

namespace tessera {

namespace {

// Made on the first request and null again after removeBMFontConfigurationCache().
TSDictionary* s_configurations = nullptr;

/**
 * The value text of `key` ("x=" and the like) in `line`: from just after
 * the key's first occurrence up to the next space or the end of the line.
 * False when the line lacks the key.
 */
bool valueOf(const std::string& line, const char* key, std::string* value)
{
    // A plain text search; the "=" in the key keeps "x=" from matching "xoffset=". In "char id=65
    // x=12 y=3" the key "x=" yields "12".
    const size_t at = line.find(key);
    if (at == std::string::npos) {
        return false;
    }
    const size_t start = at + std::strlen(key);
    const size_t end = line.find(' ', start);
    *value = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

/** A whole number as written (0 when the key is missing or holds no number). */
long long integerOf(const std::string& line, const char* key)
{
    std::string value;
    if (!valueOf(line, key, &value)) {
        return 0;
    }
    // Read in 64 bits because a character code may be any unsigned 32-bit value, which an int
    // cannot hold.
    return std::strtoll(value.c_str(), nullptr, 10);
}

int intOf(const std::string& line, const char* key)
{
    std::string value;
    return valueOf(line, key, &value) ? tsParseInt(value.c_str()) : 0;
}

int16_t shortOf(const std::string& line, const char* key)
{
    const int value = intOf(line, key);
    // Clamped before the cast, so 40000 becomes 32767 instead of wrapping to -25536.
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

/** A finite number (0 when missing, not a number, or not finite). */
float floatOf(const std::string& line, const char* key)
{
    std::string value;
    if (!valueOf(line, key, &value)) {
        return 0.0f;
    }
    const float number = tsParseFloat(value.c_str());
    // Magnitudes of 1e30 and above also read as 0. Float reaches about 3.4e38, so sums of accepted
    // values stay finite in the layout.
    return std::isfinite(number) && std::fabs(number) < 1e30f ? number : 0.0f;
}

bool startsWith(const std::string& line, const char* prefix)
{
    // A line shorter than the prefix compares unequal, so short and empty lines need no check of
    // their own.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

TSBMFontConfiguration* TSBMFontConfiguration::create(const char* fntFile)
{
    auto* configuration = new TSBMFontConfiguration();
    // Null means that the file could not be read. A file without char lines still gives an empty
    // set, and so a valid configuration.
    configuration->m_characterSet = configuration->parseFile(fntFile);
    if (!configuration->m_characterSet) {
        delete configuration;
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

TSBMFontConfiguration::TSBMFontConfiguration() : m_commonHeight(0), m_characterSet(nullptr) {}

TSBMFontConfiguration::~TSBMFontConfiguration()
{
    delete m_characterSet;
}

const tsBMFontGlyph* TSBMFontConfiguration::glyphForChar(uint32_t charID) const
{
    const auto found = m_glyphTable.find(charID);
    // The pointer leads into the glyph table, so it must not outlive this configuration.
    return found == m_glyphTable.end() ? nullptr : &found->second;
}

int32_t TSBMFontConfiguration::kerningKey(uint32_t first, uint32_t second)
{
    // For the codes 65 and 86 the key is 65 * 65536 + 86 = 4259926. Only the low 16 bits of each
    // code take part, which covers the 16-bit units the label passes.
    return static_cast<int32_t>((first << 16) | (second & 0xFFFFu));
}

int TSBMFontConfiguration::kerningAmount(uint32_t first, uint32_t second) const
{
    if (m_kerningTable.empty()) {
        return 0;
    }
    const auto found = m_kerningTable.find(kerningKey(first, second));
    return found == m_kerningTable.end() ? 0 : found->second;
}

std::set<uint32_t>* TSBMFontConfiguration::parseFile(const char* fntFile)
{
    if (!fntFile) {
        return nullptr;
    }
    TSFileUtils* files = TSFileUtils::sharedFileUtils();
    // The resolved path is used for reading only; the name as given goes on to the parser, which
    // resolves the page image against it.
    const std::string fullPath = files->fullPathForFilename(fntFile);
    unsigned long size = 0;
    unsigned char* data = files->getFileData(fullPath.c_str(), "rb", &size);
    if (!data) {
        return nullptr;
    }
    auto* characterSet = new std::set<uint32_t>();
    parseContents(reinterpret_cast<const char*>(data), size, fntFile, characterSet);
    // The parser has copied all it keeps into strings and tables, so the buffer can go here.
    delete[] data;
    return characterSet;
}

void TSBMFontConfiguration::parseContents(const char* data, size_t length, const char* fntFile,
                                          std::set<uint32_t>* characterSet)
{
    std::string line;
    size_t start = 0;
    while (start < length) {
        // The search is bounded by the length, so the data needs no terminating zero. A last line
        // without a line feed ends at `length`, and `start` then passes it and ends the loop.
        const void* newline = std::memchr(data + start, '\n', length - start);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) : length;
        line.assign(data + start, end - start);
        start = end + 1;

        // The order of the tests matters: "chars count=" also begins with "char" and would be
        // stored as a glyph if that test came first. Lines that match no prefix, such as "kernings
        // count=", are skipped.
        if (startsWith(line, "info face")) {
            parseInfoLine(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonLine(line);
        } else if (startsWith(line, "page id")) {
            parsePageLine(line, fntFile);
        } else if (startsWith(line, "chars c")) {
            // The character count: nothing to keep.
        } else if (startsWith(line, "char")) {
            tsBMFontGlyph glyph;
            parseCharLine(line, &glyph);
            m_glyphTable[glyph.charID] = glyph;
            characterSet->insert(glyph.charID);
        } else if (startsWith(line, "kerning first")) {
            parseKerningLine(line);
        }
    }
}

void TSBMFontConfiguration::parseInfoLine(const std::string& line)
{
    std::string value;
    if (!valueOf(line, "padding=", &value)) {
        return;
    }
    // Top, right, bottom, left; reading stops at the first value that is not a number.
    int* const sides[4] = {&m_padding.top, &m_padding.right, &m_padding.bottom, &m_padding.left};
    size_t at = 0;
    // With "padding=1,2,3,4" top is 1, right 2, bottom 3 and left 4. With "padding=1,2" the last
    // two keep the values they had.
    for (int* side : sides) {
        const size_t comma = value.find(',', at);
        const std::string part = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Skips blanks and a sign, so "-3" passes as a number while an empty part or a word ends
        // the reading.
        const size_t digit = part.find_first_not_of(" \t+-");
        if (digit == std::string::npos || part[digit] < '0' || part[digit] > '9') {
            return;
        }
        *side = tsParseInt(part.c_str());
        if (comma == std::string::npos) {
            return;
        }
        at = comma + 1;
    }
}

void TSBMFontConfiguration::parseCommonLine(const std::string& line)
{
    // The page size ("scaleW=", "scaleH=") and the page count are not used.
    m_commonHeight = intOf(line, "lineHeight=");
}

void TSBMFontConfiguration::parsePageLine(const std::string& line, const char* fntFile)
{
    // The file name stands between the first two double quotes; a line
    // without them names no file.
    const size_t open = line.find('"');
    // The second search runs only when a first quote was found; otherwise `close` is npos as well
    // and one test covers both cases.
    const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) {
        return;
    }
    const std::string file = line.substr(open + 1, close - open - 1);
    // Each page line replaces the name, so with several pages the last one stands.
    m_atlasName = TSFileUtils::sharedFileUtils()->fullPathFromRelativeFile(file.c_str(), fntFile);
}

void TSBMFontConfiguration::parseCharLine(const std::string& line, tsBMFontGlyph* glyph)
{
    glyph->charID = static_cast<uint32_t>(integerOf(line, "id="));
    glyph->rect.origin.x = floatOf(line, "x=");
    glyph->rect.origin.y = floatOf(line, "y=");
    glyph->rect.size.width = floatOf(line, "width=");
    glyph->rect.size.height = floatOf(line, "height=");
    glyph->xOffset = shortOf(line, "xoffset=");
    glyph->yOffset = shortOf(line, "yoffset=");
    glyph->xAdvance = shortOf(line, "xadvance=");
}

void TSBMFontConfiguration::parseKerningLine(const std::string& line)
{
    const int first = intOf(line, "first=");
    const int second = intOf(line, "second=");
    // Indexing overwrites an earlier amount for the same pair.
    m_kerningTable[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] =
        intOf(line, "amount=");
}

// ---------------------------------------------------------------------------
// The cache

TSBMFontConfiguration* loadBMFontConfiguration(const char* fntFile)
{
    if (!fntFile) {
        return nullptr;
    }
    if (!s_configurations) {
        s_configurations = new TSDictionary();
    }
    // The cached object is returned without a retain for the caller, who must retain it to keep
    // it, as TSLabelBMFont does.
    if (auto* cached = static_cast<TSBMFontConfiguration*>(s_configurations->objectForKey(fntFile))) {
        return cached;
    }
    TSBMFontConfiguration* configuration = TSBMFontConfiguration::create(fntFile);
    if (configuration) {
        s_configurations->setObject(configuration, fntFile);
    }
    return configuration;
}

void removeBMFontConfigurationCache()
{
    if (s_configurations) {
        s_configurations->removeAllObjects();
        s_configurations->release();
        // Back to null, so that the next request makes a new dictionary instead of using the
        // released one.
        s_configurations = nullptr;
    }
}

} // namespace tessera
