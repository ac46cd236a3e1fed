#ifndef TESSERA_BASE_TSINTEGER_H
#define TESSERA_BASE_TSINTEGER_H

#include "core/TSDataVisitor.h"
#include "core/TSObject.h"

namespace tessera {

/** Boxes one int so that it can live in a container. */
class TSInteger : public TSObject {
public:
    explicit TSInteger(int value) : m_value(value) {}

    static TSInteger* create(int value)
    {
        auto* box = new TSInteger(value);
        box->autorelease();
        return box;
    }

    int getValue() const { return m_value; }

    void acceptVisitor(TSDataVisitor& visitor) override { visitor.visit(this); }

private:
    int m_value;
};

} // namespace tessera

#endif
