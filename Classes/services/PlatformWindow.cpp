/*
 * Tracks the key window, finds the controller in charge of a window and computes the first desktop
 * window's scale. All windows share one key window pointer, which makeKeyAndVisible sets and the
 * destructor clears. Views and controllers are not owned.
 */
#include "services/PlatformWindow.h"

#include <algorithm>
#include <cmath>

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

double PlatformWindow::firstWindowScale(int width, int height, int usableWidth, int usableHeight)
{
    constexpr double kLargest = 2.0;
    if (width <= 0 || height <= 0)
        return kLargest;
    // On a very low display the title bar takes at most a quarter: 25 of 100 pixels, not 40.
    const int room = std::min(kTitleBarRoom, usableHeight / 4);
    // For 320 x 480 points in 800 x 600 pixels, 560 / 480 gives 1.1667; 373.33 across is cut to
    // 373, a scale of 1.165625.
    const double fit = std::min(
        {kLargest, static_cast<double>(usableWidth) / width, static_cast<double>(usableHeight - room) / height});
    // Whole pixels across, so that the frame keeps the screen's aspect.
    const double across =
        std::max({1.0, std::floor(width * fit + 1e-9), std::ceil(static_cast<double>(width) / height)});
    return across / width;
}
