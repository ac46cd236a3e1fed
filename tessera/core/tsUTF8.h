#ifndef TESSERA_SUPPORT_TSUTF8_H
#define TESSERA_SUPPORT_TSUTF8_H

#include <cstddef>
#include <vector>

namespace tessera {

/**
 * UTF-8 to 16-bit text, one unit per character, for the bitmap-font label.
 * There are no surrogate pairs: characters beyond U+FFFF keep only their low
 * 16 bits, and malformed sequences decode to 0xFFFF, as do multi-byte
 * sequences whose unit would be 0 (so a 16-bit text never ends early).
 */

/**
 * The code point whose UTF-8 sequence begins at byte `at` of `text`
 * (`size` bytes), and in *length the bytes it takes. A malformed sequence
 * (a stray continuation byte, one cut short, an overlong form, a surrogate,
 * a value past U+10FFFF) is U+FFFD, taking its lead byte and the
 * continuation bytes after it.
 */
char32_t tsUtf8Decode(const char* text, size_t size, size_t at, size_t* length);

/** Byte length of the sequence each lead byte starts (1 for continuation bytes, FE and FF). */
extern const unsigned char utf8SkipTable[256];

/** Number of units before the first 0 unit (0 for null). */
int tsWideStrLen(const unsigned short* text);

/**
 * Number of UTF-8 characters in text. max < 0: up to the terminating NUL.
 * max > 0: the characters that end within the first max bytes, stopping at
 * a NUL; no byte at or beyond max is read. Null text or max = 0 gives 0.
 * A sequence cut short by a NUL counts as one character and ends the text.
 */
int tsUtf8Length(const char* text, int max);

/**
 * A new 0-terminated 16-bit text with one unit per character of text (as
 * counted by tsUtf8Length(text, length)); outCount, when given, receives the
 * count. The caller frees it with delete[]. Null only when memory runs out.
 */
unsigned short* tsUtf8ToUtf16(const char* text, int length = -1, int* outCount = nullptr);

/** True for the Unicode whitespace code points (tab to carriage return, space, NEL, NBSP, ...). */
bool tsIsUnicodeSpace(unsigned short c);

/** Erases the trailing run of whitespace units (line feeds included). */
void tsUtf16TrimTrailingSpace(std::vector<unsigned short>* units);

/** Highest index whose unit differs from c; -1 when there is none. */
int tsUtf16FindLastNotChar(std::vector<unsigned short> units, unsigned short c);

/** The units of text before its terminating 0 (empty for null). */
std::vector<unsigned short> tsUtf16VectorFromString(const unsigned short* text);

} // namespace tessera

#endif
