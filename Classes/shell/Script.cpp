/*
 * Turns script text into a list of commands and plays them to a ScriptTarget, frame by frame.
 * Parsing cuts off comments, splits a line into words and looks the command up in a table that
 * says which form of arguments it takes; the first bad line ends the parse. Playing moves an index
 * through the finished list and keeps a second list of the finger lifts that taps still owe. Both
 * carry over from one runFrame call to the next, so frames are meant to be passed in rising order,
 * and repeated while an await holds.
 */
#include "shell/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/textNumbers.h"

namespace {

// Ties a command's word to its kind and to the form of its arguments, so that commands of one
// form, such as tap and move, share one branch of parseLine.
struct CommandName {
    const char* name;
    ScriptCommand::Kind kind;
    enum Arguments { kNone, kPoint, kPath, kKey, kButton, kSize, kLine } arguments;
};

// A new command needs a row here and a case in runFrame; a new form of arguments also needs a case
// in parseLine.
const CommandName kCommands[] = {
    {"tap", ScriptCommand::kTap, CommandName::kPoint},
    {"down", ScriptCommand::kDown, CommandName::kPoint},
    {"move", ScriptCommand::kMove, CommandName::kPoint},
    {"up", ScriptCommand::kUp, CommandName::kPoint},
    {"background", ScriptCommand::kBackground, CommandName::kNone},
    {"foreground", ScriptCommand::kForeground, CommandName::kNone},
    {"quit", ScriptCommand::kQuit, CommandName::kNone},
    {"screenshot", ScriptCommand::kScreenshot, CommandName::kPath},
    {"key", ScriptCommand::kKeyBack, CommandName::kKey},
    {"alert", ScriptCommand::kAlert, CommandName::kButton},
    {"resize", ScriptCommand::kResize, CommandName::kSize},
    {"layout", ScriptCommand::kLayout, CommandName::kNone},
    {"await", ScriptCommand::kAwait, CommandName::kLine},
};

// The carriage return counts as blank, so scripts with CRLF line ends parse the same; the newline
// is not listed because parse has already split the text at it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

/** The words of a text separated by blanks, with where each one starts. */
std::vector<std::pair<size_t, std::string>> words(const std::string& text)
{
    // For "5 tap" this gives (0, "5") and (2, "tap"); parseLine needs the offsets to take a file
    // name with its inner blanks.
    std::vector<std::pair<size_t, std::string>> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        // Blanks at the end of the text leave i equal to start, and no empty word may be added for
        // them.
        if (i > start)
            out.emplace_back(start, text.substr(start, i - start));
    }
    return out;
}

bool parseFrame(const std::string& text, unsigned long& frame)
{
    unsigned long long value = 0;
    // The limit is the largest 32-bit value, so the cast below loses nothing even where unsigned
    // long has 32 bits.
    if (!parseWholeNumber(text, 4294967295ULL, value))
        return false;
    frame = static_cast<unsigned long>(value);
    return true;
}

bool parseCoordinate(const std::string& text, float& out)
{
    double value = 0.0;
    // The size is checked on the double, before narrowing, and the limit holds for both signs.
    if (!parseFiniteNumber(text, value) || std::fabs(value) > 1.0e6)
        return false;
    out = static_cast<float>(value);
    return true;
}

/** Reads one line that is not blank; returns "" or what is wrong. */
std::string parseLine(const std::string& text, ScriptCommand& command)
{
    // There is at least one word, since parse skips lines without any; parts[0] relies on that.
    const auto parts = words(text);
    if (!parseFrame(parts[0].second, command.frame))
        return "the frame must be a whole number from 0 to 4294967295, not \"" + parts[0].second + "\"";
    if (parts.size() < 2)
        return "a command must follow the frame";
    const std::string& name = parts[1].second;
    const CommandName* found = nullptr;
    for (const CommandName& candidate : kCommands)
        if (name == candidate.name)
            found = &candidate;
    if (!found)
        return "unknown command \"" + name + "\"";
    command.kind = found->kind;

    // The word counts below include the frame and the command's name: a point command has 4 words,
    // "10 tap 160 240".
    switch (found->arguments) {
    case CommandName::kNone:
        if (parts.size() != 2)
            return name + " takes no arguments";
        break;
    case CommandName::kPoint:
        if (parts.size() != 4)
            return name + " needs two numbers, X and Y";
        if (!parseCoordinate(parts[2].second, command.x) || !parseCoordinate(parts[3].second, command.y))
            return name + " needs two numbers, X and Y, not \"" + parts[2].second + " " + parts[3].second + "\"";
        break;
    case CommandName::kPath: {
        if (parts.size() < 3)
            return name + " needs a file";
        // The rest of the line: a file name may hold blanks.
        size_t end = text.size();
        // Only blanks at the end are dropped: "10 screenshot my shot.png" followed by blanks gives
        // "my shot.png", taken from offset 14.
        while (end > parts[2].first && isBlank(text[end - 1]))
            --end;
        command.path = text.substr(parts[2].first, end - parts[2].first);
        break;
    }
    case CommandName::kKey:
        if (parts.size() != 3 || parts[2].second != "back")
            return "key needs the key's name: back";
        break;
    case CommandName::kButton: {
        unsigned long long button = 0;
        if (parts.size() != 3 || !parseWholeNumber(parts[2].second, 1000, button))
            return "alert needs the button's index, a whole number from 0 to 1000";
        command.button = static_cast<int>(button);
        break;
    }
    case CommandName::kSize: {
        unsigned long long width = 0;
        unsigned long long height = 0;
        // Zero lies within parseWholeNumber's upper limit, so it is ruled out separately.
        if (parts.size() != 4 || !parseWholeNumber(parts[2].second, 16384, width) ||
            !parseWholeNumber(parts[3].second, 16384, height) || width == 0 || height == 0)
            return "resize needs the window's width and height, whole pixels from 1 to 16384";
        command.width = static_cast<int>(width);
        command.height = static_cast<int>(height);
        break;
    }
    case CommandName::kLine: {
        // Stays 1 when the line has only four words, as in "5 await http response"; a fifth word
        // replaces it.
        unsigned long long count = 1;
        if (parts.size() < 4 || parts.size() > 5 ||
            (parts.size() == 5 && (!parseWholeNumber(parts[4].second, 1000000, count) || count == 0)))
            return "await needs a journal line's service and event, and may then give how many such lines, "
                   "a whole number from 1 to 1000000";
        command.service = parts[2].second;
        command.event = parts[3].second;
        command.count = static_cast<unsigned long>(count);
        break;
    }
    }
    return "";
}

} // namespace

