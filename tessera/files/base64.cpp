/*
 * Decodes base64 text by looking each byte up in a table of digit values and gathering four
 * six-bit digits into 24 bits, written out as three bytes. The allocating variant sizes its buffer
 * from the input length, runs the decoder on it and frees it when an error is reported.
 */
#include "files/base64.h"

#include <new>

namespace tessera {

namespace {

/** Digit values of the alphabet; -1 for every other byte. */
struct DigitTable {
    signed char value[256];
    DigitTable()
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (signed char& v : value)
            v = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};

const DigitTable& digits()
{
    // Built on the first call and only read afterwards; C++ makes that initialisation happen once
    // even with several threads.
    static const DigitTable table;
    return table;
}

} // namespace

int tsBase64DecodeInto(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength)
{
    unsigned int written = 0;
    unsigned int pending = 0; // digits gathered in the current group
    unsigned long bits = 0;
    int errors = 0;
    const DigitTable& table = digits();
    // A null `in` or `out` skips the loop, so the result is 0 errors and a length of 0.
    for (unsigned int i = 0; in && out && i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            if (pending == 3) {
                // Three digits carry 18 bits, two bytes and two spare low bits: "TWE=" gathers
                // 79236, giving 77 and 97 ("Ma").
                out[written++] = static_cast<unsigned char>(bits >> 10);
                out[written++] = static_cast<unsigned char>(bits >> 2);
            } else if (pending == 2) {
                out[written++] = static_cast<unsigned char>(bits >> 4);
            } else if (pending == 1) {
                errors = 1;
            }
            pending = 0;
            break;
        }
        const int digit = table.value[c];
        if (digit < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned long>(digit);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            pending = 0;
            bits = 0;
        }
    }
    if (outLength)
        *outLength = written;
    return errors;
}

int tsBase64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in)
        return 0;
    // The extra byte keeps the size above zero, so empty input still yields a buffer, with length
    // 0.
    const unsigned long size = static_cast<unsigned long>(inLength) * 3 / 4 + 1;
    auto* buffer = new (std::nothrow) unsigned char[size];
    if (!buffer)
        return 0;
    unsigned int length = 0;
    if (tsBase64DecodeInto(in, inLength, buffer, &length) != 0) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

} // namespace tessera
