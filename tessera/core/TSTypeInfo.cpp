/*
 * Folds a zero-terminated type name into a 32-bit id in which ASCII case does not matter: "ab"
 * equals "AB".
 */
#include "core/TSTypeInfo.h"

namespace tessera {

uint32_t tsHashTypeName(const char* typeName)
{
    uint32_t id = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(typeName); *p; ++p) {
        const unsigned char upper = (*p >= 'a' && *p <= 'z') ? static_cast<unsigned char>(*p - 'a' + 'A') : *p;
        id = (id * 16777619u) ^ upper;
    }
    return id;
}

} // namespace tessera
