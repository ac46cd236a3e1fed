#ifndef TESSERA_BASE_TSFLOAT_H
#define TESSERA_BASE_TSFLOAT_H

#include "core/TSDataVisitor.h"
#include "core/TSObject.h"

namespace tessera {

/** Boxes one float so that it can live in a container. */
class FloatBox : public TSObject {
public:
    explicit FloatBox(float value) : m_value(value) {}

    float getValue() const { return m_value; }

    void acceptVisitor(TSDataVisitor& visitor) override { visitor.visit(this); }

private:
    float m_value;
};

} // namespace tessera

#endif
