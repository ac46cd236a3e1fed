#ifndef TESSERA_EFFECTS_TSGRID_H
#define TESSERA_EFFECTS_TSGRID_H

#include "core/TSObject.h"

namespace tessera {

class TSNode;

/**
 * An off-screen grid effect of a node. While it is active the node and its
 * children are drawn into the grid's texture (between beforeDraw and
 * afterDraw), and the grid then draws that texture as a mesh of tiles.
 * Concrete grids provide the capture and the drawing.
 */
class TSGridBase : public TSObject {
public:
    /** While true the grid replaces the node's normal drawing. */
    bool isActive() const { return m_active; }

    /** Redirects drawing into the grid's texture. */
    virtual void beforeDraw() = 0;
    /** Ends the capture and draws the texture as tiles for `target`. */
    virtual void afterDraw(TSNode* target) = 0;

protected:
    TSGridBase() : m_active(false) {}

    bool m_active;
};

} // namespace tessera

#endif
