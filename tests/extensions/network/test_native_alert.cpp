/*
 * Checks that the static NativeAlert functions hand their calls to the installed service and do
 * nothing when there is none. The fixture installs a recording service before each test and
 * removes it afterwards; the service turns calls into short text lines and remembers the last
 * delegate shown. The tests compare those lines, then destroy a delegate to see that the service
 * is told.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network/NativeAlert.h"

using namespace tessera;

namespace {

/** Writes down what it is asked to do, one short line per request. */
class RecordingService : public NativeAlertService {
public:
    void createAlert(const std::string& title, const std::string& message,
                     const std::optional<std::string>& cancelTitle) override
    {
        // A missing cancel title is written as none and an empty one as [], so the two can't be
        // confused.
        calls.push_back("create [" + title + "] [" + message + "] " +
                        (cancelTitle ? "[" + *cancelTitle + "]" : "none"));
    }
    void showAlert(NativeAlertDelegate* shown) override
    {
        delegate = shown;
        calls.push_back(shown ? "show delegate" : "show");
    }
    void cancelAlert() override { calls.push_back("cancel"); }
    void forgetDelegate(NativeAlertDelegate* gone) override
    {
        // Another delegate's end must not clear the one being shown.
        if (delegate == gone)
            delegate = nullptr;
    }

    std::vector<std::string> calls;
    NativeAlertDelegate* delegate = nullptr;
};

class Listener : public NativeAlertDelegate {
public:
    void nativeAlertClicked(int buttonIndex) override { clicked.push_back(buttonIndex); }
    std::vector<int> clicked;
};

class NativeAlertTest : public ::testing::Test {
protected:
    void SetUp() override { NativeAlert::setService(&service); }
    // The service is a member of the fixture, so the pointer has to go before the fixture does.
    void TearDown() override { NativeAlert::setService(nullptr); }
    RecordingService service;
};

} // namespace

TEST_F(NativeAlertTest, NullTextsAreEmptyAndANullCancelTitleMeansNoCancelButton)
{
    const struct {
        const char* title;
        const char* message;
        const char* cancel;
        const char* call;
    } cases[] = {
        {"Title", "Message", "OK", "create [Title] [Message] [OK]"},
        {nullptr, nullptr, "OK", "create [] [] [OK]"},
        {"Title", "Message", nullptr, "create [Title] [Message] none"},
        {"", "", "", "create [] [] []"},
    };
    for (const auto& c : cases) {
        service.calls.clear();
        NativeAlert::createAlert(c.title, c.message, c.cancel);
        EXPECT_EQ(service.calls, std::vector<std::string>{c.call});
    }
    service.calls.clear();
    NativeAlert::showAlert(nullptr);
    NativeAlert::cancelAlert();
    EXPECT_EQ(service.calls, (std::vector<std::string>{"show", "cancel"}));
}

TEST_F(NativeAlertTest, ADelegateGoingAwayIsForgottenByTheService)
{
    auto listener = std::make_unique<Listener>();
    NativeAlert::createAlert("T", "M", "OK");
    NativeAlert::showAlert(listener.get());
    ASSERT_EQ(service.delegate, listener.get());
    // Listener has no destructor of its own, so the call to forgetDelegate has to come from its
    // base class.
    listener.reset();
    EXPECT_EQ(service.delegate, nullptr);
}

TEST(NativeAlertWithoutService, EveryFunctionDoesNothing)
{
    // Guards the precondition: a service left installed by another test would make the calls below
    // prove nothing.
    ASSERT_EQ(NativeAlert::getService(), nullptr);
    Listener listener;
    NativeAlert::createAlert("T", "M", "OK");
    NativeAlert::showAlert(&listener);
    NativeAlert::cancelAlert();
    EXPECT_TRUE(listener.clicked.empty());
}
