// What the platform paints over the game with a display: the banner band,
// the interstitial's placeholder and the leaderboard's best score, read back
// from the framebuffer, with the GL state as the scene left it.
#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "GLTestFixture.h"
#include "TouchTestHelpers.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "services/PlatformOverlay.h"
#include "shaders/tsGLStateCache.h"

using tessera_test::DirectorTestFixture;
using tessera_test::GLTestFixture;
using tessera_test::Pixel;
using tessera_test::pixelNear;

namespace {

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBand{128, 128, 128, 255};

class PlatformOverlayTest : public GLTestFixture {
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ShellOptions::setCurrent(ShellOptions()); // 320 x 480 points on the 640 x 960 frame
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        PlatformOverlay::sharedOverlay()->reset();
        m_view->setOverlayPainter(nullptr);
    }

    static void paint() { PlatformOverlay::sharedOverlay()->paint(tessera::TSSize(kFrameWidth, kFrameHeight)); }
};

/** The GL state that painting may touch, as one text. */
std::string glState()
{
    GLint box[4];
    GLfloat clear[4];
    GLboolean mask[4];
    GLint framebuffer = 0;
    GLint program = 0;
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    std::string text = glIsEnabled(GL_SCISSOR_TEST) ? "scissor on" : "scissor off";
    for (GLint v : box)
        text += " " + std::to_string(v);
    for (GLfloat v : clear)
        text += " " + std::to_string(v);
    for (GLboolean v : mask)
        text += v ? " 1" : " 0";
    return text + " fb " + std::to_string(framebuffer) + " program " + std::to_string(program);
}

} // namespace

TEST_F(PlatformOverlayTest, TheBannerIsAGreyBandAtItsFrameAndTheGLStateIsLeftAsItWas)
{
    // The scene's state: a scissor box, a clear colour and a colour mask of its own.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    const std::string before = glState();

    int owner = 0;
    PlatformOverlay::sharedOverlay()->setBand(&owner, tessera::Rect(0, 430, 320, 50)); // the bottom 100 pixels
    paint();
    EXPECT_EQ(glState(), before);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(pixelNear(readPixel(10, 5), kBand)) << readPixel(10, 5);
    EXPECT_TRUE(pixelNear(readPixel(630, 99), kBand)) << readPixel(630, 99);
    EXPECT_EQ(readPixel(10, 100), kRed);
    EXPECT_EQ(readPixel(320, 900), kRed);

    // A band of no height shows nothing.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    PlatformOverlay::sharedOverlay()->setBand(&owner, tessera::Rect(0, 430, 320, 0));
    paint();
    EXPECT_EQ(readPixel(10, 5), kRed);
}

TEST_F(PlatformOverlayTest, AnInterstitialCoversTheScreenAndTheLeaderboardShowsTheBestScore)
{
    PlatformOverlay* overlay = PlatformOverlay::sharedOverlay();
    int owner = 0;
    PlatformOverlay::Modal placeholder;
    placeholder.owner = &owner;
    ASSERT_TRUE(overlay->presentModal(placeholder));
    paint();
    const Pixel page = readPixel(5, 5);
    const Pixel card = readPixel(320, 480);
    EXPECT_FALSE(page == kRed) << page;
    EXPECT_FALSE(card == kRed) << card;
    EXPECT_GT(card.r, page.r + 20) << "the card stands out of the page";
    EXPECT_EQ(page.r, page.g);
    overlay->dismissModal(&owner);

    // The number 8 lights every segment: its middle bar crosses the centre of its box.
    PlatformOverlay::Modal leaderboard;
    leaderboard.owner = &owner;
    leaderboard.kind = PlatformOverlay::kModalLeaderboard;
    leaderboard.hasNumber = true;
    leaderboard.number = 8;
    ASSERT_TRUE(overlay->presentModal(leaderboard));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    paint();
    // The digit's box: 320 x 480 points, 57.6 points high from y = 192, centred; the frame is y up.
    const Pixel middle = readPixel(320, 960 - 2 * 221);
    const Pixel beside = readPixel(40, 960 - 2 * 221);
    EXPECT_GT(middle.r, 230) << middle;
    EXPECT_LT(beside.r, 60) << beside;
    EXPECT_EQ(readPixel(5, 955), readPixel(600, 955)) << "the title bar spans the screen";
}

TEST_F(PlatformOverlayTest, TheViewPaintsTheOverlayBeforeItPresentsAndOnlyWithADisplay)
{
    int painted = 0;
    m_view->setOverlayPainter([&painted] { ++painted; });
    m_view->swapBuffers();
    EXPECT_EQ(painted, 1);

    // This view is headless: attached, the overlay paints nothing into it.
    PlatformOverlay::sharedOverlay()->attach(m_view);
    EXPECT_FALSE(PlatformOverlay::sharedOverlay()->isPainting());
    PlatformOverlay::sharedOverlay()->attach(nullptr);
}

namespace {

/** The game under the overlay: a layer that counts the touches it gets. */
class GameLayer : public tessera::TSLayer {
public:
    bool tsTouchBegan(tessera::TSTouch*, tessera::TSEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

using ModalTouches = DirectorTestFixture;

} // namespace

TEST_F(ModalTouches, AModalScreenTakesTheTouchesUntilATapClosesIt)
{
    using tessera::kTouchPhaseBegan;
    using tessera::kTouchPhaseEnded;
    using tessera_test::sendTouch;
    auto* game = tessera_test::addOneByOneTouchLayer<GameLayer>(tessera_test::runNewScene(m_director));
    PlatformOverlay* overlay = PlatformOverlay::sharedOverlay();
    std::vector<std::string> closed;
    PlatformOverlay::Modal modal;
    modal.owner = &closed;
    modal.closedByUser = [&closed](const char* how) { closed.push_back(how); };
    ASSERT_TRUE(overlay->presentModal(modal));
    sendTouch(m_view, kTouchPhaseBegan, 1, 100, 100);
    EXPECT_EQ(game->began, 0);
    EXPECT_TRUE(overlay->hasModal()) << "closed before the finger lifted";
    sendTouch(m_view, kTouchPhaseEnded, 1, 100, 100);
    EXPECT_EQ(closed, std::vector<std::string>{"tap"});
    EXPECT_FALSE(overlay->hasModal());
    // Closed, the screen lets the game have its touches again.
    sendTouch(m_view, kTouchPhaseBegan, 2, 100, 100);
    sendTouch(m_view, kTouchPhaseEnded, 2, 100, 100);
    EXPECT_EQ(game->began, 1);
    MainThreadQueue::sharedQueue()->clear(); // the headless closing that no longer finds it
}
