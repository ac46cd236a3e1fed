#ifndef TESSERA_LABELS_TSLABELPROTOCOL_H
#define TESSERA_LABELS_TSLABELPROTOCOL_H

#include "labels/tsLabelTypes.h"

namespace tessera {

/** A node that shows a text. */
class TSLabelProtocol {
public:
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;

protected:
    ~TSLabelProtocol() = default;
};

} // namespace tessera

#endif
