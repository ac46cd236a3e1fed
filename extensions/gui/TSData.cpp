/*
 * Copies a block of bytes into an array it owns; a zero size still allocates one byte, so the
 * pointer isn't null.
 */
#include "gui/TSData.h"

#include <cstring>

namespace tessera {
namespace extension {

TSData::TSData(const unsigned char* bytes, unsigned long size) : m_bytes(nullptr), m_size(bytes ? size : 0)
{
    m_bytes = new unsigned char[m_size > 0 ? m_size : 1];
    if (m_size > 0)
        std::memcpy(m_bytes, bytes, m_size);
}

TSData::~TSData()
{
    delete[] m_bytes;
    m_bytes = nullptr;
}

} // namespace extension
} // namespace tessera
