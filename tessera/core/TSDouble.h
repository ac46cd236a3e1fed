#ifndef TESSERA_BASE_TSDOUBLE_H
#define TESSERA_BASE_TSDOUBLE_H

#include "core/TSDataVisitor.h"
#include "core/TSObject.h"

namespace tessera {

/** Boxes one double so that it can live in a container. */
class TSDouble : public TSObject {
public:
    explicit TSDouble(double value) : m_value(value) {}

    double getValue() const { return m_value; }

    void acceptVisitor(TSDataVisitor& visitor) override { visitor.visit(this); }

private:
    double m_value;
};

} // namespace tessera

#endif
