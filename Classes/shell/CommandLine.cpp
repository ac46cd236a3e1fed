/*
 * Turns environment variables and command line arguments into the fields of ShellOptions, and
 * prints the help from the same option table. addOptions fills an OptionParser with names, help
 * and setters; parse then finds each option and calls its setter, which checks the value and
 * stores it. A setter reports through its returned text, where "" means accepted, and apply puts
 * the option's name in front of a problem. The small checkers at the top decide what a value may
 * look like. The setters keep pointers and references into the ShellOptions object, so it must
 * outlive every parse.
 */
#include "shell/CommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/textNumbers.h"
#include "platform/linux/TSApplication.h"

namespace {

// The upper limit for either side of --size; it also keeps the later casts to int from losing
// anything.
constexpr int kMaxScreenPoints = 8192;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

/** A finite number greater than `low` and at most `high`. */
bool parsePositive(const std::string& text, double low, double high, double& out)
{
    double value = 0.0;
    // Written as !(value > low) because the lower bound is excluded while the upper one is
    // allowed: with bounds 0 and 8, 0 is refused and 8 passes. On failure `out` keeps its former
    // value, so a default survives a bad option.
    if (!parseFiniteNumber(text, value) || !(value > low) || value > high)
        return false;
    out = value;
    return true;
}

/** A setter for a text option that must not be empty. */
OptionParser::ValueSetter textSetter(std::string& target, const char* needs)
{
    // The setter holds a reference to the target and the bare pointer to the message, so both must
    // live as long as the parser uses it; the callers pass string literals for the message.
    return [&target, needs](const std::string& value) -> std::string {
        if (value.empty())
            return needs;
        target = value;
        return "";
    };
}

/** A setter for a whole number from 0 to `max`, handed to `store`. */
OptionParser::ValueSetter wholeSetter(unsigned long long max, const char* expected,
                                      std::function<void(unsigned long long)> store)
{
    // `store` runs only after the number has passed, so a refused value leaves the options as they
    // were. The setter takes its own copy of `store`, which may therefore be a temporary lambda.
    return [max, expected, store](const std::string& value) -> std::string {
        unsigned long long number = 0;
        if (!parseWholeNumber(value, max, number))
            return std::string(expected) + ", not " + quoted(value);
        store(number);
        return "";
    };
}

/** "fr", "fr-CA", "pt_BR", "zh-Hant": a language code of 2 or 3 letters, then subtags. */
bool isLocaleText(const std::string& text)
{
    size_t letters = 0;
    while (letters < text.size() && std::isalpha(static_cast<unsigned char>(text[letters])))
        ++letters;
    // Only the leading run of letters is counted here: "pt-BR" has 2 and goes on to the subtags,
    // "e" has 1 and "english" has 7, so both are refused.
    if (letters < 2 || letters > 3)
        return false;
    // Remembers that the last character was a separator, so that no subtag is empty. "pt--BR"
    // fails at the second dash, and "pt-" fails at the end because the flag is still set.
    bool afterSeparator = false;
    for (size_t i = letters; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' || c == '_') {
            if (afterSeparator)
                return false;
            afterSeparator = true;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            afterSeparator = false;
        } else {
            return false;
        }
    }
    return !afterSeparator;
}

/** The languages the engine tells apart, by their codes. */
const char* const kLanguageCodes = "en, zh, ja, fr, de, es, it, nl, pt, ru, ko, hu, ar";

/** A language the engine tells apart: any but English is known by not falling back to English. */
bool isKnownLanguage(const std::string& locale)
{
    // languageFromLocale answers English for a code it does not know, so an English answer counts
    // only when the code itself is "en". The min turns "no separator found" into the full length,
    // which makes plain "en" work as well as "en-GB".
    return tessera::TSApplication::languageFromLocale(locale.c_str()) != tessera::kLanguageEnglish ||
           locale.substr(0, std::min(locale.find_first_of("-_"), locale.size())) == "en";
}

