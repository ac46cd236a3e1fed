/*
 * Follows a text from a Localized_ file to the finished string: the parser turns lines into
 * entries, a lookup finds the key in the current language's file, and numbers then replace its
 * placeholders. The texts read, the current language and the resource root are shared by the whole
 * process, so the fixture forgets the texts and resets the language around each test. A test
 * writes its files into the sandbox, picks a language if it needs one, and then looks keys up. The
 * last test leaves the sandbox and checks the game's real files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "board/VariableCell.h"
#include "core/TSAutoreleasePool.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/LocalizedStrings.h"

using namespace tessera;

using Entries = std::map<std::string, std::string>;

namespace {

// Passes the size along with the pointer, so a NUL inside the text reaches the parser as an
// ordinary byte.
Entries parse(const std::string& text)
{
    Entries entries;
    parseLocalizedStrings(text.data(), text.size(), entries);
    return entries;
}

// Strings files in a sandboxed resource root; the language and the texts
// read are put back afterwards.
class LocalizedStringsTest : public ::testing::Test {
protected:
    void SetUp() override { purgeLocalizedStrings(); }
    void TearDown() override
    {
        VariableCell::sharedVariableCell()->setCurrentLanguage(kLanguageEnglish);
        // Without this, texts read from the sandbox would go on answering in later tests.
        purgeLocalizedStrings();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }
    // Setting the language alone changes nothing once texts are loaded; forgetting them makes the
    // next lookup read the file for the new language.
    void useLanguage(LanguageType language)
    {
        VariableCell::sharedVariableCell()->setCurrentLanguage(language);
        purgeLocalizedStrings();
    }

    // As a member it exists before SetUp runs and until after TearDown, so both work with the
    // sandbox in place.
    FileUtilsSandbox sandbox;
};

} // namespace

TEST(LocalizedStringsParser, LinesToEntries)
{
    const struct {
        const char* line;
        Entries entries;
    } cases[] = {
        {"\"Stage\" = \"Level %d\";", {{"Stage", "Level %d"}}},
        {" \t\"a b\"\t=\t\" x y \" ;", {{"a b", " x y \" "}}},
        {"\"a b\" = \" x y \";", {{"a b", " x y "}}},
        {"\"two\" = \"one\\ntwo\\n\";", {{"two", "one\ntwo\n"}}},
        {"\"eq\" = \"a=b\";", {{"eq", "a=b"}}},
        {"bare = value", {{"bare", "value"}}},
        {"\"crlf\" = \"v\";\r", {{"crlf", "v"}}},
        {"\"semis\" = \"v\";;;", {{"semis", "v"}}},
        {"\"empty\" = \"\";", {{"empty", ""}}},
        {"// a comment", {}},
        {"\"url\" = \"http://x\";", {}},
        {"/* block */", {}},
        {"\"k\" = \"v\"; */", {}},
        {"no equals sign", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.line), c.entries) << c.line;
}

