// The platform's alerts: answered by the script, by frames, or never; the
// engine's native alert functions over them; drawn in the game's window
// over the dimmed scene and answered by a tap there, headless with pixels
// read back; and in the program, the script's alert command and the
// failed save's warning in a window of a display of the test's own, at the
// launch, in play and at a quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DirectorTestFixture.h"
#include "FileFaultSupport.h"
#include "GameProgram.h"
#include "PlatformTestSupport.h"
#include "ProgramBoardSupport.h"
#include "TouchTestHelpers.h"
#include "base/ShellOptions.h"
#include "network/NativeAlert.h"
#include "scene/TSLayer.h"
#include "services/AlertPanel.h"
#include "services/AlertView.h"
#include "services/Device.h"
#include "services/PlatformOverlay.h"
#include "services/platformTexts.h"
#include "textures/TSImage.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

using platformtest::JournalCapture;

namespace {

class Alerts : public ::testing::Test {
protected:
    void SetUp() override { tessera::NativeAlert::setService(AlertView::nativeAlertService()); }
    void TearDown() override
    {
        tessera::NativeAlert::cancelAlert();
        tessera::NativeAlert::setService(nullptr);
        while (!AlertView::visibleAlerts().empty())
            AlertView::visibleAlerts().back()->close();
        ShellOptions::setCurrent(ShellOptions());
    }

    /** The lines of service "alert" without the alert's number. */
    std::vector<std::string> alertLines() const
    {
        std::vector<std::string> lines = journal.lines("alert");
        for (std::string& line : lines) {
            const size_t id = line.find(" id=");
            if (id != std::string::npos)
                line.erase(id, line.find(' ', id + 1) == std::string::npos ? std::string::npos
                                                                           : line.find(' ', id + 1) - id);
        }
        return lines;
    }

    JournalCapture journal;
};

class Listener : public tessera::NativeAlertDelegate {
public:
    void nativeAlertClicked(int buttonIndex) override { clicked.push_back(buttonIndex); }
    std::vector<int> clicked;
};

} // namespace

TEST_F(Alerts, TheScriptAnswersTheAlertOnTopAndTheHandlerHearsTheButton)
{
    std::vector<std::string> heard;
    auto below = AlertView::create("Below", "first", std::string("Cancel"), {});
    below->setClickHandler([&heard](int button) { heard.push_back("below " + std::to_string(button)); });
    auto top = AlertView::create("Top", "second", std::string("No"), {"Yes", "Later"});
    top->setClickHandler([&heard](int button) { heard.push_back("top " + std::to_string(button)); });
    below->show();
    top->show();
    top->show(); // already showing: nothing

    std::string error;
    EXPECT_FALSE(AlertView::answerTopmost(3, "script", &error));
    EXPECT_EQ(error, "the alert on top has 3 buttons");
    EXPECT_TRUE(AlertView::answerTopmost(2, "script", &error));
    EXPECT_TRUE(AlertView::answerTopmost(0, "script", &error));
    EXPECT_FALSE(AlertView::answerTopmost(0, "script", &error));
    EXPECT_EQ(error, "no alert shows");

    EXPECT_EQ(heard, (std::vector<std::string>{"top 2", "below 0"}));
    EXPECT_EQ(alertLines(), (std::vector<std::string>{
                                "show title=Below message=first cancel=Cancel",
                                "show title=Top message=second cancel=No other=Yes other=Later",
                                "answer_refused button=3 source=script reason=the alert on top has 3 buttons",
                                "answer button=2 title=Later source=script",
                                "answer button=0 title=Cancel source=script",
                                "answer_refused button=0 source=script reason=no alert shows",
                            }));
}

