#include "services/PlatformOverlay.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "core/TSObject.h"
#include "director/TSDirector.h"
#include "input/TSTouch.h"
#include "input/TSTouchDelegateProtocol.h"
#include "input/TSTouchDispatcher.h"
#include "platform/linux/TSEGLView.h"
#include "services/AlertPanel.h"
#include "services/AlertView.h"

using namespace tessera;

namespace {

// Greys of what is painted: the banner band, the placeholder's page and
// card, the leaderboard's page, its title bar and its digits.
constexpr float kBandGrey = 0.5f;
constexpr float kPageGrey = 0.15f;
constexpr float kCardGrey = 0.35f;
constexpr float kTitleGrey = 0.3f;
constexpr float kDigitGrey = 0.95f;

/**
 * The segments of a digit on a 7-segment display: bit 0 top, 1 top right,
 * 2 bottom right, 3 bottom, 4 bottom left, 5 top left, 6 middle.
 */
constexpr unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

/**
 * Takes every touch while an alert or a modal screen is up where the user
 * sees them, ahead of the game's handlers (only the journal's probe sees
 * touches earlier): a touch that comes down while an alert is up is the
 * alert's (its first finger may choose a button), any other that ends
 * closes the modal screen.
 */
class TouchGuard : public TSObject, public TSTargetedTouchDelegate {
public:
    TouchGuard() { m_alertFingers.reserve(8); }

    bool tsTouchBegan(TSTouch* touch, TSEvent*) override
    {
        PlatformOverlay* overlay = PlatformOverlay::sharedOverlay();
        AlertPanel* panel = overlay->isPainting() ? overlay->getAlertPanel() : nullptr;
        if (panel) {
            m_alertFingers.push_back(touch->getID());
            panel->touchBegan(touch->getID(), touch->getLocation());
            return true;
        }
        return overlay->hasModal();
    }
    void tsTouchMoved(TSTouch* touch, TSEvent*) override
    {
        if (AlertPanel* panel = PlatformOverlay::sharedOverlay()->getAlertPanel())
            panel->touchMoved(touch->getID(), touch->getLocation());
    }
    void tsTouchEnded(TSTouch* touch, TSEvent*) override
    {
        PlatformOverlay* overlay = PlatformOverlay::sharedOverlay();
        if (!forget(touch->getID())) {
            overlay->closeTopModal("tap");
            return;
        }
        AlertPanel* panel = overlay->getAlertPanel();
        const int chosen = panel ? panel->touchEnded(touch->getID(), touch->getLocation()) : -1;
        if (chosen >= 0)
            AlertView::answerTopmost(chosen, "user", nullptr);
    }
    void tsTouchCancelled(TSTouch* touch, TSEvent*) override
    {
        forget(touch->getID());
        if (AlertPanel* panel = PlatformOverlay::sharedOverlay()->getAlertPanel())
            panel->touchCancelled(touch->getID());
    }

private:
    /** Whether the finger came down on an alert; it is forgotten. */
    bool forget(int finger)
    {
        const auto found = std::find(m_alertFingers.begin(), m_alertFingers.end(), finger);
        if (found == m_alertFingers.end())
            return false;
        m_alertFingers.erase(found);
        return true;
    }

    std::vector<int> m_alertFingers;
};

/** The GL state that painting changes, as it was before. */
class SavedGLState {
public:
    SavedGLState()
    {
        m_scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, m_scissorBox);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clearColor);
        glGetBooleanv(GL_COLOR_WRITEMASK, m_colorMask);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_framebuffer);
    }
    ~SavedGLState()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
        glClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
        glScissor(m_scissorBox[0], m_scissorBox[1], m_scissorBox[2], m_scissorBox[3]);
        if (m_scissorTest)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    SavedGLState(const SavedGLState&) = delete;
    SavedGLState& operator=(const SavedGLState&) = delete;

private:
    GLboolean m_scissorTest = GL_FALSE;
    GLint m_scissorBox[4] = {0, 0, 0, 0};
    GLfloat m_clearColor[4] = {0, 0, 0, 0};
    GLboolean m_colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint m_framebuffer = 0;
};

} // namespace