/** "7", "7.0", "7.0.4". */
bool isVersionText(const std::string& text)
{
    if (text.empty() || text.size() > 32 || text.front() == '.' || text.back() == '.')
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            // Reading one character ahead stays inside the text, because a dot at the very end was
            // refused above.
            if (text[i + 1] == '.')
                return false;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

/** A URL scheme: a letter, then letters, digits, '+', '-' and '.'. */
bool isSchemeText(const std::string& text)
{
    if (text.empty() || text.size() > 64 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

/** "http://host[:port][/path]" or the same with https: a host, no white space, no query. */
bool isServerAddress(const std::string& text)
{
    size_t host = 0;
    if (text.compare(0, 7, "http://") == 0)
        host = 7;
    else if (text.compare(0, 8, "https://") == 0)
        host = 8;
    else
        return false;
    if (text.size() > 2048 || host == text.size() || text[host] == '/' || text[host] == ':')
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == 0x7f)
            return false;
    return true;
}

bool parseFlagValue(const std::string& text, bool& on)
{
    // Within parse this sees only flags set through the environment, since a flag on the command
    // line takes no value. The words are matched in small letters only, and an empty variable
    // means off.
    if (text == "1" || text == "true" || text == "yes") {
        on = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text.empty()) {
        on = false;
        return true;
    }
    return false;
}

// The column where help texts start. helpText pads the option names to it and wrapped counts from
// it, so the two must share this value.
constexpr size_t kHelpIndent = 24;
constexpr size_t kHelpWidth = 79;

/** The help of an option in lines of at most kHelpWidth columns after the indent. */
std::string wrapped(const std::string& help)
{
    std::string out;
    // A column equal to the indent means that the line is still empty. The first line gets no
    // indent here because helpText has already written up to that column.
    size_t column = kHelpIndent;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find(' ', start);
        if (end == std::string::npos)
            end = help.size();
        const std::string word = help.substr(start, end - start);
        // The 1 is the blank before the word. At column 70 a word of 8 letters ends at 79 and
        // fits, while one of 9 would reach 80 and moves to the next line. A word too long for any
        // line is put on a line of its own, not cut.
        if (column > kHelpIndent && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(kHelpIndent, ' ');
            column = kHelpIndent;
        } else if (column > kHelpIndent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Steps over the blank; after the last word start becomes help.size() + 1, which ends the
        // loop.
        start = end + 1;
    }
    return out;
}

constexpr size_t kMaxBoardFileBytes = 64 * 1024;
constexpr int kBoardSide = 10;

bool isBoardSpace(char c)
{
    // '\r' counts as blank, so a file with CRLF line ends reads like one with plain ones. '\n' is
    // missing because readBoard has already split the text at it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

/** A byte as a reader sees it: 'x', or its value when it does not print. */
std::string describeByte(char c)
{
    // The cast matters because char may be signed: a byte such as 0xc3 would otherwise be negative
    // and index kHex out of its range. That byte is shown as "byte 0xc3", while a blank, 0x20,
    // also falls outside the printable range used here.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7f)
        return std::string("'") + c + "'";
    static const char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xf];
}

/** The whole of a file of at most kMaxBoardFileBytes; "" or what went wrong. */
std::string readSmallFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::strerror(errno);
    // One byte more than the limit is asked for, so a read that fills the buffer proves that the
    // file is too large without asking for its size.
    text.assign(kMaxBoardFileBytes + 1, '\0');
    const size_t read = std::fread(&text[0], 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may overwrite it. On Linux a folder can be opened for
    // reading and fails only at the read, so this error is an ordinary case.
    const int readError = errno;
    std::fclose(file);
    if (failed)
        return std::strerror(readError);
    if (read > kMaxBoardFileBytes)
        return "larger than " + std::to_string(kMaxBoardFileBytes / 1024) + " KiB";
    // Drops the zero bytes that filled the buffer beyond what was read.
    text.resize(read);
    return "";
}

} // namespace

// ---------------------------------------------------------------------------
// OptionParser

void OptionParser::addValue(const char* name, const char* valueName, const char* help, Section section,
                            ValueSetter setter)
{
    // An option holds either a value setter or a flag setter, the other being null. apply and
    // parse tell the two kinds apart by testing setFlag, so an entry must have exactly one of
    // them.
    m_options.push_back(Option{name, valueName, help, section, std::move(setter), nullptr});
}

void OptionParser::addFlag(const char* name, const char* help, Section section, FlagSetter setter)
{
    m_options.push_back(Option{name, "", help, section, nullptr, std::move(setter)});
}

// Drops the leading dashes, turns the others into underscores and raises the letters: "--ca-file"
// becomes "TESSERA_CA_FILE".
std::string OptionParser::environmentName(const std::string& option)
{
    std::string name = "TESSERA_";
    for (size_t i = option.compare(0, 2, "--") == 0 ? 2 : 0; i < option.size(); ++i)
        name += option[i] == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(option[i])));
    return name;
}

