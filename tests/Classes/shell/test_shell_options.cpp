/*
 * Checks how the command line and the TESSERA_ environment variables fill a ShellOptions, and how
 * mistakes are reported. The tests go through a helper that registers the options with a fresh
 * parser and gives it a made-up environment, so the variables of the machine play no part. Parsing
 * judges each value by itself, and check() judges the values together. One test makes its options
 * the current ones, which BundleInfo consults for the server's address, and puts the defaults back
 * at its end. The last test reads boards, first from text and then through the option that names a
 * file.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "services/BundleInfo.h"
#include "shell/CommandLine.h"

namespace {

// What one parse gave: its result, the options it filled and, after a mistake, the message.
struct Parsed {
    OptionParser::Result result;
    ShellOptions options;
    std::string error;
};

// Parses the arguments as the program would. The environment comes from the map instead of the
// process, and is empty unless a test gives one.
Parsed parse(std::vector<const char*> arguments, const std::map<std::string, std::string>& environment = {})
{
    // As in argv, the program's name comes first, so the tests list only what follows it.
    arguments.insert(arguments.begin(), "tessera-stars");
    Parsed parsed;
    OptionParser parser("tessera-stars");
    // The parser fills the options registered here, so this must come before parse, and parsed
    // must stay alive until parse is done.
    CommandLine::addOptions(parser, parsed.options);
    parsed.result = parser.parse(
        static_cast<int>(arguments.size()), arguments.data(),
        [&environment](const char* name) -> const char* {
            auto found = environment.find(name);
            // A null pointer means that the variable is not set, which differs from one set to an
            // empty text. The pointer returned otherwise belongs to the map, which outlives the
            // parse.
            return found == environment.end() ? nullptr : found->second.c_str();
        },
        &parsed.error);
    return parsed;
}

} // namespace

TEST(ShellOptions, DefaultsAreAPhoneOf320x480PointsAtScale2)
{
    const Parsed parsed = parse({});
    ASSERT_EQ(parsed.result, OptionParser::kRun);
    const ShellOptions& o = parsed.options;
    // The frame is in pixels, the size in points times the scale: 320 x 2 = 640 and 480 x 2 = 960.
    EXPECT_EQ(o.frameWidth(), 640);
    EXPECT_EQ(o.frameHeight(), 960);
    EXPECT_FALSE(o.tablet);
    EXPECT_EQ(o.systemVersion, "7.0");
    EXPECT_FALSE(o.headless);
    // Whether to quit is kept apart from the number of frames, because 0 is a number that can be
    // asked for.
    EXPECT_FALSE(o.quitAfterFrames);
    EXPECT_FALSE(o.seeded);
    EXPECT_EQ(o.fixedFrameTime, 0.0);
    EXPECT_TRUE(o.resources.empty() && o.writable.empty() && o.journal.empty() && o.script.empty());
    EXPECT_FALSE(o.openUrls);
    EXPECT_TRUE(o.installedApps.empty());
    EXPECT_EQ(o.mailResult, "sent");
    EXPECT_FALSE(o.answerAlerts);
    // An empty text from check() means that it has nothing to object to.
    EXPECT_EQ(o.check(), "");
}

TEST(ShellOptions, EveryOptionTakesItsValueAndTheCommandLineWinsOverTheEnvironment)
{
    // Values are given in both forms, as the next argument and after an equals sign, and --scale
    // comes twice with the same value. The environment disagrees about the scale, the seed and the
    // frames, so a variable that won would show in the checks below.
    const Parsed parsed = parse({"--resources",
                                 "/r",
                                 "--writable=/w",
                                 "--size",
                                 "360x780",
                                 "--scale",
                                 "3",
                                 "--device",
                                 "tablet",
                                 "--lang",
                                 "zh-Hant",
                                 "--system-version",
                                 "5.1",
                                 "--headless",
                                 "--draw",
                                 "screenshots",
                                 "--frames",
                                 "600",
                                 "--fixed-dt",
                                 "0.0166667",
                                 "--seed",
                                 "4294967295",
                                 "--script",
                                 "s.txt",
                                 "--journal",
                                 "j.log",
                                 "--scale=3",
                                 "--open-urls",
                                 "--installed-apps",
                                 "corvalent-blocks,x+y.z-1",
                                 "--mail-result",
                                 "cancelled",
                                 "--alert-frames",
                                 "0"},
                                {{"TESSERA_SCALE", "1"}, {"TESSERA_SEED", "5"}, {"TESSERA_FRAMES", "7"}});
    ASSERT_EQ(parsed.result, OptionParser::kRun) << parsed.error;
    const ShellOptions& o = parsed.options;
    EXPECT_EQ(o.resources, "/r");
    EXPECT_EQ(o.writable, "/w");
    // 360 x 3 = 1080 and 780 x 3 = 2340; with the scale of 1 from the environment the width would
    // stay 360.
    EXPECT_EQ(o.frameWidth(), 1080);
    EXPECT_EQ(o.frameHeight(), 2340);
    EXPECT_TRUE(o.tablet);
    EXPECT_EQ(o.language, "zh-Hant");
    EXPECT_EQ(o.systemVersion, "5.1");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.drawOnlyScreenshots);
    EXPECT_TRUE(o.quitAfterFrames);
    // The command line's 600, not the 7 of TESSERA_FRAMES.
    EXPECT_EQ(o.frames, 600u);
    EXPECT_DOUBLE_EQ(o.fixedFrameTime, 0.0166667);
    EXPECT_TRUE(o.seeded);
    // The largest seed that 32 bits hold; the test of mistakes refuses the next number,
    // 4294967296.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.randomSeed(), 4294967295u);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.journal, "j.log");
    EXPECT_TRUE(o.openUrls);
    // The list is split at its commas, and a scheme may hold digits, '+', '.' and '-' after its
    // first letter.
    EXPECT_EQ(o.installedApps, (std::vector<std::string>{"corvalent-blocks", "x+y.z-1"}));
    EXPECT_EQ(o.mailResult, "cancelled");
    // Zero frames still switches the answering on, so the flag must not be derived from the
    // number.
    EXPECT_TRUE(o.answerAlerts);
    EXPECT_EQ(o.alertFrames, 0u);

    // Alone, the environment sets them.
    const Parsed environment = parse({}, {{"TESSERA_FRAMES", "0"},
                                          {"TESSERA_HEADLESS", "yes"},
                                          {"TESSERA_FIXED_DT", "0.5"},
                                          {"TESSERA_SYSTEM_VERSION", "6.1"},
                                          {"TESSERA_DEVICE", "phone"}});
    ASSERT_EQ(environment.result, OptionParser::kRun) << environment.error;
    // A variable set to "0" counts as given: the program is to quit, after 0 frames.
    EXPECT_TRUE(environment.options.quitAfterFrames);
    EXPECT_EQ(environment.options.frames, 0u);
    EXPECT_TRUE(environment.options.headless);
    EXPECT_DOUBLE_EQ(environment.options.fixedFrameTime, 0.5);
    EXPECT_EQ(environment.options.systemVersion, "6.1");
    // For a switch, "0" is a valid value that leaves it off, as "yes" turned it on above.
    EXPECT_FALSE(parse({}, {{"TESSERA_HEADLESS", "0"}}).options.headless);
}

TEST(ShellOptions, MistakesAreNamedWithTheOptionOrTheVariable)
{
    // One mistake: the arguments, the environment and how the message must begin. A bad value from
    // the command line is reported under the option's name, one from the environment under the
    // variable's, so the user knows where to look.
    struct Case {
        std::vector<const char*> arguments;
        std::map<std::string, std::string> environment;
        const char* error;
    } cases[] = {
        {{"--bogus"}, {}, "unknown option \"--bogus\""},
        {{"--size=1x1", "-x"}, {}, "unknown option \"-x\""},
        {{"extra"}, {}, "unexpected argument \"extra\""},
        {{"--frames"}, {}, "--frames needs a value (N)"},
        {{"--headless=1"}, {}, "--headless takes no value"},
        {{"--size", "0x480"}, {}, "--size: expected WIDTHxHEIGHT"},
        {{"--size", "320x"}, {}, "--size: expected WIDTHxHEIGHT"},
        {{"--size", "320*480"}, {}, "--size: expected WIDTHxHEIGHT"},
        {{"--size", "9000x10"}, {}, "--size: expected WIDTHxHEIGHT"},
        {{"--size", "+320x480"}, {}, "--size: expected WIDTHxHEIGHT"},
        {{"--scale", "0"}, {}, "--scale: expected a number above 0"},
        {{"--scale", "-2"}, {}, "--scale: expected a number above 0"},
        {{"--scale", "nan"}, {}, "--scale: expected a number above 0"},
        {{"--scale", "2x"}, {}, "--scale: expected a number above 0"},
        {{"--scale", " 2"}, {}, "--scale: expected a number above 0"},
        {{"--scale", "9"}, {}, "--scale: expected a number above 0"},
        {{"--device", "watch"}, {}, "--device: expected phone or tablet"},
        {{"--lang", ""}, {}, "--lang: expected a language code"},
        {{"--lang", "e"}, {}, "--lang: expected a language code"},
        {{"--lang", "engl"}, {}, "--lang: expected a language code"},
        {{"--lang", "en-"}, {}, "--lang: expected a language code"},
        {{"--lang", "en US"}, {}, "--lang: expected a language code"},
        {{"--lang", "jp"}, {}, "--lang: unknown language \"jp\""},
        {{"--lang", "xx_YY"}, {}, "--lang: unknown language \"xx_YY\""},
        {{"--system-version", "7..0"}, {}, "--system-version: expected numbers separated by dots"},
        {{"--system-version", "seven"}, {}, "--system-version: expected numbers separated by dots"},
        {{"--system-version", "7."}, {}, "--system-version: expected numbers separated by dots"},
        {{"--draw", "some"}, {}, "--draw: expected all or screenshots"},
        {{"--frames", "-1"}, {}, "--frames: expected a whole number of frames"},
        {{"--frames", "1.5"}, {}, "--frames: expected a whole number of frames"},
        {{"--frames", "99999999999"}, {}, "--frames: expected a whole number of frames"},
        {{"--fixed-dt", "0"}, {}, "--fixed-dt: expected seconds above 0"},
        {{"--fixed-dt", "11"}, {}, "--fixed-dt: expected seconds above 0"},
        {{"--seed", "4294967296"}, {}, "--seed: expected a whole number"},
        {{"--seed", "-1"}, {}, "--seed: expected a whole number"},
        {{"--script", ""}, {}, "--script: needs a file"},
        {{"--installed-apps", "a,,b"}, {}, "--installed-apps: expected URL schemes"},
        {{"--installed-apps", "a,"}, {}, "--installed-apps: expected URL schemes"},
        {{"--installed-apps", "1app"}, {}, "--installed-apps: expected URL schemes"},
        {{"--installed-apps", "app://"}, {}, "--installed-apps: expected URL schemes"},
        {{"--mail-result", "lost"}, {}, "--mail-result: expected sent, saved, cancelled or failed"},
        {{"--alert-frames", "-3"}, {}, "--alert-frames: expected a whole number of frames"},
        {{"--game-center", "offline"}, {}, "--game-center: expected signed-in, fails or unavailable"},
        {{"--ads", "some"}, {}, "--ads: expected fill or no-fill"},
        {{"--server", "ftp://127.0.0.1/"}, {}, "--server: expected an http:// or https:// address"},
        {{"--server", "http://"}, {}, "--server: expected an http:// or https:// address"},
        {{"--server", "https:///today"}, {}, "--server: expected an http:// or https:// address"},
        {{"--server", "http://a b/"}, {}, "--server: expected an http:// or https:// address"},
        {{"--server", "http://a/?x=1"}, {}, "--server: expected an http:// or https:// address"},
        {{"--ca-file", ""}, {}, "--ca-file: needs a file"},
        {{}, {{"TESSERA_SCALE", "x"}}, "TESSERA_SCALE: expected a number above 0"},
        {{}, {{"TESSERA_HEADLESS", "maybe"}}, "TESSERA_HEADLESS: expected 1 or 0"},
        {{"--scale", "1"}, {{"TESSERA_SIZE", "big"}}, "TESSERA_SIZE: expected WIDTHxHEIGHT"},
    };
    // Each case gets its own parser and options, so a mistake cannot carry over into the next one.
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.arguments, c.environment);
        EXPECT_EQ(parsed.result, OptionParser::kError) << c.error;
        // Compares only the start of the message, since a message may add more after the expected
        // words.
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << "wanted " << c.error << ", got " << parsed.error;
    }

    // The languages the game tells apart, in any of their regional forms.
    for (const char* language : {"en", "ja", "zh-Hans", "pt_BR", "ar"})
        EXPECT_EQ(parse({"--lang", language}).result, OptionParser::kRun) << language;

    // Each value may be fine while the frame they make is not.
    const Parsed huge = parse({"--size", "8000x8000", "--scale", "4"});
    // Parsing accepts both values; only check() multiplies them, 8000 x 4 = 32000 on each side,
    // and names the frame it refuses.
    ASSERT_EQ(huge.result, OptionParser::kRun);
    EXPECT_NE(huge.options.check().find("32000x32000"), std::string::npos) << huge.options.check();
}

TEST(ShellOptions, HelpListsEveryOptionWithTheTestOptionsApart)
{
    // Help ends the reading at once: the unknown option after it is not reported, while --frames
    // before it has been read as usual.
    EXPECT_EQ(parse({"--frames", "3", "--help", "--bogus"}).result, OptionParser::kHelp);

    OptionParser parser("tessera-stars");
    ShellOptions options;
    // The help text is made from the registered options, so nothing needs to be parsed first.
    CommandLine::addOptions(parser, options);
    const std::string help = parser.helpText("Summary.");
    // The heading's position divides the help: what lies before it is for users, what lies after
    // it for tests.
    const size_t tests = help.find("Test options:");
    ASSERT_NE(tests, std::string::npos) << help;
    // An option that is not found gives npos, the largest size_t, which is not below the heading's
    // position, so a missing option fails here without a check of its own.
    for (const char* option :
         {"--resources DIR", "--writable DIR", "--size WxH", "--scale S", "--device phone|tablet", "--lang CODE",
          "--system-version V", "--open-urls", "--server URL", "--ca-file FILE", "--help"})
        EXPECT_LT(help.find(option), tests) << option;
    for (const char* option : {"--headless", "--draw all|screenshots", "--frames N", "--fixed-dt S", "--seed N",
                               "--script FILE", "--journal FILE", "--installed-apps SCHEME,...",
                               "--mail-result RESULT", "--alert-frames N", "--board FILE"}) {
        const size_t at = help.find(option);
        // Needed here, unlike in the loop above: npos is greater than the heading's position and
        // would pass the next check.
        EXPECT_NE(at, std::string::npos) << option;
        EXPECT_GT(at, tests) << option;
    }
    // No line is wider than a terminal.
    size_t start = 0;
    // Goes through the help line by line, from start to the next line break, which is not counted
    // in the width.
    while (start < help.size()) {
        const size_t end = help.find('\n', start);
        EXPECT_LE((end == std::string::npos ? help.size() : end) - start, 80u) << help.substr(start, end - start);
        // The last line may lack a line break; start then moves to the end of the text, which ends
        // the loop.
        start = end == std::string::npos ? help.size() : end + 1;
    }
}

TEST(ShellOptions, TheServerReplacesTheProductsAddressForTheDailyDateAndThePromotedApps)
{
    std::string error;
    // The addresses come from the game's own Info.plist, which must be loaded before they are
    // asked for.
    ASSERT_TRUE(BundleInfo::load(std::string(TESSERA_GAME_RESOURCE_DIR) + "/Info.plist", &error)) << error;
    const std::string configured = BundleInfo::getString(BundleInfo::kServerAddressKey);
    const std::string list = BundleInfo::getString(BundleInfo::kRecommendListURLKey);
    // Were both values empty, the comparisons below would hold without proving anything.
    ASSERT_FALSE(configured.empty());
    ASSERT_FALSE(list.empty());
    // Without a server among the current options, the getters return what the plist holds.
    EXPECT_EQ(BundleInfo::getServerAddress(), configured);
    EXPECT_EQ(BundleInfo::getRecommendListURL(), list);

    const struct {
        const char* given;
        const char* address;
    } cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"https://127.0.0.1:8443/game/", "https://127.0.0.1:8443/game/"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse({"--server", c.given});
        ASSERT_EQ(parsed.result, OptionParser::kRun) << parsed.error;
        // BundleInfo takes the server from the current options, so parsing alone would change
        // nothing.
        ShellOptions::setCurrent(parsed.options);
        EXPECT_EQ(BundleInfo::getServerAddress(), c.address);
        EXPECT_EQ(BundleInfo::getRecommendListURL(), std::string(c.address) + "recommend_ios.txt");
    }
    // The current options are shared by the whole process; the defaults go back so that later
    // tests see the configured addresses again.
    ShellOptions::setCurrent(ShellOptions());
}

TEST(ShellOptions, EnvironmentNamesFollowTheOptionNames)
{
    // The name loses its leading dashes, goes to upper case with the inner dashes made
    // underscores, and follows TESSERA_: --fixed-dt gives TESSERA_FIXED_DT.
    EXPECT_EQ(OptionParser::environmentName("--fixed-dt"), "TESSERA_FIXED_DT");
    EXPECT_EQ(OptionParser::environmentName("--system-version"), "TESSERA_SYSTEM_VERSION");
    EXPECT_EQ(OptionParser::environmentName("--size"), "TESSERA_SIZE");
}

TEST(ShellOptions, ABoardIsTenRowsOfTenColoursTheTopRowFirst)
{
    std::string text = "# stripes\n\n";
    // Counts down from 9 because the text begins with the top row, which is row 9. That row has
    // spaces between its colours and a CRLF ending, the others have neither, and both ways of
    // writing must read.
    for (int row = 9; row >= 0; --row)
        text += row == 9 ? "0 1 2 3 4 0 1 2 3 4\r\n" : "4444444444\n";
    // The text ends in an indented comment without a line break, which must not count as an
    // eleventh row.
    text += "   # the end";
    std::vector<int> colours;
    std::string error;
    ASSERT_TRUE(CommandLine::readBoard(text, colours, &error)) << error;
    ASSERT_EQ(colours.size(), 100u);
    // Colours are stored from the bottom row up, so the one in a row and column is at row x 10 +
    // column. The first line of the text fills 90 to 99: its fourth colour, 3, is at 9 x 10 + 3 =
    // 93, while index 0 is the bottom left corner.
    EXPECT_EQ(colours[90], 0);
    EXPECT_EQ(colours[93], 3);
    EXPECT_EQ(colours[99], 4);
    EXPECT_EQ(colours[0], 4);

    const std::string ten = "0000000000\n";
    std::string nine;
    // Nine good rows, so that a tenth one can be varied in the cases below.
    for (int i = 0; i < 9; ++i)
        nine += ten;
    const struct {
        // A std::string, so that a NUL byte can be part of the text. That case passes its length,
        // 5 + 1 + 4 + 1 = 11, and splits the literal after \0, because the zeros that follow would
        // otherwise be read as part of the octal escape.
        std::string text;
        const char* error;
    } bad[] = {
        {"", "0 rows; a board holds ten"},
        {nine, "9 rows; a board holds ten"},
        {nine + ten + ten, "line 11: an eleventh row"},
        {nine + "000000000\n", "line 10: 9 colours; a row holds ten"},
        {nine + "00000000000\n", "line 10: more than ten colours"},
        {"0000050000\n" + nine, "line 1: '5' is not a colour"},
        {nine + "000000000x", "line 10: 'x' is not a colour"},
        {nine + "0000000000 # no", "line 10: '#' is not a colour"},
        {std::string("00000\0"
                     "0000\n",
                     11) +
             nine,
         "line 1: byte 0x00 is not a colour"},
    };
    for (const auto& c : bad) {
        // Starts with a value that no board can hold, to show that a failed read leaves the
        // caller's colours as they were, even when good rows came before the bad one.
        std::vector<int> untouched = {7};
        EXPECT_FALSE(CommandLine::readBoard(c.text, untouched, &error)) << c.error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "wanted " << c.error << ", got " << error;
        EXPECT_EQ(untouched, std::vector<int>{7});
    }

    // The option reads its file and names it in what is wrong.
    TempFolder folder;
    const std::string good = folder.write("good.txt", nine + "0000000001\n");
    const Parsed parsed = parse({"--board", good.c_str()});
    ASSERT_EQ(parsed.result, OptionParser::kRun) << parsed.error;
    EXPECT_EQ(parsed.options.board, good);
    ASSERT_EQ(parsed.options.boardColours.size(), 100u);
    // The file's last line is the bottom row, so its closing 1 lands at index 9.
    EXPECT_EQ(parsed.options.boardColours[9], 1);
    const std::string missing = folder / "missing.txt";
    // The message gives the option, then the file, then the system's own words for the failure.
    EXPECT_EQ(parse({"--board", missing.c_str()}).error,
              "--board: cannot read " + missing + ": No such file or directory");
    const std::string shortBoard = folder.write("short.txt", nine);
    // A file that reads but holds no valid board is named as well, followed by the reason that the
    // board reader gives.
    EXPECT_EQ(parse({"--board", shortBoard.c_str()}).error,
              "--board: " + shortBoard + ": 9 rows; a board holds ten, the top row first");
    // 70000 bytes are more than the 65536 of 64 KiB. The file is only spaces, so without the limit
    // the complaint would be about missing rows.
    const std::string huge = folder.write("huge.txt", std::string(70000, ' '));
    EXPECT_EQ(parse({"--board", huge.c_str()}).error, "--board: cannot read " + huge + ": larger than 64 KiB");
    // A directory is a path that exists but has no text to read, and it must end in an error, not
    // in an empty board.
    EXPECT_EQ(parse({"--board", folder.path().c_str()}).error,
              "--board: cannot read " + folder.path() + ": Is a directory");
}
