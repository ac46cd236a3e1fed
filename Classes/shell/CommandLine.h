#ifndef TESSERA_STARS_SHELL_COMMANDLINE_H
#define TESSERA_STARS_SHELL_COMMANDLINE_H

#include <functional>
#include <string>
#include <vector>

#include "base/ShellOptions.h"

/**
 * A table of command-line options. Every option with a value is also read
 * from the environment variable of the same name (TESSERA_ and the name in
 * capitals, '-' as '_': --fixed-dt is TESSERA_FIXED_DT); the command line
 * wins. Values come as "--name VALUE" or "--name=VALUE"; a flag set in the
 * environment takes 1/true/yes or 0/false/no. Each option has its setter,
 * so that a new option is one more entry.
 */
class OptionParser {
public:
    /** Applies a value; returns "" or what is wrong with it (said after the option's name). */
    using ValueSetter = std::function<std::string(const std::string& value)>;
    using FlagSetter = std::function<void(bool on)>;
    /** Where an option is listed in the help. */
    enum Section { kProgramOption, kTestOption };
    enum Result { kRun, kHelp, kError };

    explicit OptionParser(std::string program) : m_program(std::move(program)) {}

    void addValue(const char* name, const char* valueName, const char* help, Section section, ValueSetter setter);
    void addFlag(const char* name, const char* help, Section section, FlagSetter setter);

    /**
     * Applies the environment's values, then the command line's. kHelp for
     * --help; kError with the message in `error` for an unknown option, a
     * missing or malformed value or a stray argument.
     */
    Result parse(int argc, const char* const* argv, const std::function<const char*(const char*)>& environment,
                 std::string* error) const;

    /** The text of --help. */
    std::string helpText(const std::string& summary) const;

    /** "--fixed-dt" -> "TESSERA_FIXED_DT". */
    static std::string environmentName(const std::string& option);

private:
    struct Option {
        std::string name;
        std::string valueName; // empty for a flag
        std::string help;
        Section section;
        ValueSetter setValue;
        FlagSetter setFlag;
    };

    const Option* find(const std::string& name) const;
    std::string apply(const Option& option, const std::string& value, bool fromEnvironment) const;

    std::string m_program;
    std::vector<Option> m_options;
};

/** Reading the settings of tessera-stars from its command line. */
namespace CommandLine {

/** Puts the options of tessera-stars on `parser`, writing into `options`. */
void addOptions(OptionParser& parser, ShellOptions& options);

/**
 * Reads a fixed board: ten lines of ten digits 0 to 4 (0 yellow, 1 red,
 * 2 green, 3 blue, 4 pink), the first line the top row (row 9), column 0
 * first. White space, empty lines and lines starting with '#' are
 * ignored. Fills `colours` by row * 10 + col; false with "line N: ..."
 * (or what is missing) in `error` for anything else.
 */
bool readBoard(const std::string& text, std::vector<int>& colours, std::string* error);

/** The path made absolute against the working folder (unchanged when absolute or when that is unknown). */
std::string absolutePath(const std::string& path);

} // namespace CommandLine

#endif