// Names must match in full; abbreviations are not found. The returned pointer leads into m_options
// and holds only while no option is added. If a name were registered twice, the first entry would
// answer.
const OptionParser::Option* OptionParser::find(const std::string& name) const
{
    for (const Option& option : m_options)
        if (option.name == name)
            return &option;
    return nullptr;
}

// Checks and stores one value, whatever its source. The message begins with the name the user
// actually wrote, the variable's or the option's, so that it points to the right place.
std::string OptionParser::apply(const Option& option, const std::string& value, bool fromEnvironment) const
{
    const std::string where = fromEnvironment ? environmentName(option.name) : option.name;
    if (option.setFlag) {
        bool on = false;
        if (!parseFlagValue(value, on))
            return where + ": expected 1 or 0, not " + quoted(value);
        option.setFlag(on);
        return "";
    }
    const std::string problem = option.setValue(value);
    return problem.empty() ? problem : where + ": " + problem;
}

// Applies the environment first and the arguments second, so that an argument overwrites a
// variable; of a repeated argument the last one counts. Setters run as the options are met, so
// after kHelp or kError some options may already have changed. A malformed variable is reported
// before the arguments are looked at, even when --help is among them. `error` may be null, and so
// may `environment`, which then skips the variables.
OptionParser::Result OptionParser::parse(int argc, const char* const* argv,
                                         const std::function<const char*(const char*)>& environment,
                                         std::string* error) const
{
    std::string problem;
    if (environment) {
        for (const Option& option : m_options) {
            const char* value = environment(environmentName(option.name).c_str());
            // Null means that the variable is not set. An empty variable is still applied, and the
            // setter decides: it turns a flag off, but is refused where a text is needed.
            if (value && !(problem = apply(option, value, true)).empty()) {
                if (error)
                    *error = problem;
                return kError;
            }
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return kHelp;
        // Only the first '=' splits, so "--script=a=b.txt" gives the value "a=b.txt". Without one,
        // equals is npos and substr returns the whole argument as the name.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Option* option = argument.compare(0, 2, "--") == 0 ? find(name) : nullptr;
        if (!option) {
            if (error)
                *error = argument.compare(0, 1, "-") == 0 ? "unknown option " + quoted(name)
                                                          : "unexpected argument " + quoted(argument);
            return kError;
        }
        if (option->setFlag) {
            // A flag's presence is its value, so even "--headless=1" is an error. A variable that
            // sets a flag on cannot be undone from the command line.
            if (equals != std::string::npos) {
                if (error)
                    *error = option->name + " takes no value";
                return kError;
            }
            option->setFlag(true);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken as the value whatever it looks like, even with leading
            // dashes, and the increment keeps the loop from reading it again as an option.
            value = argv[++i];
        } else {
            if (error)
                *error = option->name + " needs a value (" + option->valueName + ")";
            return kError;
        }
        if (!(problem = apply(*option, value, false)).empty()) {
            if (error)
                *error = problem;
            return kError;
        }
    }
    return kRun;
}

std::string OptionParser::helpText(const std::string& summary) const
{
    std::string text = "Usage: " + m_program + " [OPTION]...\n" + summary + "\n";
    const struct {
        Section section;
        const char* title;
    } kSections[] = {{kProgramOption, "Options"}, {kTestOption, "Test options"}};
    for (const auto& section : kSections) {
        text += std::string("\n") + section.title + ":\n";
        for (const Option& option : m_options) {
            if (option.section != section.section)
                continue;
            std::string head = "  " + option.name;
            if (!option.valueName.empty())
                head += " " + option.valueName;
            // Names of up to 22 characters are padded, leaving at least two blanks before the
            // help; longer ones get a line to themselves. "  --system-version V" has 20 and is
            // padded, while "  --device phone|tablet" has 23 and breaks.
            if (head.size() + 1 < kHelpIndent)
                head.resize(kHelpIndent, ' ');
            else
                head += "\n" + std::string(kHelpIndent, ' ');
            text += head + wrapped(option.help) + "\n";
        }
        // --help is written by hand because parse handles it before any lookup, so it has no entry
        // in m_options.
        if (section.section == kProgramOption)
            text += "  --help                show this list\n";
    }
    text += "\nEvery option may also be set by the environment variable of the same name,\n"
            "TESSERA_ and the name in capitals (--fixed-dt as TESSERA_FIXED_DT); the command\n"
            "line wins. Malformed options stop the program with exit status 2.\n";
    return text;
}

// ---------------------------------------------------------------------------
// CommandLine

std::string CommandLine::absolutePath(const std::string& path)
{
    // An empty path stays empty instead of turning into the working folder. If getcwd fails below,
    // the relative path is returned unchanged.
    if (path.empty() || path[0] == '/')
        return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder))
        return path;
    std::string absolute = folder;
    // The working folder ends in a slash only when it is the root, where a second one would give
    // "//saves". The parts "." and ".." are not resolved.
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path;
}

