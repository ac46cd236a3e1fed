// UTF-8 counting, conversion and the 16-bit helpers over arbitrary bytes,
// both as a NUL-terminated text and as an unterminated buffer with a length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/tsUTF8.h"

using namespace tessera;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void exerciseUnits(const unsigned short* units, int count)
{
    check(units != nullptr);
    check(tsWideStrLen(units) == count);
    std::vector<unsigned short> list = tsUtf16VectorFromString(units);
    check(static_cast<int>(list.size()) == count);
    const int lastNotSpace = tsUtf16FindLastNotChar(list, 32);
    const size_t before = list.size();
    tsUtf16TrimTrailingSpace(&list);
    check(list.size() <= before);
    check(list.empty() || !tsIsUnicodeSpace(list.back()));
    check(lastNotSpace < static_cast<int>(before));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int length = static_cast<int>(size);

    // As a NUL-terminated text.
    int count = -1;
    const int whole = tsUtf8Length(text.c_str(), -1);
    check(whole >= 0 && whole <= length);
    unsigned short* units = tsUtf8ToUtf16(text.c_str(), -1, &count);
    check(count == whole);
    exerciseUnits(units, count);
    delete[] units;
    check(tsUtf8Length(text.c_str(), length + 1) == whole);

    // As an exact-size buffer with no NUL after it: nothing past length may be read.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    std::memcpy(bytes.get(), data, size);
    const int bounded = tsUtf8Length(bytes.get(), length);
    check(bounded <= whole);
    units = tsUtf8ToUtf16(bytes.get(), length, &count);
    check(count == bounded);
    exerciseUnits(units, count);
    delete[] units;
    return 0;
}
