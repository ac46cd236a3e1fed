#ifndef TESSERA_BASE_TSTYPEINFO_H
#define TESSERA_BASE_TSTYPEINFO_H

#include <cstdint>

namespace tessera {

/** Class-id interface: a 32-bit id derived from the class's type name. */
class TypeInfo {
public:
    virtual uint32_t getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

/**
 * The class id of a run-time type name: starting from 0, for each byte the id
 * is multiplied by 16777619 (32-bit wrap-around) and XORed with the byte's
 * upper-case form.
 */
uint32_t tsHashTypeName(const char* typeName);

} // namespace tessera

#endif