// Reads the board row by row, checks it in full and only then fills `colours`, so a failure leaves
// the caller's board untouched. The file has the top row first but the result has the bottom row
// first, ten entries to a row.
bool CommandLine::readBoard(const std::string& text, std::vector<int>& colours, std::string* error)
{
    auto fail = [error](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    // The rows in file order: the top row first.
    std::vector<std::string> rows;
    int line = 0;
    // The bound includes text.size(), so text after the last newline is read as a line too. A file
    // that ends in a newline yields one more, empty line, which is skipped; empty text ends up at
    // the "0 rows" message.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Blank and comment lines are counted as well, so the number in a message matches the line
        // in an editor.
        ++line;
        const std::string where = "line " + std::to_string(line) + ": ";
        size_t i = start;
        while (i < end && isBoardSpace(text[i]))
            ++i;
        // '#' starts a comment only as the first character that is not blank. After a digit it is
        // refused as a byte that is not a colour.
        if (i == end || text[i] == '#') {
            start = end + 1;
            continue;
        }
        std::string digits;
        for (; i < end; ++i) {
            // Blanks between digits do not count, so "01234 01234" is a full row.
            if (isBoardSpace(text[i]))
                continue;
            if (text[i] < '0' || text[i] > '4')
                return fail(where + describeByte(text[i]) +
                            " is not a colour (0 yellow, 1 red, 2 green, 3 blue, 4 pink)");
            if (digits.size() == kBoardSide)
                return fail(where + "more than ten colours; a row holds ten");
            digits += text[i];
        }
        if (digits.size() != kBoardSide)
            return fail(where + std::to_string(digits.size()) + " colours; a row holds ten");
        // Tested before the row is added, so the message names the line that is too many; too few
        // rows can be known only after the loop.
        if (rows.size() == kBoardSide)
            return fail(where + "an eleventh row; a board holds ten");
        rows.push_back(digits);
        start = end + 1;
    }
    if (rows.size() != kBoardSide)
        return fail(std::to_string(rows.size()) + " rows; a board holds ten, the top row first");
    colours.assign(kBoardSide * kBoardSide, 0);
    // Turns the rows over: index 0 takes the first digit of the file's last row. The fourth digit
    // of the top line, rows[0] with col 3, lands at 9 * 10 + 3 = 93.
    for (int row = 0; row < kBoardSide; ++row)
        for (int col = 0; col < kBoardSide; ++col)
            colours[static_cast<size_t>(row * kBoardSide + col)] =
                rows[static_cast<size_t>(kBoardSide - 1 - row)][static_cast<size_t>(col)] - '0';
    return true;
}