TSPoint PlatformView::getCenter() const
{
    return TSPoint(m_frame.origin.x + m_frame.size.width / 2, m_frame.origin.y + m_frame.size.height / 2);
}

PlatformOverlay* PlatformOverlay::sharedOverlay()
{
    static PlatformOverlay* s_overlay = new PlatformOverlay(); // lives for the whole process
    return s_overlay;
}

Rect PlatformOverlay::screenBounds()
{
    const ShellOptions& options = ShellOptions::current();
    return Rect(0.0f, 0.0f, static_cast<float>(options.width), static_cast<float>(options.height));
}

void PlatformOverlay::attach(TSEGLView* view)
{
    attach(view, view && !view->isHeadless());
}

void PlatformOverlay::attach(TSEGLView* view, bool seen)
{
    if (m_view)
        m_view->setOverlayPainter(nullptr);
    m_view = view;
    m_paintsViews = view && seen;
    dropAlertPanel();
    if (!m_view) {
        AlertView::setVisibleAlertsListener(nullptr);
        return;
    }
    m_view->setOverlayPainter([this] {
        if (m_paintsViews)
            paint(m_view->getFrameSize());
        drawAlert();
    });
    AlertView::setVisibleAlertsListener([this] { alertsChanged(); });
    alertsChanged();
}

void PlatformOverlay::alertsChanged()
{
    const auto& alerts = AlertView::visibleAlerts();
    if (alerts.empty()) {
        dropAlertPanel();
        return;
    }
    const AlertView& top = *alerts.back();
    if (m_alertPanel && m_alertPanel->getAlertId() == top.getId())
        return;
    dropAlertPanel();
    // Laid out on the director's screen: none before the game set it up.
    const char* problem = nullptr;
    if (!TSDirector::sharedDirector()->getOpenGLView())
        problem = "the game has no screen yet";
    else if (!(m_alertPanel = AlertPanel::create(top)))
        problem = "the panel could not be made";
    if (problem) {
        Journal::sharedJournal()->write("alert", "not_drawn", {{"id", top.getId()}, {"reason", problem}});
        return;
    }
    m_alertPanel->retain();
    takeTouches();
}

void PlatformOverlay::dropAlertPanel()
{
    // Released later: a touch handler of the panel may be what answered its alert.
    if (m_alertPanel)
        m_alertPanel->autorelease();
    m_alertPanel = nullptr;
}

void PlatformOverlay::layOutAlert()
{
    if (m_alertPanel)
        m_alertPanel->layOut();
    else
        alertsChanged();
}

void PlatformOverlay::drawAlert() const
{
    if (m_alertPanel)
        m_alertPanel->visit();
}

void PlatformOverlay::setBand(const void* owner, const Rect& frame)
{
    for (Band& band : m_bands)
        if (band.owner == owner) {
            band.frame = frame;
            return;
        }
    m_bands.push_back({owner, frame});
}

void PlatformOverlay::removeBand(const void* owner)
{
    m_bands.erase(
        std::remove_if(m_bands.begin(), m_bands.end(), [owner](const Band& b) { return b.owner == owner; }),
        m_bands.end());
}

bool PlatformOverlay::presentModal(Modal modal)
{
    if (!m_modals.empty())
        return false;
    takeTouches();
    const void* owner = modal.owner;
    m_modals.push_back(std::move(modal));
    if (!m_paintsViews) {
        // Nobody sees it: the user closes it at once, on the next frame.
        MainThreadQueue::sharedQueue()->post([this, owner] {
            if (!m_modals.empty() && m_modals.back().owner == owner)
                closeTopModal("auto");
        });
    }
    return true;
}

bool PlatformOverlay::dismissModal(const void* owner)
{
    auto found =
        std::find_if(m_modals.begin(), m_modals.end(), [owner](const Modal& m) { return m.owner == owner; });
    if (found == m_modals.end())
        return false;
    m_modals.erase(found);
    return true;
}

