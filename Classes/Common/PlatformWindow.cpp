/*
 * Tracks a window's frame, subviews and controllers, and which window is the key one. The key
 * window is a single unowned pointer shared by all windows: the last one made key holds it.
 */
#include "PlatformWindow.h"

namespace {

PlatformWindow* s_keyWindow = nullptr;

} // namespace

PlatformWindow::~PlatformWindow()
{
    // Another window may have become key since, and its entry must then stay.
    if (s_keyWindow == this)
        s_keyWindow = nullptr;
}

tessera::Rect PlatformWindow::getBounds() const
{
    return tessera::Rect(0.0f, 0.0f, m_frame.size.width, m_frame.size.height);
}

void PlatformWindow::addSubview(tessera::TSEGLView* view, RootViewController* controller)
{
    if (view)
        m_subviews.push_back(view);
    if (controller)
        m_subviewControllers.push_back(controller);
}

RootViewController* PlatformWindow::findViewController() const
{
    if (m_rootViewController)
        return m_rootViewController;
    // Without a root controller, the one added first stands in for it; null when there is none.
    return m_subviewControllers.empty() ? nullptr : m_subviewControllers.front();
}

void PlatformWindow::makeKeyAndVisible()
{
    m_visible = true;
    s_keyWindow = this;
}

PlatformWindow* PlatformWindow::getKeyWindow()
{
    return s_keyWindow;
}
