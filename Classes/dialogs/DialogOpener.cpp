/*
 * Swaps the held node by retaining the new one before releasing the old, so setting the same
 * opener again cannot free it.
 */
#include "dialogs/DialogOpener.h"

#include "scene/TSNode.h"

using namespace tessera;

OpenerHold::~OpenerHold()
{
    set(nullptr);
}

void OpenerHold::set(DialogOpener* opener)
{
    TSNode* node = opener ? opener->openerNode() : nullptr;
    if (node)
        node->retain();
    if (m_node)
        m_node->release();
    m_opener = opener;
    m_node = node;
}

DialogOpener* OpenerHold::get() const
{
    return m_node && m_node->getParent() ? m_opener : nullptr;
}
