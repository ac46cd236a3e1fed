#ifndef TESSERA_GUI_TSDATA_H
#define TESSERA_GUI_TSDATA_H

#include "core/TSObject.h"

namespace tessera {
namespace extension {

/** A reference-counted copy of a block of bytes. */
class TSData : public TSObject {
public:
    /** Copies `size` bytes from `bytes` (none when `bytes` is null). */
    TSData(const unsigned char* bytes, unsigned long size);
    ~TSData() override;

    unsigned char* getBytes() { return m_bytes; }
    unsigned long getSize() const { return m_size; }

private:
    TSData(const TSData&) = delete;
    TSData& operator=(const TSData&) = delete;

    unsigned char* m_bytes;
    unsigned long m_size;
};

} // namespace extension
} // namespace tessera

#endif
