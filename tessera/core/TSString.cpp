/*
 * Wraps a std::string as a reference-counted object that can be built from text, a printf format,
 * raw bytes or a file, and read back as a number or flag. The static factories end in create,
 * which returns an autoreleased object, so a caller retains it to keep it. File loading hands its
 * bytes to createWithData.
 */
#include "core/TSString.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/TSDataVisitor.h"
#include "core/tsNumberParse.h"
#include "files/TSFileUtils.h"

namespace tessera {

TSString::TSString() = default;

TSString::TSString(const char* text) : m_string(text ? text : "") {}

TSString::TSString(const std::string& text) : m_string(text) {}

TSString::TSString(const TSString& other) : TSObject(), m_string(other.m_string) {}

TSString::~TSString()
{
    m_string.clear();
}

TSString& TSString::operator=(const TSString& other)
{
    TSObject::operator=(other);
    m_string = other.m_string;
    return *this;
}

TSString* TSString::create(const std::string& text)
{
    auto* string = new TSString(text);
    string->autorelease();
    return string;
}

TSString* TSString::createWithFormat(const char* format, ...)
{
    TSString* string = create("");
    va_list args;
    va_start(args, format);
    string->initWithFormatAndValist(format, args);
    va_end(args);
    return string;
}

bool TSString::initWithFormatAndValist(const char* format, va_list args)
{
    // Short results (the usual label text) format on the stack; longer ones
    // get a heap buffer of the full limit.
    char small[256];
    // vsnprintf consumes the list it is given, so the first pass works on a copy and args stays
    // usable for the second.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return false;
    // The count excludes the terminator: 255 characters fit in the 256 bytes, 256 go to the heap.
    if (static_cast<size_t>(needed) < sizeof small) {
        m_string.assign(small, static_cast<size_t>(needed));
        return true;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMaxFormattedLength]);
    if (!buffer)
        return false;
    // Text beyond kMaxFormattedLength - 1 characters is cut off here.
    std::vsnprintf(buffer.get(), kMaxFormattedLength, format, args);
    m_string = buffer.get();
    return true;
}

TSString* TSString::createWithData(const unsigned char* data, unsigned long length)
{
    if (!data)
        return nullptr;
    const void* nul = std::memchr(data, 0, length);
    // Text ends at the first zero byte, if there is one: bytes a, b, 0, c with length 4 give "ab".
    const size_t size = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) : length;
    return create(std::string(reinterpret_cast<const char*>(data), size));
}

TSString* TSString::createWithContentsOfFile(const char* path)
{
    unsigned long size = 0;
    unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    if (!data)
        return nullptr;
    TSString* string = createWithData(data, size);
    // The string holds its own copy of the bytes, so the buffer is freed here.
    delete[] data;
    return string;
}

int TSString::intValue() const
{
    return m_string.empty() ? 0 : tsParseInt(m_string.c_str());
}

float TSString::floatValue() const
{
    return m_string.empty() ? 0.0f : tsParseFloat(m_string.c_str());
}

double TSString::doubleValue() const
{
    return m_string.empty() ? 0.0 : tsParseDouble(m_string.c_str());
}

bool TSString::boolValue() const
{
    // The match is exact: "False" and "00" count as true.
    return !(m_string.empty() || m_string == "0" || m_string == "false");
}

TSObject* TSString::copyWithZone(CopyZone*)
{
    return new TSString(m_string);
}

bool TSString::isEqual(const TSObject* other)
{
    // The cast yields null for a null or non-string object, which then compares unequal.
    const auto* string = dynamic_cast<const TSString*>(other);
    return string && string->m_string == m_string;
}

void TSString::acceptVisitor(TSDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace tessera
