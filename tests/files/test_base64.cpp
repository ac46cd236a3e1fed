/*
 * Checks the base64 decoder through both of its entry points: one allocates the output and hands
 * it back through a pointer, the other fills a buffer the caller provides. A helper turns the
 * allocating form's pointer and length into a string, with a marker for failure, so one table can
 * list good and bad input together.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/base64.h"

using namespace tessera;

namespace {

// The decoded bytes, or "<failed>" when the decoder gives no buffer.
std::string decode(const std::string& text)
{
    // Starting from a non-null value makes the failure check below meaningful: the pointer is null
    // there only if the decoder set it so.
    unsigned char* out = reinterpret_cast<unsigned char*>(&out); // must be replaced
    const int length = tsBase64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<unsigned>(text.size()), &out);
    if (!out) {
        EXPECT_EQ(0, length);
        return "<failed>";
    }
    std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    delete[] out;
    return bytes;
}

} // namespace

TEST(Base64, DecodesStandardAlphabet)
{
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"T===", "<failed>"},
        {"TW\nFu", "Man"},
        {"TWE", ""}, // pending digits without "=" are dropped, no failure
        {"TWFuTQ", "Man"},
        {"TWE=TWFu", "Ma"}, // the first "=" ends the input
        {"", ""},
        {" \t\r\n*", ""},
        {"+/+/", "\xFB\xFF\xBF"},
        {"AAEC/w==", std::string("\x00\x01\x02\xFF", 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, decode(c.text)) << c.text;
}

TEST(Base64, SkipsLineBreaksOfWrappedText)
{
    // 64 bytes give 88 characters: a line break after 72 and one at the end.
    std::string bytes;
    // Steps of 37 modulo 256 give 64 different bytes: 11, 48, 85 encode to the leading "CzBV".
    for (int i = 0; i < 64; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    const std::string text = "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+0\n"
                             "2f4jSG2St9wBJg==\n";
    EXPECT_EQ(bytes, decode(text));
    std::string joined = text;
    joined.erase(72, 1);
    EXPECT_EQ(bytes, decode(joined));
}

TEST(Base64, DecodeIntoFitsTheDocumentedBuffer)
{
    const std::string text = "QUJDREVGRw==";
    // 12 characters hold at most 9 bytes; one more is spare and the last, at index 10, is the
    // guard.
    unsigned char buffer[12 * 3 / 4 + 1 + 1];
    buffer[sizeof buffer - 1] = 0xEE; // guard byte
    unsigned int length = 99;
    EXPECT_EQ(0, tsBase64DecodeInto(reinterpret_cast<const unsigned char*>(text.data()), 12, buffer, &length));
    EXPECT_EQ(7u, length);
    EXPECT_EQ("ABCDEFG", std::string(reinterpret_cast<char*>(buffer), length));
    EXPECT_EQ(0xEE, buffer[sizeof buffer - 1]);
    // "QUJD" gives ABC; the lone R carries only 6 bits, so the call reports an error yet still
    // counts 3 bytes.
    EXPECT_EQ(1, tsBase64DecodeInto(reinterpret_cast<const unsigned char*>("QUJDR="), 6, buffer, &length));
    EXPECT_EQ(3u, length);
}
