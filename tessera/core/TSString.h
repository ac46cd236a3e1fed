#ifndef TESSERA_BASE_TSSTRING_H
#define TESSERA_BASE_TSSTRING_H

#include <cstdarg>
#include <string>

#include "core/TSObject.h"

namespace tessera {

/** A string object: bytes (UTF-8 in practice) with printf-style creation and numeric views. */
class TSString : public TSObject {
public:
    TSString();
    explicit TSString(const char* text);
    explicit TSString(const std::string& text);
    TSString(const TSString& other);
    ~TSString() override;

    TSString& operator=(const TSString& other);

    static TSString* create(const std::string& text);
    /** At most 102399 bytes of the formatted text are kept. */
    static TSString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /** The text up to the first NUL among the bytes; null when there are no bytes. */
    static TSString* createWithData(const unsigned char* data, unsigned long length);
    static TSString* createWithContentsOfFile(const char* path);

    bool initWithFormatAndValist(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return m_string.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_string.length()); }
    const std::string& getString() const { return m_string; }

    int intValue() const;
    float floatValue() const;
    double doubleValue() const;
    /** False for "", "0" and "false" (exactly); true for any other text. */
    bool boolValue() const;

    TSObject* copyWithZone(CopyZone* zone) override;
    bool isEqual(const TSObject* other) override;
    void acceptVisitor(TSDataVisitor& visitor) override;

    static constexpr size_t kMaxFormattedLength = 1024 * 100;

private:
    std::string m_string;
};

} // namespace tessera

#endif