TEST_F(Alerts, WithAlertFramesTheFirstButtonAnswersThatManyFramesAfterTheAlertShowed)
{
    ShellOptions options;
    options.answerAlerts = true;
    options.alertFrames = 3;
    ShellOptions::setCurrent(options);

    int heard = -1;
    auto alert = AlertView::create("", "Waiting", std::nullopt, {"OK", "More"});
    alert->setClickHandler([&heard](int button) { heard = button; });
    Journal::sharedJournal()->setFrame(10);
    alert->show();
    for (unsigned long frame = 10; frame < 13; ++frame)
        AlertView::frameStarted(frame);
    EXPECT_TRUE(alert->isVisible());
    AlertView::frameStarted(13);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(heard, 0);

    // Taken down by the program: the handler hears nothing, and nothing answers later.
    heard = -1;
    auto dismissed = AlertView::create("", "Gone", std::string("OK"), {});
    dismissed->setClickHandler([&heard](int button) { heard = button; });
    dismissed->show();
    dismissed->dismissWithClickedButtonIndex(0, true);
    AlertView::frameStarted(100);
    EXPECT_EQ(heard, -1);

    EXPECT_EQ(alertLines(), (std::vector<std::string>{
                                "show title= message=Waiting other=OK other=More",
                                "answer button=0 title=OK source=frames",
                                "show title= message=Gone cancel=OK",
                                "dismiss button=0 animated=true",
                            }));
}

TEST_F(Alerts, NativeAlertsShowOneSharedAlertAndTellTheirDelegate)
{
    Listener listener;
    tessera::NativeAlert::createAlert("Rate us", "Do you like the game?", "Not now");
    tessera::NativeAlert::showAlert(&listener);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    ASSERT_TRUE(AlertView::answerTopmost(0, "script", nullptr));
    EXPECT_EQ(listener.clicked, std::vector<int>{0});

    // A new alert takes the one showing down; cancelling takes it down without a choice.
    tessera::NativeAlert::createAlert(nullptr, "first", "OK");
    tessera::NativeAlert::showAlert(&listener);
    tessera::NativeAlert::createAlert(nullptr, "second", nullptr);
    tessera::NativeAlert::showAlert(&listener);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts().back()->getMessage(), "second");
    EXPECT_EQ(AlertView::visibleAlerts().back()->getNumberOfButtons(), 0);
    tessera::NativeAlert::cancelAlert();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(listener.clicked, std::vector<int>{0});

    EXPECT_EQ(alertLines(), (std::vector<std::string>{
                                "show title=Rate us message=Do you like the game? cancel=Not now",
                                "answer button=0 title=Not now source=script",
                                "show title= message=first cancel=OK",
                                "close",
                                "show title= message=second",
                                "close",
                            }));
}

TEST_F(Alerts, ADelegateDestroyedWhileItsAlertShowsIsNotCalled)
{
    auto listener = std::make_unique<Listener>();
    tessera::NativeAlert::createAlert("T", "M", "OK");
    tessera::NativeAlert::showAlert(listener.get());
    listener.reset();
    EXPECT_TRUE(AlertView::answerTopmost(0, "script", nullptr)); // would reach freed memory otherwise
}

namespace {

class AlertProgram : public tessera_test::GameProgramTest {};

} // namespace

