/*
 * Drives the shared IME dispatcher with recording delegates and compares their log, call by call,
 * with the expected order. Each test keeps a local log, declared before the delegates that point
 * into it so that it outlives them. The dispatcher itself is one object shared by the tests, and a
 * delegate enters it by being constructed and leaves it by being destroyed. The last test forks a
 * child whose exit runs a static probe after the dispatcher's teardown.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "input/IMEDispatcher.h"
#include "input/TSIMEDelegate.h"

using namespace tessera;

namespace {

/** A delegate that writes every call into a shared log and answers as told. */
class Recorder : public TSIMEDelegate {
public:
    Recorder(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}

    bool canAttachWithIME() override { return note("canAttach", allowAttach); }
    void didAttachWithIME() override { note("didAttach", true); }
    bool canDetachWithIME() override { return note("canDetach", allowDetach); }
    void didDetachWithIME() override { note("didDetach", true); }
    void insertText(const char* text, int length) override
    {
        // The copy goes by the byte count, not by a NUL: 3 bytes of "h\xC3\xA9llo" are logged as
        // "insert h\xC3\xA9".
        note(("insert " + std::string(text, static_cast<size_t>(length))).c_str(), true);
    }
    void deleteBackward() override { note("delete", true); }
    void keyboardWillShow(TSIMEKeyboardNotificationInfo&) override { note("willShow", true); }
    void keyboardDidShow(TSIMEKeyboardNotificationInfo&) override { note("didShow", true); }
    void keyboardWillHide(TSIMEKeyboardNotificationInfo&) override { note("willHide", true); }
    void keyboardDidHide(TSIMEKeyboardNotificationInfo& info) override
    {
        note("didHide", true);
        if (onDidHide)
            onDidHide(info);
    }

    bool allowAttach = true;
    bool allowDetach = true;
    // Runs after the call is logged, so the entry of a delegate that destroys another here still
    // comes first.
    std::function<void(TSIMEKeyboardNotificationInfo&)> onDidHide;

private:
    // Logs before it answers, so a refusal leaves an entry just as a consent does.
    bool note(const char* what, bool answer)
    {
        m_log->push_back(m_name + " " + what);
        return answer;
    }

    std::string m_name;
    std::vector<std::string>* m_log;
};

using Log = std::vector<std::string>;

// Run at exit after the dispatcher has been torn down (made before its first use).
bool s_probeArmed = false;
struct ExitProbe {
    ~ExitProbe()
    {
        // Armed in the forked child alone; the test process passes through here at its own exit
        // without effect.
        if (!s_probeArmed)
            return;
        Log log;
        auto* late = new Recorder("late", &log);
        const bool attached = late->attachWithIME();
        IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
        dispatcher->dispatchInsertText("x", 1);
        dispatcher->dispatchDeleteBackward();
        TSIMEKeyboardNotificationInfo info;
        dispatcher->dispatchKeyboardWillShow(info);
        // An empty log covers the attach question, the text, the delete and the keyboard notice
        // together, since each would have left an entry.
        const bool ignored = !attached && log.empty() && !dispatcher->isRegistered(late);
        delete late;
        // Replaces the status given to std::exit and skips the remaining exit work. 42 can't be
        // mistaken for a plain exit (0) or a failed probe (1).
        _exit(ignored ? 42 : 1);
    }
} s_exitProbe;

} // namespace

TEST(IMEDispatcher, AttachingAsksTheAttachedDelegateFirst)
{
    Log log;
    Recorder a("a", &log);
    Recorder b("b", &log);
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();

    b.allowAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ((Log{"b canAttach"}), log);
    log.clear();
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ((Log{"a canAttach", "a didAttach"}), log);
    EXPECT_TRUE(dispatcher->isAttached(&a));

    // The attached one refuses to leave: the new one is not even asked.
    log.clear();
    a.allowDetach = false;
    b.allowAttach = true;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ((Log{"a canDetach"}), log);
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_TRUE(dispatcher->isAttached(&a));

    log.clear();
    a.allowDetach = true;
    EXPECT_TRUE(b.attachWithIME());
    // Both questions come before either notice, so nobody has been told of a change while it can
    // still be refused.
    EXPECT_EQ((Log{"a canDetach", "b canAttach", "a didDetach", "b didAttach"}), log);
    // Attaching the attached one again detaches and attaches it.
    log.clear();
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ((Log{"b canDetach", "b canAttach", "b didDetach", "b didAttach"}), log);

    log.clear();
    EXPECT_FALSE(a.detachWithIME()); // not attached: not asked
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_EQ((Log{"b canDetach", "b didDetach"}), log);
    EXPECT_FALSE(dispatcher->isAttached(&b));
}

TEST(IMEDispatcher, TextGoesToTheAttachedDelegateOnly)
{
    Log log;
    Recorder a("a", &log);
    Recorder b("b", &log);
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    dispatcher->dispatchInsertText("lost", 4); // none attached
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    // Of the four calls, the empty text and the null one leave no entry.
    dispatcher->dispatchInsertText("h\xC3\xA9llo", 3);
    dispatcher->dispatchInsertText("ignored", 0);
    dispatcher->dispatchInsertText(nullptr, 3);
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ((Log{"a insert h\xC3\xA9", "a delete"}), log);
}

TEST(IMEDispatcher, ADestroyedDelegateIsForgotten)
{
    Log log;
    auto* gone = new Recorder("gone", &log);
    ASSERT_TRUE(gone->attachWithIME());
    // Destroyed while still attached, without a detach, so the dispatcher must drop it both from
    // its list and as the target of text.
    delete gone;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    // The pointer dangles by now; it serves as an address to look up, nothing more.
    EXPECT_FALSE(dispatcher->isRegistered(gone));
    log.clear();
    dispatcher->dispatchInsertText("dropped", 7);
    dispatcher->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty());
}

TEST(IMEDispatcher, KeyboardNotificationsReachEveryDelegateNewestFirst)
{
    Log log;
    Recorder older("older", &log);
    Recorder newer("newer", &log);
    // Only the older one attaches, yet both are told below: keyboard notices don't depend on
    // attachment.
    ASSERT_TRUE(older.attachWithIME());
    log.clear();
    TSIMEKeyboardNotificationInfo info;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    dispatcher->dispatchKeyboardWillShow(info);
    dispatcher->dispatchKeyboardDidShow(info);
    EXPECT_EQ((Log{"newer willShow", "older willShow", "newer didShow", "older didShow"}), log);

    // A delegate may destroy another while it is told: that one hears nothing more.
    auto* victim = new Recorder("victim", &log);
    // Made after the victim, so it is told first and removes the very next delegate in line.
    Recorder killer("killer", &log);
    killer.onDidHide = [&](TSIMEKeyboardNotificationInfo&) {
        delete victim;
        victim = nullptr;
    };
    log.clear();
    dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ((Log{"killer didHide", "newer didHide", "older didHide"}), log);
    older.detachWithIME();
}

TEST(IMEDispatcher, AfterTheExitTeardownEverythingIsIgnored)
{
    // A child process exits; the probe, destroyed after the dispatcher's
    // teardown, uses the dispatcher and reports through its exit status.
    IMEDispatcher::sharedDispatcher();
    // The dispatcher exists before the fork, so the child inherits it with its teardown still to
    // come at exit.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        s_probeArmed = true;
        // It has to be std::exit, which runs static destructors and so reaches the probe.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child that crashed in the probe was ended by a signal and stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(42, WEXITSTATUS(status));
}
