#ifndef TESSERA_STARS_COMMON_SCRIPT_H
#define TESSERA_STARS_COMMON_SCRIPT_H

#include <string>
#include <vector>

/**
 * Scripted input of the program: one command per line,
 *
 *     <frame> <command> [arguments]      # a comment
 *
 * run before the update of the frame with that number. Commands: tap X Y
 * (finger down at that frame and up at the next), down X Y, move X Y, up X Y
 * (X, Y design points, y up from the bottom), background, foreground, quit,
 * screenshot FILE (the rest of the line), key back, alert BUTTON (the
 * user answers the alert on top with the button of that index, 0 the
 * cancel button when it has one), resize W H (the user resizes the window
 * to W x H pixels), layout (journals the boxes of what the scene shows),
 * await SERVICE EVENT [COUNT] (the script holds until the journal has
 * COUNT lines, 1 when not given, of that service and event, written by this
 * run: the program runs on, but the script's frames do not count until they
 * have come; after kAwaitSeconds of real time the run fails).
 * Frame numbers never decrease down the file.
 */
struct ScriptCommand {
    enum Kind {
        kTap,
        kDown,
        kMove,
        kUp,
        kBackground,
        kForeground,
        kQuit,
        kScreenshot,
        kKeyBack,
        kAlert,
        kResize,
        kLayout,
        kAwait
    };

    unsigned long frame = 0;
    int line = 0;
    Kind kind = kQuit;
    float x = 0.0f;
    float y = 0.0f;
    std::string path; // screenshot
    int button = 0;   // alert
    int width = 0;    // resize
    int height = 0;
    std::string service; // await: the journal lines waited for
    std::string event;
    unsigned long count = 0;

    /** How long an await holds at most, in real time. */
    static constexpr int kAwaitSeconds = 180;
};

/** What a script acts on. */
class ScriptTarget {
public:
    enum TouchPhase { kTouchDown, kTouchMove, kTouchUp };

    /** A touch of the script's finger at a design point (y up). */
    virtual void scriptTouch(TouchPhase phase, float x, float y) = 0;
    /** Resign active (false) or become active (true), as the platform would. */
    virtual void scriptSetActive(bool active) = 0;
    virtual void scriptQuit() = 0;
    virtual void scriptScreenshot(const std::string& path) = 0;
    virtual void scriptKeyBack() = 0;
    /** The user taps that button of the alert on top. */
    virtual void scriptAlert(int button) = 0;
    /** The user resizes the window to that many pixels. */
    virtual void scriptResize(int /*width*/, int /*height*/) {}
    /** Journals where the scene's buttons, texts and images lie. */
    virtual void scriptLayout() {}
    /** Whether what an await command waits for has come; asked on every frame until it has. */
    virtual bool scriptAwait(const ScriptCommand& /*command*/) { return true; }

protected:
    ~ScriptTarget() = default;
};

/** A parsed script and where it has got to. */
class Script {
public:
    /** Reads a script; false with "line N: ..." in `error` for the first malformed line. */
    static bool parse(const std::string& text, std::vector<ScriptCommand>& commands, std::string* error);
    /** Reads a script file; false with "FILE:N: ..." or the reason the file cannot be read. */
    bool load(const std::string& path, std::string* error);

    void setCommands(std::vector<ScriptCommand> commands);
    const std::vector<ScriptCommand>& getCommands() const { return m_commands; }

    /**
     * Runs the commands due at `frame` (with those of earlier frames not run
     * yet): first the finger lifts of the taps of the frame before, then the
     * commands in file order. Stops after a quit. False while it holds at an
     * await whose line has not come: the next call, with the same frame,
     * goes on from there.
     */
    bool runFrame(unsigned long frame, ScriptTarget& target);
    /** True when every command has run. */
    bool isFinished() const { return m_next == m_commands.size() && m_pendingLifts.empty(); }

private:
    struct Lift {
        unsigned long frame;
        float x;
        float y;
    };

    std::vector<ScriptCommand> m_commands;
    size_t m_next = 0;
    std::vector<Lift> m_pendingLifts;
};

#endif