TEST_F(AlertProgram, AScriptedAnswerWithoutAnAlertFailsTheRun)
{
    const auto run = this->run({"--fixed-dt", "0.0166667", "--script", script("s.txt", "2 alert 0\n4 quit\n")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("alert 0 at frame 2: no alert shows"), std::string::npos) << run.err;
    const Journal::Entry& refused = run.line("alert", "answer_refused");
    EXPECT_EQ(refused.frame, 2u);
    EXPECT_EQ(tessera_test::value(refused, "reason"), "no alert shows");
}

namespace {

using tessera::TSPoint;
using tessera_test::Pixel;

/** The game under the alert: a red screen that counts the touches it gets. */
class RedScreen : public tessera::TSLayerColor {
public:
    bool tsTouchBegan(tessera::TSTouch*, tessera::TSEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

/**
 * 320 x 480 points on 640 x 960 pixels, drawn headless and read back as a
 * display shows them: the alerts drawn by the overlay over a red screen.
 */
class DrawnAlerts : public tessera_test::DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        game = tessera_test::addOneByOneTouchLayer<RedScreen>(tessera_test::runNewScene(m_director));
        game->setColor(tessera::tsColorRGB8{255, 0, 0});
        game->setOpacity(255);
        // As on a display: the player sees the alert and taps it.
        PlatformOverlay::sharedOverlay()->attach(m_view, true);
    }
    void TearDown() override
    {
        while (!AlertView::visibleAlerts().empty())
            AlertView::visibleAlerts().back()->close();
        PlatformOverlay::sharedOverlay()->attach(nullptr);
        Device::setPreferredLanguage("");
        DirectorTestFixture::TearDown();
    }

    static AlertPanel* panel() { return PlatformOverlay::sharedOverlay()->getAlertPanel(); }
    /** The pixel at the design point (x, y), y up. */
    static Pixel at(float x, float y) { return readPixel(static_cast<int>(2 * x), static_cast<int>(2 * y)); }
    /** A left-button press (or its release) at the design point (x, y), through the main loop's events. */
    void mouse(Uint32 type, const TSPoint& point)
    {
        ASSERT_TRUE(tessera_test::sendMouse(m_view, type, 2 * point.x, 2 * (kDesignHeight - point.y)));
    }
    static TSPoint centreOf(const tessera::Rect& box)
    {
        return TSPoint(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    }

    /** The pixels of a box of design points whose colour passes `test`. */
    template <typename Test>
    static int countPixels(const tessera::Rect& box, Test test)
    {
        const int x = static_cast<int>(2 * box.origin.x);
        const int y = static_cast<int>(2 * box.origin.y);
        const int width = static_cast<int>(2 * box.size.width);
        const int height = static_cast<int>(2 * box.size.height);
        const std::vector<uint8_t> pixels = readPixels(x, y, width, height);
        int count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += test(pixels[i], pixels[i + 1], pixels[i + 2]) ? 1 : 0;
        return count;
    }

    JournalCapture journal;
    RedScreen* game = nullptr;
};

/** The buttons' centres of a journaled "panel" line, by index. */
std::vector<TSPoint> journaledButtons(const std::string& line)
{
    std::vector<TSPoint> centres;
    const size_t start = line.find(" buttons=");
    if (start == std::string::npos)
        return centres;
    std::string list = line.substr(start + 9);
    list = list.substr(0, list.find(' '));
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(';', at);
        end = end == std::string::npos ? list.size() : end;
        const std::string item = list.substr(at, end - at);
        const size_t sign = item.find('@');
        const size_t comma = item.find(',');
        if (sign != std::string::npos && comma != std::string::npos)
            centres.push_back(
                TSPoint(std::stof(item.substr(sign + 1, comma - sign - 1)), std::stof(item.substr(comma + 1))));
        at = end + 1;
    }
    return centres;
}

} // namespace

TEST_F(DrawnAlerts, AnAlertIsDrawnCentredOverTheDimmedSceneWithItsMessageWrappedInEachLanguage)
{
    const Pixel red{255, 0, 0, 255};
    frame();
    const std::vector<uint8_t> scene = readPixels(0, 0, kFrameWidth, kFrameHeight);
    for (const char* language : {"en", "zh", "ja"}) {
        SCOPED_TRACE(language);
        Device::setPreferredLanguage(language);
        auto alert = AlertView::create("", platformText("SaveFailed"), std::nullopt, {"OK"});
        alert->show();
        ASSERT_NE(panel(), nullptr);
        frame();
        const tessera::Rect box = panel()->getBox();
        // Centred, the phone's 270 points wide; the message on several lines of its 238.
        EXPECT_FLOAT_EQ(box.size.width, 270.0f);
        EXPECT_NEAR(centreOf(box).x, 160.0f, 0.5f);
        EXPECT_NEAR(centreOf(box).y, 240.0f, 0.5f);
        EXPECT_GT(box.size.height, 44.0f + 40.0f + 2 * 15.0f) << "one line of message";
        EXPECT_LT(box.size.height, 480.0f - 32.0f);

        // The panel's light face, the dark text on it, the button's title in blue below it.
        const float buttonTop = box.getMinY() + 44.0f;
        const tessera::Rect text(box.getMinX() + 16, buttonTop + 20, box.size.width - 32,
                                 box.getMaxY() - buttonTop - 40);
        const Pixel face = at(box.getMinX() + 6, centreOf(text).y);
        EXPECT_TRUE(tessera_test::pixelNear(face, Pixel{247, 247, 247, 255}, 3)) << face;
        EXPECT_GT(countPixels(text, [](int r, int g, int b) { return r + g + b < 300; }), 200);
        const tessera::Rect button(box.getMinX(), box.getMinY(), box.size.width, 44.0f);
        EXPECT_GT(countPixels(button, [](int r, int g, int b) { return b > 200 && r < 120 && g < 190; }), 20);
        // The scene around it dimmed.
        EXPECT_TRUE(tessera_test::pixelNear(at(5, 5), Pixel{153, 0, 0, 255}, 3)) << at(5, 5);
        EXPECT_TRUE(tessera_test::pixelNear(at(160, box.getMaxY() + 20), Pixel{153, 0, 0, 255}, 3));

        // Answered, the alert leaves the frame as the scene alone draws it.
        ASSERT_TRUE(AlertView::answerTopmost(0, "script", nullptr));
        EXPECT_EQ(panel(), nullptr);
        frame();
        EXPECT_EQ(at(5, 5), red);
        EXPECT_TRUE(readPixels(0, 0, kFrameWidth, kFrameHeight) == scene) << "the scene drawn otherwise";
    }
    const std::vector<std::string> panels = journal.lines("alert", {"panel"});
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_NE(panels[0].find(" buttons=0@160,"), std::string::npos) << panels[0];
}

TEST_F(DrawnAlerts, ThePanelFitsEveryScreenAndLaysItsButtonsOutAsThePhoneDoes)
{
    std::string longMessage;
    for (int i = 0; i < 16; ++i)
        longMessage += "A message far longer than any screen has room for. ";
    const struct {
        const char* what;
        float width, height; // the design, shown whole on the frame
        std::string message;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
    } cases[] = {
        {"two buttons side by side", 320, 480, "Do you like the game?", std::string("No"), {"Yes"}},
        {"three one above the other", 320, 480, "Choose.", std::string("Cancel"), {"First", "Second"}},
        {"a message too long for the screen", 320, 480, longMessage, std::nullopt, {"OK"}},
        {"a narrow screen", 200, 300, longMessage, std::string("No"), {"Yes"}},
        {"a wide screen", 480, 320, "Wide.", std::nullopt, {"OK", "Later"}},
        {"no button", 320, 480, "Wait.", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->setDesignResolutionSize(c.width, c.height, tessera::kResolutionShowAll);
        auto alert = AlertView::create("Title", c.message, c.cancel, c.others);
        alert->show();
        ASSERT_NE(panel(), nullptr);
        const tessera::Rect box = panel()->getBox();
        EXPECT_GE(box.getMinX(), 16.0f - 0.5f);
        EXPECT_LE(box.getMaxX(), c.width - 16.0f + 0.5f);
        EXPECT_GE(box.getMinY(), 16.0f - 0.5f);
        EXPECT_LE(box.getMaxY(), c.height - 16.0f + 0.5f);
        EXPECT_NEAR(centreOf(box).x, c.width / 2, 0.5f);

        // Where each button lies, as journaled: along the panel's bottom, 44 points high.
        const std::vector<TSPoint> centres = journaledButtons(journal.lines("alert", {"panel"}).back());
        ASSERT_EQ(centres.size(), static_cast<size_t>(alert->getNumberOfButtons()));
        for (size_t i = 0; i < centres.size(); ++i)
            EXPECT_EQ(panel()->buttonAt(centres[i]), static_cast<int>(i));
        const float bottomRow = box.getMinY() + 22.0f;
        if (centres.size() == 2) {
            EXPECT_LT(centres[0].x, centreOf(box).x) << "the first on the left";
            EXPECT_GT(centres[1].x, centreOf(box).x);
            EXPECT_EQ(centres[0].y, bottomRow);
            EXPECT_EQ(centres[1].y, bottomRow);
        } else if (centres.size() == 3) {
            EXPECT_EQ(centres[0].y, bottomRow) << "the cancel button last";
            EXPECT_EQ(centres[2].y, bottomRow + 44.0f);
            EXPECT_EQ(centres[1].y, bottomRow + 88.0f);
        }
        alert->close();
    }
}

TEST_F(DrawnAlerts, OnlyAPressAndReleaseOnAButtonAnswersAndTheGameHasNoTouchWhileTheAlertIsUp)
{
    std::vector<int> heard;
    auto alert = AlertView::create("Rate us", "Do you like the game?", std::string("No"), {"Yes"});
    alert->setClickHandler([&heard](int button) { heard.push_back(button); });
    alert->show();
    ASSERT_NE(panel(), nullptr);
    const tessera::Rect box = panel()->getBox();
    const TSPoint no(box.getMinX() + box.size.width / 4, box.getMinY() + 22);
    const TSPoint yes(box.getMaxX() - box.size.width / 4, box.getMinY() + 22);
    ASSERT_EQ(panel()->buttonAt(no), 0);
    ASSERT_EQ(panel()->buttonAt(yes), 1);

    // Beside the panel, on its text, and pressed on a button but released on the other: nothing.
    for (const TSPoint& point : {TSPoint(10, 10), TSPoint(160, box.getMaxY() - 10)}) {
        mouse(SDL_MOUSEBUTTONDOWN, point);
        mouse(SDL_MOUSEBUTTONUP, point);
    }
    mouse(SDL_MOUSEBUTTONDOWN, yes);
    EXPECT_EQ(panel()->getPressedButton(), 1);
    mouse(SDL_MOUSEMOTION, no);
    EXPECT_EQ(panel()->getPressedButton(), -1) << "the finger left the button";
    mouse(SDL_MOUSEBUTTONUP, no);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(game->began, 0);

    mouse(SDL_MOUSEBUTTONDOWN, yes);
    mouse(SDL_MOUSEBUTTONUP, yes);
    EXPECT_EQ(heard, std::vector<int>{1});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(panel(), nullptr);
    const std::vector<std::string> answers = journal.lines("alert", {"answer"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find(" button=1 title=Yes source=user"), std::string::npos) << answers[0];

    // The alert gone, the game has its touches again.
    mouse(SDL_MOUSEBUTTONDOWN, TSPoint(10, 10));
    mouse(SDL_MOUSEBUTTONUP, TSPoint(10, 10));
    EXPECT_EQ(game->began, 1);
}

namespace {

/** A screenshot of a 320 x 480 frame, read back at design points (y up, one pixel a point). */
class Shot {
public:
    explicit Shot(const std::string& path)
    {
        auto* image = new tessera::TSImage();
        if (image->initWithImageFileThreadSafe(path.c_str()) && image->getWidth() == 320 &&
            image->getHeight() == 480)
            m_rgba.assign(image->getData(), image->getData() + 320 * 480 * 4);
        image->release();
    }
    bool ok() const { return !m_rgba.empty(); }
    const unsigned char* at(int x, int y) const
    {
        return m_rgba.data() + (static_cast<size_t>(479 - y) * 320 + x) * 4;
    }
    /** The pixels of the box (design points) whose colour passes `test`. */
    template <typename Test>
    int count(const tessera::Rect& box, Test test) const
    {
        int found = 0;
        for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y)
            for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX()); ++x)
                found += test(at(x, y)[0], at(x, y)[1], at(x, y)[2]) ? 1 : 0;
        return found;
    }
    /** The mean brightness (0 to 765) of the pixels outside the box. */
    double brightnessOutside(const tessera::Rect& box) const
    {
        double sum = 0;
        int pixels = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 320; ++x)
                if (!box.containsPoint(TSPoint(static_cast<float>(x), static_cast<float>(y)))) {
                    sum += at(x, y)[0] + at(x, y)[1] + at(x, y)[2];
                    ++pixels;
                }
        return pixels ? sum / pixels : 0.0;
    }

private:
    std::vector<unsigned char> m_rgba;
};

