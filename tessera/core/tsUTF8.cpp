/*
 * Converts UTF-8 by two separate routes. The 16-bit route first counts characters with
 * tsUtf8Length and then has tsUtf8ToUtf16 decode exactly that many, so the count fixes both the
 * size of the buffer and how far the text is read; both passes step by utf8SkipTable and must
 * agree. The other route, tsUtf8Decode, checks one sequence strictly and reports how many bytes it
 * took, letting a caller advance through a text. The remaining functions measure, classify, trim
 * and search 16-bit texts.
 */
#include "core/tsUTF8.h"

#include <new>

namespace tessera {

// No entry is 0, so a walk that steps by this table moves forward even over stray continuation
// bytes.
const unsigned char utf8SkipTable[256] = {
    // 00-BF: ASCII and continuation bytes
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    // C0-DF
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    // E0-EF
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    // F0-F7, F8-FB, FC-FD, FE-FF
    4,
    4,
    4,
    4,
    4,
    4,
    4,
    4,
    5,
    5,
    5,
    5,
    6,
    6,
    1,
    1,
};

namespace {

/**
 * Measures the character at text[pos]: its byte length, cut short at a NUL
 * inside the sequence (which then ends the text). With a byte limit (limit
 * >= 0) a sequence that would pass it gives 0; nothing at or beyond the
 * limit, or beyond the NUL, is read.
 */
int characterBytes(const unsigned char* text, long pos, long limit, bool& endsText)
{
    const int length = utf8SkipTable[text[pos]];
    // The search for a NUL comes before the limit test: with limit 2 the bytes E2 00 count as one
    // character, while E2 82 gives 0.
    for (int i = 1; i < length && (limit < 0 || pos + i < limit); ++i) {
        if (text[pos + i] == 0) {
            endsText = true;
            return i;
        }
    }
    if (limit >= 0 && pos + length > limit)
        return 0;
    return length;
}

} // namespace

int tsWideStrLen(const unsigned short* text)
{
    if (!text)
        return 0;
    int length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

int tsUtf8Length(const char* text, int max)
{
    if (!text || max == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const long limit = max < 0 ? -1 : max;
    long pos = 0;
    int count = 0;
    while ((limit < 0 || pos < limit) && bytes[pos] != 0) {
        bool endsText = false;
        const int length = characterBytes(bytes, pos, limit, endsText);
        if (length == 0)
            break;
        ++count;
        // A character cut short by a NUL is counted before the loop ends, as stepping over its
        // nominal length would pass the NUL.
        if (endsText)
            break;
        pos += length;
    }
    return count;
}

unsigned short* tsUtf8ToUtf16(const char* text, int length, int* outCount)
{
    const int count = tsUtf8Length(text, length);
    // One unit more than the count leaves room for the closing 0, so null or empty text still
    // yields a valid array.
    auto* units = new (std::nothrow) unsigned short[static_cast<unsigned long>(count) + 1];
    if (!units) {
        if (outCount)
            *outCount = 0;
        return nullptr;
    }

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < count; ++i) {
        const unsigned char lead = *p;
        int sequence = 0;
        unsigned int value = 0;
        // The lead byte's high bits give the length and its low bits the top of the value: E2 82
        // AC starts at 2, becomes 82 hex, then 20AC hex.
        if (lead < 0x80) {
            sequence = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            sequence = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            sequence = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            sequence = 4;
            value = lead & 0x07;
        } else if ((lead & 0xFC) == 0xF8) {
            sequence = 5;
            value = lead & 0x03;
        } else if ((lead & 0xFE) == 0xFC) {
            sequence = 6;
            value = lead & 0x01;
        } else {
            // sequence stays 0, so the continuation loop and the zero test are skipped and this
            // marker is stored.
            value = 0xFFFF;
        }
        // The counting pass guarantees the sequence lies within the limit;
        // a NUL inside it fails the continuation test and stops the reading.
        for (int k = 1; k < sequence; ++k) {
            const unsigned char next = p[k];
            if ((next & 0xC0) != 0x80) {
                value = 0xFFFF;
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // Keeps the low 16 bits: F0 9F 98 80 is U+1F600 and becomes F600 hex.
        value &= 0xFFFF;
        // A 0 unit would end the 16-bit text early and drop the rest of it;
        // multi-byte sequences that come to 0 (overlong NUL, U+10000, ...)
        // count as malformed instead.
        if (value == 0 && sequence > 1)
            value = 0xFFFF;
        units[i] = static_cast<unsigned short>(value);
        // Steps by the table even when the sequence was malformed, as tsUtf8Length did; E2 41 42
        // is thus one unit, FFFF hex, and both letters go with it.
        p += utf8SkipTable[lead];
    }
    units[count] = 0;
    if (outCount)
        *outCount = count;
    return units;
}

bool tsIsUnicodeSpace(unsigned short c)
{
    // The range ends at 8202, so the zero width space, 8203, does not count.
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || (c >= 8192 && c <= 8202) ||
           c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 12288;
}

void tsUtf16TrimTrailingSpace(std::vector<unsigned short>* units)
{
    if (!units)
        return;
    std::vector<unsigned short>::size_type end = units->size();
    while (end > 0 && tsIsUnicodeSpace((*units)[end - 1]))
        --end;
    units->erase(units->begin() + static_cast<long>(end), units->end());
}

int tsUtf16FindLastNotChar(std::vector<unsigned short> units, unsigned short c)
{
    // The index is signed so that the loop can pass 0 and end; an unsigned one would wrap around.
    for (auto i = static_cast<long>(units.size()) - 1; i >= 0; --i) {
        if (units[static_cast<std::vector<unsigned short>::size_type>(i)] != c)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<unsigned short> tsUtf16VectorFromString(const unsigned short* text)
{
    if (!text)
        return {};
    return std::vector<unsigned short>(text, text + tsWideStrLen(text));
}

char32_t tsUtf8Decode(const char* text, size_t size, size_t at, size_t* length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text) + at;
    // at must be below size: the lead byte is read without a check, and this subtraction would
    // wrap.
    const size_t left = size - at;
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    size_t expected = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        expected = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        expected = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        expected = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    }
    size_t read = 1;
    // Stops at the first byte that does not continue the sequence, leaving it for the next call:
    // E2 41 takes one byte and the 41 is decoded afterwards.
    while (read < expected && read < left && (p[read] & 0xC0) == 0x80) {
        value = (value << 6) | (p[read] & 0x3Fu);
        ++read;
    }
    *length = read;
    // minimum rejects overlong forms, such as C0 80 with value 0 below 80 hex; expected is 0 for
    // stray continuation bytes and for leads from F8 up.
    const bool valid = expected > 0 && read == expected && value >= minimum && value <= 0x10FFFF &&
                       (value < 0xD800 || value > 0xDFFF);
    return valid ? value : char32_t(0xFFFD);
}

} // namespace tessera