bool Script::parse(const std::string& text, std::vector<ScriptCommand>& commands, std::string* error)
{
    // On failure the list keeps the commands read before the bad line.
    commands.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches the line in the file.
        ++number;
        const std::string fail = "line " + std::to_string(number) + ": ";
        if (line.find('\0') != std::string::npos) {
            if (error)
                *error = fail + "holds a NUL byte";
            return false;
        }
        // A '#' starts a comment even inside a word, so a screenshot's file name cannot hold one.
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.resize(comment);
        if (words(line).empty())
            continue;
        ScriptCommand command;
        command.line = number;
        const std::string problem = parseLine(line, command);
        if (!problem.empty()) {
            if (error)
                *error = fail + problem;
            return false;
        }
        // Equal frames are allowed and keep file order. runFrame depends on this order, as it
        // stops at the first command that is not yet due.
        if (!commands.empty() && command.frame < commands.back().frame) {
            if (error)
                *error = fail + "frame " + std::to_string(command.frame) + " comes after frame " +
                         std::to_string(commands.back().frame) + " (frames must not decrease)";
            return false;
        }
        commands.push_back(std::move(command));
    }
    return true;
}

bool Script::load(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read the script " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing into a local list leaves the current script and its position untouched when the file
    // is malformed.
    std::vector<ScriptCommand> commands;
    std::string problem;
    if (!parse(text.str(), commands, &problem)) {
        // Drops the five characters of "line ", with which parse starts each of its messages; the
        // two must change together.
        if (error)
            *error = path + ":" + problem.substr(5); // "line N: ..." -> "FILE:N: ..."
        return false;
    }
    setCommands(std::move(commands));
    return true;
}

void Script::setCommands(std::vector<ScriptCommand> commands)
{
    // m_next is an index into this list and the lifts belong to its taps, so all three are reset
    // together.
    m_commands = std::move(commands);
    m_next = 0;
    m_pendingLifts.clear();
}

bool Script::runFrame(unsigned long frame, ScriptTarget& target)
{
    // The fingers of the taps of earlier frames come up first.
    size_t kept = 0;
    // Lifts not yet due are moved to the front in place; kept never passes the element being read,
    // so none is overwritten before its turn.
    for (const Lift& lift : m_pendingLifts) {
        if (lift.frame <= frame)
            target.scriptTouch(ScriptTarget::kTouchUp, lift.x, lift.y);
        else
            m_pendingLifts[kept++] = lift;
    }
    m_pendingLifts.resize(kept);

    while (m_next < m_commands.size() && m_commands[m_next].frame <= frame) {
        // Returning before m_next moves on makes the next call ask about the same await again,
        // while the commands before it are not repeated. A tap run just before it keeps its finger
        // down for as long as the frame number stands still.
        if (m_commands[m_next].kind == ScriptCommand::kAwait && !target.scriptAwait(m_commands[m_next]))
            return false;
        // The reference points into m_commands, so the target must not replace the script's
        // commands from within a callback.
        const ScriptCommand& command = m_commands[m_next++];
        switch (command.kind) {
        case ScriptCommand::kTap:
            target.scriptTouch(ScriptTarget::kTouchDown, command.x, command.y);
            // The lift counts from the frame being run, not the one in the script: a tap written
            // for frame 10 but run at 15 lifts at 16, so the press lasts into a later frame.
            m_pendingLifts.push_back(Lift{frame + 1, command.x, command.y});
            break;
        case ScriptCommand::kDown:
            target.scriptTouch(ScriptTarget::kTouchDown, command.x, command.y);
            break;
        case ScriptCommand::kMove:
            target.scriptTouch(ScriptTarget::kTouchMove, command.x, command.y);
            break;
        case ScriptCommand::kUp:
            target.scriptTouch(ScriptTarget::kTouchUp, command.x, command.y);
            break;
        case ScriptCommand::kBackground:
            target.scriptSetActive(false);
            break;
        case ScriptCommand::kForeground:
            target.scriptSetActive(true);
            break;
        case ScriptCommand::kQuit:
            target.scriptQuit();
            // Commands after the quit stay unrun and lifts stay pending, so isFinished can still
            // be false here.
            return true;
        case ScriptCommand::kScreenshot:
            target.scriptScreenshot(command.path);
            break;
        case ScriptCommand::kKeyBack:
            target.scriptKeyBack();
            break;
        case ScriptCommand::kAlert:
            target.scriptAlert(command.button);
            break;
        case ScriptCommand::kResize:
            target.scriptResize(command.width, command.height);
            break;
        case ScriptCommand::kLayout:
            target.scriptLayout();
            break;
        // The target has already answered this await before the switch, so nothing is left to do.
        case ScriptCommand::kAwait:
            break;
        }
    }
    return true;
}
