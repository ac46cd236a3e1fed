#ifndef TESSERA_DRAW_TSCLIPPINGNODE_H
#define TESSERA_DRAW_TSCLIPPINGNODE_H

#include "scene/TSNode.h"

namespace tessera {

/**
 * Draws its children only where its stencil node draws, or, inverted, only
 * where it does not. Each nesting level takes one bit of the stencil
 * buffer: clipping nodes nest as deep as the buffer has bits, and a deeper
 * one draws unclipped. Without a stencil buffer nothing is clipped. The
 * stencil is not a child, but it follows the node through enter and exit.
 */
class TSClippingNode : public TSNode {
public:
    /** A new autoreleased node without a stencil; null when init fails. */
    static TSClippingNode* create();

    TSClippingNode();
    ~TSClippingNode() override;

    bool init() override;
    /** Takes `stencil` (may be null); not inverted. */
    virtual bool init(TSNode* stencil);

    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;
    void onExitTransitionStarting() override;
    void visit() override;

    TSNode* getStencil() const { return m_stencil; }
    /** Retains the new stencil, then releases the old one. */
    void setStencil(TSNode* stencil);
    float getAlphaThreshold() const { return m_alphaThreshold; }
    bool isInverted() const { return m_inverted; }
    void setInverted(bool inverted) { m_inverted = inverted; }

protected:
    TSNode* m_stencil;
    float m_alphaThreshold;
    bool m_inverted;

private:
    TSClippingNode(const TSClippingNode&) = delete;
    TSClippingNode& operator=(const TSClippingNode&) = delete;
};

} // namespace tessera

#endif