/** The box of a journaled "panel" line. */
tessera::Rect journaledBox(const Journal::Entry& panel)
{
    float left = 0, bottom = 0, right = 0, top = 0;
    std::sscanf(tessera_test::value(panel, "box").c_str(), "%f,%f,%f,%f", &left, &bottom, &right, &top);
    return tessera::Rect(left, bottom, right - left, top - bottom);
}

class AlertInWindow : public AlertProgram {
protected:
    std::string data() const { return folder / "data/"; }

    /**
     * The number of the file call, in a run of `arguments` from a fresh
     * writable folder, that starts the launch's save (`launch`) or the save
     * after the launch's: a run of one frame with its calls logged.
     */
    long saveCall(std::vector<std::string> arguments, bool launch)
    {
        std::filesystem::remove_all(data());
        const std::string log = folder / "calls.log";
        arguments.insert(arguments.end(), {"--frames", "1"});
        headless = true;
        const tessera_test::Outcome probe = run(arguments, filefaults::environment(data(), "log", 0, log));
        EXPECT_EQ(probe.status, 0) << probe.err;
        std::filesystem::remove_all(data());
        long call = 0;
        for (const filefaults::Event& event : filefaults::readLog(log))
            if (launch ? event.path.find("/saves/") != std::string::npos && call == 0
                       : event.call == "mkdir" && event.path.find(".tessera-partial-") != std::string::npos)
                call = event.number;
        return call;
    }
};

} // namespace

