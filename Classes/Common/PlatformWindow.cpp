#include "PlatformWindow.h"

namespace {

PlatformWindow* s_keyWindow = nullptr;

} // namespace

PlatformWindow::~PlatformWindow()
{
    if (s_keyWindow == this)
        s_keyWindow = nullptr;
}

tessera::Rect PlatformWindow::getBounds() const
{
    return tessera::Rect(0.0f, 0.0f, m_frame.size.width, m_frame.size.height);
}

void PlatformWindow::addSubview(tessera::TSEGLView* view)
{
    if (view)
        m_subviews.push_back(view);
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
