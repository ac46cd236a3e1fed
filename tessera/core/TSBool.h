#ifndef TESSERA_BASE_TSBOOL_H
#define TESSERA_BASE_TSBOOL_H

#include "core/TSDataVisitor.h"
#include "core/TSObject.h"

namespace tessera {

/** Boxes one bool so that it can live in a container. */
class TSBool : public TSObject {
public:
    explicit TSBool(bool value) : m_value(value) {}

    static TSBool* create(bool value)
    {
        auto* box = new TSBool(value);
        box->autorelease();
        return box;
    }

    bool getValue() const { return m_value; }

    void acceptVisitor(TSDataVisitor& visitor) override { visitor.visit(this); }

private:
    bool m_value;
};

} // namespace tessera

#endif