bool PlatformOverlay::closeTopModal(const char* how)
{
    if (m_modals.empty())
        return false;
    Modal modal = std::move(m_modals.back());
    m_modals.pop_back();
    if (modal.closedByUser)
        modal.closedByUser(how);
    return true;
}

void PlatformOverlay::takeTouches()
{
    TSTouchDispatcher* dispatcher = TSDirector::sharedDirector()->getTouchDispatcher();
    if (!dispatcher)
        return;
    if (!m_touchGuard)
        m_touchGuard = new TouchGuard(); // kept for the whole process
    auto* guard = static_cast<TouchGuard*>(m_touchGuard);
    // Once with each dispatcher (a director that is ended and made again has a new one).
    if (!dispatcher->findHandler(guard))
        dispatcher->addTargetedDelegate(guard, INT_MIN + 1, true);
}

void PlatformOverlay::reset()
{
    m_bands.clear();
    m_modals.clear();
}

void PlatformOverlay::paint(const TSSize& pixels) const
{
    if (m_bands.empty() && m_modals.empty())
        return;
    SavedGLState saved;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    for (const Band& band : m_bands)
        paintRect(band.frame, kBandGrey, pixels);
    if (m_modals.empty())
        return;
    const Rect screen = screenBounds();
    const Modal& modal = m_modals.back();
    paintRect(screen, kPageGrey, pixels);
    const float w = screen.size.width;
    const float h = screen.size.height;
    if (modal.kind == kModalPlaceholder) {
        paintRect(Rect(w * 0.1f, h * 0.2f, w * 0.8f, h * 0.6f), kCardGrey, pixels);
        return;
    }
    paintRect(Rect(0, 0, w, h * 0.12f), kTitleGrey, pixels);
    if (modal.hasNumber)
        paintNumber(modal.number, Rect(w * 0.1f, h * 0.4f, w * 0.8f, h * 0.12f), pixels);
}

void PlatformOverlay::paintRect(const Rect& frame, float grey, const TSSize& pixels) const
{
    // From screen points, y down, to frame pixels, y up.
    const Rect screen = screenBounds();
    const float sx = pixels.width / screen.size.width;
    const float sy = pixels.height / screen.size.height;
    const GLint x0 = static_cast<GLint>(std::lround(frame.getMinX() * sx));
    const GLint x1 = static_cast<GLint>(std::lround(frame.getMaxX() * sx));
    const GLint y0 = static_cast<GLint>(std::lround((screen.size.height - frame.getMaxY()) * sy));
    const GLint y1 = static_cast<GLint>(std::lround((screen.size.height - frame.getMinY()) * sy));
    if (x1 <= x0 || y1 <= y0)
        return;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void PlatformOverlay::paintNumber(long long number, const Rect& box, const TSSize& pixels) const
{
    std::string digits = std::to_string(number < 0 ? 0 : number);
    // Each digit a cell of width d and height 2d, a gap of d/3 between cells.
    const float count = static_cast<float>(digits.size());
    const float d = std::min(box.size.width / (count + (count - 1) / 3), box.size.height / 2);
    const float t = d / 5; // stroke
    float x = box.origin.x + (box.size.width - d * (count + (count - 1) / 3)) / 2;
    const float y = box.origin.y + (box.size.height - 2 * d) / 2;
    for (char c : digits) {
        const unsigned char on = kSegments[c - '0'];
        const Rect segments[7] = {
            Rect(x, y, d, t),             // top
            Rect(x + d - t, y, t, d),     // top right
            Rect(x + d - t, y + d, t, d), // bottom right
            Rect(x, y + 2 * d - t, d, t), // bottom
            Rect(x, y + d, t, d),         // bottom left
            Rect(x, y, t, d),             // top left
            Rect(x, y + d - t / 2, d, t), // middle
        };
        for (int s = 0; s < 7; ++s)
            if (on & (1 << s))
                paintRect(segments[s], kDigitGrey, pixels);
        x += d + d / 3;
    }
}