TEST(LocalizedStringsParser, WholeFile)
{
    const std::string file = "/* texts */\n"
                             "\"k\" = \"first\";\n"
                             "\n"
                             "\"k\" = \"second\";\n"
                             "\"last\" = \"no newline\";";
    // When a key is repeated the first line wins, and the last line counts even without a newline.
    EXPECT_EQ(parse(file), (Entries{{"k", "first"}, {"last", "no newline"}}));
    // The 12 is the length of the line with its NUL, which stays in the value as one of its three
    // bytes.
    EXPECT_EQ(parse(std::string("\"n\" = \"a\0b\";", 12)), (Entries{{"n", std::string("a\0b", 3)}}));

    Entries none;
    parseLocalizedStrings(nullptr, 5, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(LocalizedStringsTest, LanguagePicksTheFile)
{
    sandbox.folder.write("res/Localized_en", "\"Win\" = \"Level Clear!\";\n");
    sandbox.folder.write("res/Localized_zh", "\"Win\" = \"过关！\";\n");
    sandbox.folder.write("res/Localized_jp", "\"Win\" = \"クリア！\";\n");
    // French and German have no file of their own here and get the English texts. The Japanese
    // file ends in "jp", not in the language code "ja".
    const struct {
        LanguageType language;
        const char* text;
    } cases[] = {
        {kLanguageEnglish, "Level Clear!"}, {kLanguageChinese, "过关！"},      {kLanguageJapanese, "クリア！"},
        {kLanguageFrench, "Level Clear!"},  {kLanguageGerman, "Level Clear!"},
    };
    for (const auto& c : cases) {
        useLanguage(c.language);
        EXPECT_STREQ(getLocalizedString("Win", ""), c.text) << c.language;
    }

    // The language is read once: a later change needs the texts forgotten.
    useLanguage(kLanguageJapanese);
    EXPECT_STREQ(getLocalizedString("Win", ""), "クリア！");
    // Set directly and not through useLanguage, so that the loaded texts stay and the Japanese one
    // still answers.
    VariableCell::sharedVariableCell()->setCurrentLanguage(kLanguageEnglish);
    EXPECT_STREQ(getLocalizedString("Win", ""), "クリア！");
}

TEST_F(LocalizedStringsTest, MissingKeysAnswerWithTheKeyItself)
{
    sandbox.folder.write("res/Localized_en", "\"Win\" = \"Level Clear!\";\n\"Blank\" = \"\";\n");
    // EXPECT_EQ on two char pointers compares addresses, so these checks ask for the caller's own
    // pointer back, not for an equal text. The key is held in a variable because two equal
    // literals need not share an address. A blank translation counts as missing, on the first
    // lookup and on the next. The pointer returned for a missing key lives only as long as the
    // caller's string.
    const char* key = "NoSuchKey";
    EXPECT_EQ(getLocalizedString(key, ""), key);
    const char* blank = "Blank";
    EXPECT_EQ(getLocalizedString(blank, ""), blank);
    EXPECT_EQ(getLocalizedString(blank, ""), blank);
    EXPECT_EQ(getLocalizedString(nullptr, ""), nullptr);
    // The same text object answers every time.
    EXPECT_EQ(getLocalizedString("Win", ""), getLocalizedString("Win", ""));
}

TEST_F(LocalizedStringsTest, UnreadableFileIsTriedAgain)
{
    const char* key = "Pause";
    // No file exists yet, so the key comes back. That failure must not be remembered: nothing is
    // purged before the next lookup, which has to find the new file.
    EXPECT_EQ(getLocalizedString(key, ""), key);
    sandbox.folder.write("res/Localized_en", "\"Pause\" = \"Paused\";\n");
    EXPECT_STREQ(getLocalizedString(key, ""), "Paused");
}

TEST(LocalizedStringsFormat, OnlyNumbersGivenAreSubstituted)
{
    // Only a plain "%d" uses up a value, and "%%" becomes one percent sign; other sequences such
    // as "%s", "%n" or "%5d" are copied as they are. So "%x%d%n" with 9 gives "%x9%n". With too
    // few values the remaining "%d" stays, and spare values are ignored, where printf would read
    // arguments that were never passed.
    const struct {
        const char* text;
        std::initializer_list<int> values;
        const char* result;
    } cases[] = {
        {"Level %d", {7}, "Level 7"},
        {"%d stars  %d pts", {3, 45}, "3 stars  45 pts"},
        {"You need %d coins.\nYou have %d.", {-50, 1}, "You need -50 coins.\nYou have 1."},
        {"%d %d", {1}, "1 %d"},
        {"%s and %d", {2}, "%s and 2"},
        {"%x%d%n", {9}, "%x9%n"},
        {"%5d", {1}, "%5d"},
        {"100%% sure %d", {3}, "100% sure 3"},
        {"ends in %", {}, "ends in %"},
        {"no numbers", {1, 2}, "no numbers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substituteNumbers(c.text, c.values), c.result) << c.text;
}

TEST_F(LocalizedStringsTest, FormatsATranslationSafely)
{
    sandbox.folder.write("res/Localized_en", "\"Stage\" = \"Level %d\";\n\"Bad\" = \"%s %d %d\";\n");
    EXPECT_EQ(formatLocalizedString("Stage", {12}), "Level 12");
    EXPECT_EQ(formatLocalizedString("Bad", {1}), "%s 1 %d");
    // A missing key is returned by the lookup and then serves as the format itself, so its "%d" is
    // filled in too.
    EXPECT_EQ(formatLocalizedString("Missing %d", {4}), "Missing 4");
}

TEST_F(LocalizedStringsTest, GeneratedFilesHoldEveryText)
{
    // From here the lookups read the game's own resources and no longer the sandbox.
    const std::string root = std::string(TESSERA_GAME_RESOURCE_DIR) + "/";
    TSFileUtils::purgeFileUtils();
    TSFileUtilsLinux::setResourceRoot(root);

    // The texts under these keys are names of font files, so each is also checked against the
    // fonts folder.
    static const char* const kFonts[] = {"FontNameTitleGreen", "FontNameTitleRed", "FontNameContent",
                                         "FontNameBtn",        "FontNameBonus",    "FontNamePanel"};
    static const char* const kTexts[] = {"GameStage",
                                         "GameTargetScore",
                                         "GameScore",
                                         "DailyBonus",
                                         "BonusGetted",
                                         "BonusGetDay1",
                                         "BonusGetDay2",
                                         "BonusGetDay3",
                                         "BonusGetDay4",
                                         "BonusGetDay5",
                                         "BonusGetDay6",
                                         "ScoreHistory",
                                         "NewGameConfirm",
                                         "NewGame",
                                         "ContinueGame",
                                         "Win",
                                         "ScoreLevel",
                                         "BestScore",
                                         "Lose",
                                         "skip",
                                         "Over",
                                         "Score",
                                         "Level",
                                         "Pause",
                                         "NoCoinTitle",
                                         "Store",
                                         "Rating",
                                         "RatingMessage",
                                         "RatingMessagePop",
                                         "Ratingyes",
                                         "Ratingno",
                                         "HelpRule1",
                                         "HelpRule2",
                                         "HelpRule3",
                                         "HelpRule4",
                                         "HelpRule5",
                                         "HelpRule6",
                                         "HelpRule7",
                                         "MenuBestScore"};
    // Each key is listed with as many values as its translations have places for: "Blocks" takes
    // two, 4 and 80.
    const struct {
        const char* key;
        std::initializer_list<int> values;
    } formats[] = {{"Stage", {12}},     {"Target", {3000}},    {"Bonus", {1980}},    {"Remain", {3}},
                   {"Blocks", {4, 80}}, {"NoCoin", {150, 20}}, {"BonusGetDay7", {9}}};

    for (LanguageType language : {kLanguageEnglish, kLanguageChinese, kLanguageJapanese}) {
        useLanguage(language);
        for (const char* key : kFonts) {
            const char* font = getLocalizedString(key, "");
            // A missing key comes back as the same pointer, so comparing addresses detects it even
            // if a translation happens to spell its key. ASSERT stops here because the font check
            // below would then look for a file named after the key.
            ASSERT_NE(font, key) << key << " in language " << language;
            EXPECT_TRUE(std::filesystem::exists(root + "fonts/" + font + ".fnt")) << font;
        }
        for (const char* key : kTexts)
            EXPECT_NE(getLocalizedString(key, ""), key) << key << " in language " << language;
        for (const auto& f : formats) {
            ASSERT_NE(getLocalizedString(f.key, ""), f.key) << f.key << " in language " << language;
            const std::string text = formatLocalizedString(f.key, f.values);
            // A percent sign left over means that a translation has more places than values or
            // uses a form other than "%d". The loop below finds the opposite case, a translation
            // that leaves a number out.
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
            for (int value : f.values)
                EXPECT_NE(text.find(std::to_string(value)), std::string::npos) << text;
        }
    }
    // The checks above would also pass if Japanese fell back to the English file; one known
    // Japanese word shows that the right file was read.
    useLanguage(kLanguageJapanese);
    EXPECT_STREQ(getLocalizedString("Win", ""), "クリア！");
}
