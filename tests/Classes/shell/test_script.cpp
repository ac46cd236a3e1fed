/*
 * Checks the frame-by-frame script from its text to its effects: the text is parsed into commands,
 * and runFrame hands those that are due to a target. The target here writes each request down as a
 * word, so a run over several frames compares as one string. The frame number passed to runFrame
 * drives everything, without a window or a clock. A false answer to an await holds the frame, and
 * the caller then calls runFrame again with the same number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "shell/Script.h"

namespace {

/** Writes what the script asks for as one short word per request. */
class RecordingTarget : public ScriptTarget {
public:
    void scriptTouch(TouchPhase phase, float x, float y) override
    {
        // Indexed by the phase itself, so the order of the names must follow the values of
        // TouchPhase: down, move, up.
        static const char* const kNames[] = {"down", "move", "up"};
        add(std::string(kNames[phase]) + "(" + number(x) + "," + number(y) + ")");
    }
    void scriptSetActive(bool active) override { add(active ? "foreground" : "background"); }
    void scriptQuit() override { add("quit"); }
    void scriptScreenshot(const std::string& path) override { add("screenshot[" + path + "]"); }
    void scriptKeyBack() override { add("back"); }
    void scriptAlert(int button) override { add("alert" + std::to_string(button)); }
    void scriptLayout() override { add("layout"); }
    bool scriptAwait(const ScriptCommand& command) override
    {
        // Written down before the answer is given, so an await that is asked twice leaves two
        // words; the test of held frames counts on that.
        add("await(" + command.service + "," + command.event + "," + std::to_string(command.count) + ")");
        return awaited;
    }

    std::string trace;
    // The answer to awaits; a test sets it to false to hold the script.
    bool awaited = true;

private:
    static std::string number(float value)
    {
        char text[32];
        // %g drops trailing zeros, so 160 reads "160" and -5.5 reads "-5.5" in the expected
        // traces.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    void add(const std::string& word) { trace += (trace.empty() ? "" : " ") + word; }
};

// Runs frames 0 to frames - 1 and closes the words of each frame that asked for something with "
// |" and its number. A frame without requests leaves no mark, which is how frame 2 is missing from
// the trace expected below.
std::string runFrames(Script& script, unsigned long frames)
{
    RecordingTarget target;
    for (unsigned long frame = 0; frame < frames; ++frame) {
        // The trace only grows during a frame, so comparing its length is enough to tell whether
        // anything was asked.
        const size_t before = target.trace.size();
        script.runFrame(frame, target);
        if (target.trace.size() != before)
            target.trace += " |" + std::to_string(frame);
    }
    return target.trace;
}

} // namespace

TEST(Script, EveryCommandReadsAndRunsAtItsFrame)
{
    // Besides the commands, the text tries what surrounds them: a comment line, an empty line, a
    // comment after a command, a CRLF ending, a leading tab, repeated spaces and a file name with
    // a space inside it.
    const std::string text = "# taps and the rest\n"
                             "\n"
                             "0 tap 160 240\n"
                             "1 down -5.5 1e2   # a comment after a command\r\n"
                             "1 move 7 8\n"
                             "\t3   up 9 10\n"
                             "3 background\n"
                             "4 foreground\n"
                             "4 key back\n"
                             "4 alert 1\n"
                             "5 screenshot  shots/frame five.png  \n"
                             "6 layout\n"
                             "7 quit\n"
                             "7 tap 1 1\n";
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(Script::parse(text, commands, &error)) << error;
    ASSERT_EQ(commands.size(), 12u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[1].kind, ScriptCommand::kDown);
    EXPECT_FLOAT_EQ(commands[1].x, -5.5f);
    EXPECT_FLOAT_EQ(commands[1].y, 100.0f);
    EXPECT_EQ(commands[7].button, 1);
    // The space inside the path stays, while those before and after it are dropped.
    EXPECT_EQ(commands[8].path, "shots/frame five.png");

    Script script;
    script.setCommands(commands);
    // A tap's finger comes up at the next frame, before that frame's commands;
    // a quit ends its frame's commands.
    EXPECT_EQ(runFrames(script, 8),
              "down(160,240) |0 up(160,240) down(-5.5,100) move(7,8) |1 up(9,10) background |3 "
              "foreground back alert1 |4 screenshot[shots/frame five.png] |5 layout |6 quit |7");
    // The tap written after quit at frame 7 has not run, so a command is still left.
    EXPECT_FALSE(script.isFinished());
}

TEST(Script, CommandsOfFramesAlreadyPassedRunAtTheNextCall)
{
    std::vector<ScriptCommand> commands;
    ASSERT_TRUE(Script::parse("2 tap 1 2\n5 quit\n", commands, nullptr));
    Script script;
    script.setCommands(commands);
    RecordingTarget target;
    // The tap of frame 2 is late and runs now; its finger stays down until the next call, whatever
    // that call's frame number.
    script.runFrame(4, target); // frames 0 to 3 never ran
    script.runFrame(9, target);
    EXPECT_EQ(target.trace, "down(1,2) up(1,2) quit");
    // Unlike in the test above, quit is the last command here, so nothing is left.
    EXPECT_TRUE(script.isFinished());
}