TEST_F(AlertInWindow, TheFailedSavesWarningIsDrawnInTheWindowAndAnsweredByATapAtTheLaunchInPlayAndAtAQuit)
{
    // A disk full from the save the case is about on: the warning shows in
    // the game's window over the dimmed scene, in the device's language, and
    // a click on its button answers it. At a quit from the window the game
    // waits for that answer, then goes; at a quit the system asks for, it
    // does not wait. The saves failed, the program ends with status 3.
    displaytest::VirtualDisplay display(folder, "1024x768x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const displaytest::XClient x(display.name());
    ASSERT_TRUE(x.ok());
    const std::string board =
        folder.write("board.txt", programboard::boardText([](int row, int col) { return (row + col) % 5; }));
    const std::string with = folder / "with.png";       // the warning up
    const std::string without = folder / "without.png"; // the same screen without it

    enum End { kAnswered, kWindowClosed, kSignal };
    const struct {
        const char* where;
        const char* language;
        const char* opening; // the warning's first words in that language
        bool inPlay;
        End end;
        std::string steps;
    } cases[] = {
        {"at the launch", "ja", "ゲームを保存できませんでした", false, kAnswered,
         "0 await alert panel\n1 screenshot " + with + "\n2 await alert answer\n3 screenshot " + without +
             "\n4 quit\n"},
        {"in play", "zh", "游戏无法保存", true, kAnswered,
         "1 background\n2 foreground\n3 await alert panel\n4 screenshot " + with +
             "\n5 await alert answer\n6 screenshot " + without + "\n7 quit\n"},
        {"at a quit from the window", "en", "The game could not be saved", false, kWindowClosed,
         "1 screenshot " + without + "\n2 await alert panel\n3 screenshot " + with + "\n"},
        {"at a quit the system asks for", "en", "The game could not be saved", false, kSignal,
         "1 screenshot " + without + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::filesystem::remove(with);
        std::filesystem::remove(without);
        std::vector<std::string> arguments = {"--size",   "320x480",    "--scale",   "1",      "--lang",
                                              c.language, "--fixed-dt", "0.0166667", "--seed", "7"};
        if (c.inPlay)
            arguments.insert(arguments.end(), {"--board", board});
        const long failFrom = saveCall(arguments, c.end == kAnswered && !c.inPlay);
        ASSERT_GT(failFrom, 0);

        headless = false;
        std::map<std::string, std::string> environment = filefaults::environment(data(), "full", failFrom);
        environment["DISPLAY"] = display.name();
        environment["SDL_VIDEODRIVER"] = "x11";
        arguments.insert(arguments.end(), {"--script", script("steps.txt", c.steps)});
        const pid_t pid = start(arguments, environment);
        ASSERT_GT(pid, 0);
        const displaytest::TopWindow window = x.waitForWindow("Tessera Stars", std::chrono::seconds(60));
        EXPECT_NE(window.id, 0u);
        if (c.end != kAnswered) {
            EXPECT_TRUE(awaitJournal("\tapp\tscreenshot\tfile=" + without));
            if (c.end == kWindowClosed)
                x.close(window.id);
            else
                kill(pid, SIGTERM);
        }
        if (c.end != kSignal) {
            // The warning's button, clicked once the screenshot with it is taken.
            EXPECT_TRUE(awaitJournal("\tapp\tscreenshot\tfile=" + with));
            // The line of the panel as drawn (its journal line starts after the newline before it).
            const std::string journal = folder.read("data/platform/journal.log");
            const size_t at = journal.find("\talert\tpanel\t");
            const size_t start = at == std::string::npos ? 0 : journal.rfind('\n', at) + 1;
            Journal::Entry panel;
            const bool drawn = at != std::string::npos &&
                               Journal::parseLine(journal.substr(start, journal.find('\n', at) - start), panel);
            const std::vector<TSPoint> buttons =
                journaledButtons("panel buttons=" + tessera_test::value(panel, "buttons"));
            if (!drawn || buttons.size() != 1) {
                ADD_FAILURE() << "no panel drawn with one button:\n" << journal;
                kill(pid, SIGKILL);
                finish(pid);
                continue;
            }
            x.click(window, static_cast<int>(buttons[0].x), 480 - static_cast<int>(buttons[0].y));
        }
        const tessera_test::Outcome run = finish(pid);
        EXPECT_EQ(run.status, 3) << run.err;

        // Shown once, in the language, and answered by the click; the game went on to its end.
        const auto shown = run.lines("alert", "show");
        ASSERT_EQ(shown.size(), 1u) << run.journalText;
        EXPECT_EQ(tessera_test::value(*shown[0], "message").rfind(c.opening, 0), 0u);
        const auto answers = run.lines("alert", "answer");
        EXPECT_EQ(run.trace().back(), "app exit");
        EXPECT_EQ(run.lines("app", "quit_held").size(), c.end == kWindowClosed ? 1u : 0u) << run.journalText;
        if (c.end == kSignal) {
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(tessera_test::value(run.line("app", "quit"), "reason"), "signal");
            continue;
        }
        ASSERT_EQ(answers.size(), 1u) << run.journalText;
        EXPECT_EQ(tessera_test::value(*answers[0], "source"), "user");
        if (c.end == kWindowClosed) {
            EXPECT_EQ(tessera_test::value(run.line("app", "quit"), "reason"), "window_closed");
            EXPECT_GE(answers[0]->frame, run.line("app", "quit_held").frame);
            EXPECT_EQ(run.lines("app", "quit").size(), 1u);
        }

        // The screenshot with it: the panel's light face, the text on it, the button's
        // blue title, and the scene around darker than without it.
        const Shot shot(with);
        const Shot scene(without);
        ASSERT_TRUE(shot.ok());
        ASSERT_TRUE(scene.ok());
        const tessera::Rect box = journaledBox(run.line("alert", "panel"));
        EXPECT_FLOAT_EQ(box.size.width, 270.0f);
        const unsigned char* face =
            shot.at(static_cast<int>(box.getMinX()) + 6, static_cast<int>(box.getMinY() + box.size.height / 2));
        EXPECT_GT(face[0] + face[1] + face[2], 3 * 235)
            << int(face[0]) << " " << int(face[1]) << " " << int(face[2]);
        const tessera::Rect text(box.getMinX() + 16, box.getMinY() + 64, box.size.width - 32,
                                 box.size.height - 84);
        EXPECT_GT(shot.count(text, [](int r, int g, int b) { return r + g + b < 300; }), 100);
        const tessera::Rect button(box.getMinX(), box.getMinY(), box.size.width, 44);
        EXPECT_GT(shot.count(button, [](int r, int g, int b) { return b > 200 && r < 120; }), 10);
        EXPECT_LT(shot.brightnessOutside(box), 0.75 * scene.brightnessOutside(box));
    }
}
