#ifndef TESSERA_STARS_COMMON_SHELLOPTIONS_H
#define TESSERA_STARS_COMMON_SHELLOPTIONS_H

#include <functional>
#include <string>
#include <vector>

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

/** The settings tessera-stars runs with. */
struct ShellOptions {
    std::string resources; // resource root; empty: Resources/ beside the program
    std::string writable;  // writable folder, absolute; empty: $XDG_DATA_HOME/tessera-stars/
    int width = 320;       // screen in points
    int height = 480;
    bool sizeGiven = false;  // --size given
    double scale = 2.0;      // pixels per point
    bool scaleGiven = false; // --scale given; without it or --size, a window on a display fits the display
    bool tablet = false;     // --device tablet
    std::string language;    // locale text; empty: from the environment
    std::string systemVersion = "7.0";
    bool headless = false;
    bool quitAfterFrames = false; // --frames given
    unsigned long frames = 0;
    double fixedFrameTime = 0.0; // --fixed-dt; 0: real time
    bool seeded = false;         // --seed given
    unsigned int seed = 0;
    std::string script;
    std::string journal;                    // empty: <writable>/platform/journal.log
    bool openUrls = false;                  // hand http and https links to xdg-open
    std::vector<std::string> installedApps; // URL schemes that other apps answer to
    std::string mailResult = "sent";        // the user's choice in the mail composer
    bool answerAlerts = false;              // --alert-frames given
    unsigned long alertFrames = 0;
    std::string board;             // --board: a fixed board's file
    std::vector<int> boardColours; // its 100 colours by row * 10 + col; empty: drawn
    std::string server;            // --server: the maker's server address; empty: Info.plist's
    std::string caFile;            // --ca-file: a CA certificate trusted beside the system's store

    // Game Center: signed-in, fails (the sign-in) or unavailable.
    std::string gameCenter = "signed-in";
    // Whether the ad networks have ads: fill or no-fill.
    std::string ads = "fill";

    /** The frame in pixels: the screen times the scale, rounded. */
    int frameWidth() const;
    int frameHeight() const;

    /** What is wrong with the options as a whole ("" when nothing). */
    std::string check() const;

    /** The seed of the game's random numbers: --seed, else the time. */
    unsigned int randomSeed() const;

    /**
     * Reads a fixed board: ten lines of ten digits 0 to 4 (0 yellow, 1 red,
     * 2 green, 3 blue, 4 pink), the first line the top row (row 9), column 0
     * first. White space, empty lines and lines starting with '#' are
     * ignored. Fills `colours` by row * 10 + col; false with "line N: ..."
     * (or what is missing) in `error` for anything else.
     */
    static bool readBoard(const std::string& text, std::vector<int>& colours, std::string* error);
    /** The path made absolute against the working folder (unchanged when absolute or when that is unknown). */
    static std::string absolutePath(const std::string& path);

    /** Puts the options of tessera-stars on `parser`, writing into `options`. */
    static void addTo(OptionParser& parser, ShellOptions& options);

    /** The options of the running program (defaults until the shell sets them). */
    static const ShellOptions& current();
    static void setCurrent(const ShellOptions& options);
};

#endif
