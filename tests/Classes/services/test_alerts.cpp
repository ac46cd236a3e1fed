// The platform's alerts: answered by the script, by frames, or never; the
// engine's native alert functions over them; and the script's alert command
// in the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameProgram.h"
#include "PlatformTestSupport.h"
#include "base/ShellOptions.h"
#include "network/NativeAlert.h"
#include "services/AlertView.h"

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