void CommandLine::addOptions(OptionParser& parser, ShellOptions& options)
{
    // A plain pointer lets each lambda copy it; capturing the reference parameter by value would
    // copy the whole options object, and the settings would be lost.
    ShellOptions* o = &options;
    parser.addValue("--resources", "DIR", "resource root (default: Resources/ beside the program)",
                    OptionParser::kProgramOption, textSetter(o->resources, "needs a folder"));
    parser.addValue("--writable", "DIR", "writable folder (default: $XDG_DATA_HOME/tessera-stars/)",
                    OptionParser::kProgramOption, [o](const std::string& value) -> std::string {
                        // Saves are read from where they are written, whatever the working folder.
                        if (value.empty())
                            return "needs a folder";
                        o->writable = absolutePath(value);
                        return "";
                    });
    parser.addValue("--size", "WxH", "screen in points (default 320x480)", OptionParser::kProgramOption,
                    [o](const std::string& value) -> std::string {
                        // The first x splits the text, so "640x960" gives "640" and "960". Both
                        // halves are parsed into locals and zero is refused before anything is
                        // stored, so a bad height does not leave a new width behind.
                        const size_t x = value.find_first_of("xX");
                        unsigned long long w = 0;
                        unsigned long long h = 0;
                        if (x == std::string::npos || !parseWholeNumber(value.substr(0, x), kMaxScreenPoints, w) ||
                            !parseWholeNumber(value.substr(x + 1), kMaxScreenPoints, h) || w == 0 || h == 0)
                            return "expected WIDTHxHEIGHT in whole points from 1 to 8192, not " + quoted(value);
                        o->width = static_cast<int>(w);
                        o->height = static_cast<int>(h);
                        o->sizeGiven = true;
                        return "";
                    });
    parser.addValue(
        "--scale", "S",
        "pixels per point (default 2: a 640x960 frame and the -hd art; on a display without --size, the "
        "largest up to 2 at which the window fits the display)",
        OptionParser::kProgramOption, [o](const std::string& value) -> std::string {
            if (!parsePositive(value, 0.0, 8.0, o->scale))
                return "expected a number above 0 and at most 8, not " + quoted(value);
            // Tells an explicit "--scale 2" from the default of 2, which on a display may be
            // lowered until the window fits.
            o->scaleGiven = true;
            return "";
        });
    parser.addValue("--device", "phone|tablet", "device family (default phone)", OptionParser::kProgramOption,
                    [o](const std::string& value) -> std::string {
                        if (value != "phone" && value != "tablet")
                            return "expected phone or tablet, not " + quoted(value);
                        o->tablet = value == "tablet";
                        return "";
                    });
    parser.addValue("--lang", "CODE",
                    ("preferred language: " + std::string(kLanguageCodes) +
                     ", with a region or script if wanted (pt-BR, zh-Hans); the game's texts are English, "
                     "Chinese and Japanese (default from LANGUAGE, LC_ALL, LC_MESSAGES or LANG)")
                        .c_str(),
                    OptionParser::kProgramOption, [o](const std::string& value) -> std::string {
                        // The form is checked before the language, so "pt-" is told what a code
                        // looks like, while a well-formed but unknown code gets the list of known
                        // ones. The text is stored with its region or script.
                        if (!isLocaleText(value))
                            return "expected a language code such as en or pt-BR, not " + quoted(value);
                        if (!isKnownLanguage(value))
                            return "unknown language " + quoted(value) + "; known: " + kLanguageCodes;
                        o->language = value;
                        return "";
                    });
    parser.addValue("--system-version", "V", "system version, e.g. 5.1 or 7.0.4 (default 7.0)",
                    OptionParser::kProgramOption, [o](const std::string& value) -> std::string {
                        if (!isVersionText(value))
                            return "expected numbers separated by dots such as 7.0, not " + quoted(value);
                        o->systemVersion = value;
                        return "";
                    });
    parser.addFlag("--headless", "render offscreen even when a display exists (the default without one)",
                   OptionParser::kTestOption, [o](bool on) { o->headless = on; });
    parser.addValue("--draw", "all|screenshots",
                    "which frames are drawn: every one (the default) or only those a screenshot takes; "
                    "the others run in full but their pixels are never made",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        if (value != "all" && value != "screenshots")
                            return "expected all or screenshots, not " + quoted(value);
                        o->drawOnlyScreenshots = value == "screenshots";
                        return "";
                    });
    parser.addValue(
        "--frames", "N", "quit, through the resign-active path, after N frames", OptionParser::kTestOption,
        wholeSetter(4294967295ULL, "expected a whole number of frames", [o](unsigned long long frames) {
            // A separate flag is needed because 0 is a valid number of frames and cannot stand for
            // "not given".
            o->quitAfterFrames = true;
            o->frames = static_cast<unsigned long>(frames);
        }));
    parser.addValue("--fixed-dt", "S",
                    "every frame advances the clock by S seconds and frames run back to back "
                    "(deterministic runs)",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        if (!parsePositive(value, 0.0, 10.0, o->fixedFrameTime))
                            return "expected seconds above 0 and at most 10, not " + quoted(value);
                        return "";
                    });
    parser.addValue(
        "--seed", "N", "seed of the game's random numbers instead of the time", OptionParser::kTestOption,
        wholeSetter(4294967295ULL, "expected a whole number from 0 to 4294967295", [o](unsigned long long seed) {
            // Any number, 0 included, is a valid seed, so the flag says whether one was given. The
            // limit is the largest 32-bit unsigned value, so the cast keeps it whole.
            o->seeded = true;
            o->seed = static_cast<unsigned int>(seed);
        }));
    parser.addValue("--script", "FILE", "scripted input: lines of \"<frame> <command> [arguments]\"",
                    OptionParser::kTestOption, textSetter(o->script, "needs a file"));
    parser.addValue("--journal", "FILE", "platform journal (default <writable>/platform/journal.log)",
                    OptionParser::kTestOption, textSetter(o->journal, "needs a file"));
    parser.addFlag("--open-urls",
                   "hand the http and https links the game opens to xdg-open (default: only journaled)",
                   OptionParser::kProgramOption, [o](bool on) { o->openUrls = on; });
    parser.addValue("--installed-apps", "SCHEME,...",
                    "URL schemes that other apps on the device answer to, e.g. corvalent-blocks (default none)",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        // The names are gathered in a local list, so one bad scheme leaves the
                        // configured apps as they were.
                        std::vector<std::string> schemes;
                        size_t start = 0;
                        // For "ab,cd" the commas are taken at 2 and at the end, 5; start then
                        // becomes 6 and the loop stops. "ab," still has start 3 equal to the size,
                        // which yields an empty name that isSchemeText refuses. An empty value
                        // skips the loop and clears the list.
                        while (!value.empty() && start <= value.size()) {
                            const size_t comma = std::min(value.find(',', start), value.size());
                            schemes.push_back(value.substr(start, comma - start));
                            if (!isSchemeText(schemes.back()))
                                return "expected URL schemes separated by commas, not " + quoted(value);
                            start = comma + 1;
                        }
                        o->installedApps = std::move(schemes);
                        return "";
                    });
    parser.addValue("--mail-result", "RESULT",
                    "what the user does in the mail composer: sent (default), saved, cancelled or failed",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        if (value != "sent" && value != "saved" && value != "cancelled" && value != "failed")
                            return "expected sent, saved, cancelled or failed, not " + quoted(value);
                        o->mailResult = value;
                        return "";
                    });
    parser.addValue(
        "--alert-frames", "N",
        "answer each alert with its first button N frames after it shows (default: only the "
        "script's alert command answers)",
        OptionParser::kTestOption,
        wholeSetter(4294967295ULL, "expected a whole number of frames", [o](unsigned long long frames) {
            // Keeps "answer after 0 frames" apart from not answering at all.
            o->answerAlerts = true;
            o->alertFrames = static_cast<unsigned long>(frames);
        }));
    parser.addValue("--board", "FILE",
                    "start a new game at level 1 straight in the play scene, its stars coloured by FILE: "
                    "ten lines of ten digits (0 yellow, 1 red, 2 green, 3 blue, 4 pink), the top row first, "
                    "'#' starting a comment line",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        if (value.empty())
                            return "needs a file";
                        std::string text;
                        // The file is read while the options are parsed, so a missing or malformed
                        // board is reported like any other bad option, before the game starts. A
                        // relative path counts from the working folder.
                        const std::string problem = readSmallFile(value, text);
                        if (!problem.empty())
                            return "cannot read " + value + ": " + problem;
                        std::string error;
                        if (!readBoard(text, o->boardColours, &error))
                            return value + ": " + error;
                        // The path is stored only after the board has been accepted, so a path set
                        // here comes with 100 colours.
                        o->board = value;
                        return "";
                    });
    parser.addValue("--server", "URL",
                    "the maker's server (an http or https address) for today's date and the promoted apps, in "
                    "place of the one in Info.plist",
                    OptionParser::kProgramOption, [o](const std::string& value) -> std::string {
                        if (!isServerAddress(value))
                            return "expected an http:// or https:// address such as http://127.0.0.1:8080/, not " +
                                   quoted(value);
                        o->server = value.back() == '/' ? value : value + "/";
                        return "";
                    });
    parser.addValue("--ca-file", "FILE",
                    "trust the CA certificates of this PEM file for HTTPS, beside the system's store",
                    OptionParser::kProgramOption, textSetter(o->caFile, "needs a file"));
    parser.addValue("--game-center", "signed-in|fails|unavailable",
                    "Game Center: the player signs in (default), the sign-in fails, or there is no Game Center",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        if (value != "signed-in" && value != "fails" && value != "unavailable")
                            return "expected signed-in, fails or unavailable, not " + quoted(value);
                        o->gameCenter = value;
                        return "";
                    });
    parser.addValue("--ads", "fill|no-fill", "whether the ad networks answer with ads (default fill)",
                    OptionParser::kTestOption, [o](const std::string& value) -> std::string {
                        if (value != "fill" && value != "no-fill")
                            return "expected fill or no-fill, not " + quoted(value);
                        o->ads = value;
                        return "";
                    });
}