TEST(Script, AnAwaitHoldsItsFrameUntilWhatItWaitsForHasCome)
{
    std::vector<ScriptCommand> commands;
    std::string error;
    // An await without a number waits for the first such line: it reaches the target with a count
    // of 1, the other one with 3.
    ASSERT_TRUE(Script::parse("0 tap 1 2\n1 layout\n1 await game daily_date\n1 await http response 3\n1 quit\n",
                              commands, &error))
        << error;
    Script script;
    script.setCommands(commands);
    RecordingTarget target;
    target.awaited = false;
    // Frame 0 holds no await, so it completes although the target refuses them.
    EXPECT_TRUE(script.runFrame(0, target));
    // Held: the commands before the await have run, those after wait.
    EXPECT_FALSE(script.runFrame(1, target));
    // Asking again for the held frame repeats only the await: the finger's up and the layout
    // appear once in the trace.
    EXPECT_FALSE(script.runFrame(1, target));
    EXPECT_EQ(target.trace, "down(1,2) up(1,2) layout await(game,daily_date,1) await(game,daily_date,1)");
    target.trace.clear();
    target.awaited = true;
    // Once answered, the same call goes on through the second await to quit.
    EXPECT_TRUE(script.runFrame(1, target));
    EXPECT_EQ(target.trace, "await(game,daily_date,1) await(http,response,3) quit");
}

TEST(Script, MalformedLinesAreNamedByTheirNumber)
{
    using namespace std::string_literals;
    // The text is a std::string because one case holds a NUL byte, at which a plain C string would
    // end. Several cases sit just past a limit: frame 4294967296 is one more than 32 bits hold,
    // 1e999 is too large for a float, and button 1001 and height 16385 are refused too.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"tap 1 2\n", "line 1: the frame must be a whole number"},
        {"1\n", "line 1: a command must follow the frame"},
        {"-1 quit\n", "line 1: the frame must be a whole number"},
        {"4294967296 quit\n", "line 1: the frame must be a whole number"},
        {"1.5 quit\n", "line 1: the frame must be a whole number"},
        {"# fine\n2 jump\n", "line 2: unknown command \"jump\""},
        {"1 TAP 1 2\n", "line 1: unknown command \"TAP\""},
        {"1 tap 1\n", "line 1: tap needs two numbers"},
        {"1 tap 1 2 3\n", "line 1: tap needs two numbers"},
        {"1 move x 2\n", "line 1: move needs two numbers, X and Y, not \"x 2\""},
        {"1 down 1 nan\n", "line 1: down needs two numbers"},
        {"1 down inf 1\n", "line 1: down needs two numbers"},
        {"1 up 1e999 1\n", "line 1: up needs two numbers"},
        {"1 up 12abc 1\n", "line 1: up needs two numbers"},
        {"1 quit now\n", "line 1: quit takes no arguments"},
        {"1 background 2\n", "line 1: background takes no arguments"},
        {"1 screenshot\n", "line 1: screenshot needs a file"},
        {"1 screenshot # no file\n", "line 1: screenshot needs a file"},
        {"1 key menu\n", "line 1: key needs the key's name: back"},
        {"1 key\n", "line 1: key needs the key's name: back"},
        {"1 alert\n", "line 1: alert needs the button's index"},
        {"1 alert -1\n", "line 1: alert needs the button's index"},
        {"1 alert 1001\n", "line 1: alert needs the button's index"},
        {"1 alert 0 1\n", "line 1: alert needs the button's index"},
        {"1 resize 600\n", "line 1: resize needs the window's width and height"},
        {"1 resize 0 720\n", "line 1: resize needs the window's width and height"},
        {"1 resize 600 16385\n", "line 1: resize needs the window's width and height"},
        {"1 await game\n", "line 1: await needs a journal line's service and event"},
        {"1 await game daily_date 0\n", "line 1: await needs a journal line's service and event"},
        {"1 await game daily_date 2x\n", "line 1: await needs a journal line's service and event"},
        {"1 await game daily_date 1 2\n", "line 1: await needs a journal line's service and event"},
        {"5 quit\n\n3 quit\n", "line 3: frame 3 comes after frame 5"},
        {"1 quit\n2 ta\0p 1 2\n"s, "line 2: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(Script::parse(c.text, commands, &error)) << c.text;
        // rfind from position 0 finds the text only at the very start, so this asks whether the
        // error begins with the expected words; a message may go on after them.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(Script, FilesNameTheirLineInErrors)
{
    TempFolder folder;
    Script script;
    std::string error;
    EXPECT_FALSE(script.load(folder / "missing.txt", &error));
    EXPECT_NE(error.find("cannot read the script"), std::string::npos) << error;

    folder.write("bad.txt", "1 tap 1 1\n2 fly\n");
    EXPECT_FALSE(script.load(folder / "bad.txt", &error));
    EXPECT_EQ(error, folder / "bad.txt" + ":2: unknown command \"fly\"");

    folder.write("good.txt", "1 quit\n");
    EXPECT_TRUE(script.load(folder / "good.txt", &error)) << error;
    // The same Script loads a good file after two failures and then holds that file's single
    // command.
    EXPECT_EQ(script.getCommands().size(), 1u);
}
