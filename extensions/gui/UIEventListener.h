#ifndef TESSERA_GUI_UIEVENTLISTENER_H
#define TESSERA_GUI_UIEVENTLISTENER_H

#include "core/TSObject.h"

namespace tessera {
namespace ui {

/**
 * The one listener of a widget's own events: a target (not retained) and
 * a member function of it taking (sender, event type), `Selector` being
 * that member-function type. It is called only when both are set.
 */
template <typename Selector>
class EventListener {
public:
    /** A later call replaces the pair. */
    void set(TSObject* target, Selector selector)
    {
        m_target = target;
        m_selector = selector;
    }

    template <typename Type>
    void send(TSObject* sender, Type type) const
    {
        if (m_target && m_selector)
            (m_target->*m_selector)(sender, type);
    }

private:
    TSObject* m_target = nullptr;
    Selector m_selector = nullptr;
};

} // namespace ui
} // namespace tessera

#endif
