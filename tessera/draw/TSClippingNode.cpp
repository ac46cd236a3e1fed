/*
 * Draws a subtree through a clip marked by a second node, the stencil. The class holds its own
 * reference to that node and passes the enter and exit events on to it, as the child list does
 * not. On visit it chooses between drawing clipped, drawing unclipped and drawing nothing.
 */
#include "draw/TSClippingNode.h"

#include "draw/TSStencilClip.h"

namespace tessera {

TSClippingNode* TSClippingNode::create()
{
    auto* node = new TSClippingNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

TSClippingNode::TSClippingNode() : m_stencil(nullptr), m_alphaThreshold(0), m_inverted(false) {}

TSClippingNode::~TSClippingNode()
{
    TS_SAFE_RELEASE(m_stencil);
}

bool TSClippingNode::init()
{
    return init(nullptr);
}

bool TSClippingNode::init(TSNode* stencil)
{
    setStencil(stencil);
    m_alphaThreshold = 1;
    m_inverted = false;
    TSStencilClip::stencilBits();
    return true;
}

void TSClippingNode::setStencil(TSNode* stencil)
{
    // Retaining first keeps the node alive when the same stencil is set again and this is its last
    // reference.
    TS_SAFE_RETAIN(stencil);
    TS_SAFE_RELEASE(m_stencil);
    m_stencil = stencil;
}

void TSClippingNode::onEnter()
{
    TSNode::onEnter();
    if (m_stencil) {
        m_stencil->onEnter();
    }
}

void TSClippingNode::onEnterTransitionFinished()
{
    TSNode::onEnterTransitionFinished();
    if (m_stencil) {
        m_stencil->onEnterTransitionFinished();
    }
}

void TSClippingNode::onExitTransitionStarting()
{
    if (m_stencil) {
        m_stencil->onExitTransitionStarting();
    }
    TSNode::onExitTransitionStarting();
}

void TSClippingNode::onExit()
{
    if (m_stencil) {
        m_stencil->onExit();
    }
    TSNode::onExit();
}

void TSClippingNode::visit()
{
    if (TSStencilClip::stencilBits() < 1) {
        TSNode::visit();
        return;
    }
    // A missing or hidden stencil marks no pixel, so nothing shows, or everything when inverted,
    // without taking a layer.
    if (!m_stencil || !m_stencil->isVisible()) {
        if (m_inverted) {
            TSNode::visit();
        }
        return;
    }
    // With every stencil bit in use by the clips around, unclipped.
    TSStencilClip clip;
    const bool clipped = clip.begin(this, m_stencil, m_inverted);
    TSNode::visit();
    if (clipped) {
        // Only a begin that returned true took a layer to give back.
        clip.end();
    }
}

} // namespace tessera
