// The game in progress on disk: the board and the flying scores saved when
// the application resigns active, and read back by a continued game, on the
// real director with the game's resources.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameStateFiles.h"
#include "KilledSaveTestSupport.h"
#include "PlaySceneTestSupport.h"
#include "SaveDamageTestSupport.h"
#include "SaveDumpTestSupport.h"
#include "TempFolder.h"
#include "base/Journal.h"
#include "board/ScoreSprite.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "scene/TSScene.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"

using namespace tessera;

namespace {

using Mutation = std::function<void(TSDictionary*)>;

/**
 * Twenty groups of five, too small for a praise and its coins: each column's
 * lower half red or blue, its upper half yellow or green, by turns.
 */
int halves(int row, int col)
{
    if (row < 5)
        return col % 2 ? kCellBlue : kCellRed;
    return col % 2 ? kCellGreen : kCellYellow;
}

/** No two touching stars of one colour but the green pair at (0, 0) and (0, 1). */
int onePair(int row, int col)
{
    return row + col == 0 ? kCellGreen : (row + 2 * col) % 5;
}

// The file's key of a star's visibility (in two pieces: the member-name
// check would take it for a member).
const std::string kVisibleKey = std::string("m_") + "bVisible";

std::string key(const char* prefix, int index)
{
    return prefix + std::to_string(index);
}

/** Runs `change` on the plain form of the enciphered entry `name` of a save file, and enciphers it back. */
void changeEntry(TSDictionary* file, const std::string& name, const std::function<void(TSDictionary*)>& change)
{
    auto* entry = dynamic_cast<TSDictionary*>(file->objectForKey(name));
    ASSERT_NE(entry, nullptr) << name;
    TSDictionary* plain = decodeDictionary(entry);
    change(plain);
    file->setObject(encodeDictionary(plain), name);
}

Mutation setValue(const char* entry, const char* field, const char* text)
{
    return [=](TSDictionary* file) {
        changeEntry(file, entry, [=](TSDictionary* plain) { plain->setObject(TSString::create(text), field); });
    };
}

Mutation removeValue(const char* entry, const char* field)
{
    return [=](TSDictionary* file) {
        changeEntry(file, entry, [=](TSDictionary* plain) { plain->removeObjectForKey(field); });
    };
}

/** Leaves only the stars (and histories) below `count`. */
Mutation keepStars(int count)
{
    return [=](TSDictionary* file) {
        for (int i = count; i < 100; ++i) {
            file->removeObjectForKey(key("cellsprite_", i));
            file->removeObjectForKey(key("steps_", i));
        }
    };
}

class BoardSave : public playtest::PlaySceneTest {
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(folder / "data");
        TSFileUtilsLinux::setWritablePath(folder / "data");
        std::string error;
        ASSERT_TRUE(Journal::sharedJournal()->open(folder / "journal.log", &error)) << error;
    }

    void TearDown() override
    {
        Journal::sharedJournal()->close();
        TSFileUtilsLinux::setWritablePath("");
        PlaySceneTest::TearDown();
    }

    /** The file `name` of the newest save. */
    static std::string path(const char* name)
    {
        const std::vector<int> numbers = SaveGenerations::numbers();
        return numbers.empty() ? std::string() : SaveGenerations::folderOf(numbers.front()) + name;
    }
    std::string bytesOf(const char* name) const { return folder.read(path(name).substr(folder.path().size())); }
    std::string boardBytes() const { return bytesOf(GamePlayLayer::kCellInfoFileName); }
    std::string scoresBytes() const { return bytesOf(GamePlayLayer::kScoresInfoFileName); }
    /** What the newest save's file `name` holds, as the save tool prints it, but the number of the save that wrote it. */
    static savedump_test::Lines content(const char* name)
    {
        savedump_test::Lines lines = savedump_test::decoded(path(name));
        for (auto& [key, value] : lines)
            if (key == "save.number")
                value = "(the save's)";
        return lines;
    }

    /**
     * Puts `file` (signed) in the newest save as its file `name`, the save's
     * state naming it, and makes that save the one the game stands on again
     * (a launch's read into a store of its own: the shared one keeps what it
     * holds). With `sign` false the file keeps whatever digest it carries,
     * and the state is left as it is.
     */
    static void putInSave(const char* name, TSDictionary* file, bool sign = true)
    {
        const std::string place = path(name);
        ASSERT_FALSE(place.empty());
        if (sign) {
            const std::string digest = SaveFiles::sign(file);
            for (const std::string& holder : SaveGenerations::stateNames(VariableBank::kVariableFileName)) {
                const std::string at = place.substr(0, place.rfind('/') + 1) + holder;
                TSDictionary* plain = decodeDictionary(SaveFiles::readAsItStands(at));
                plain->setObject(TSString::create(digest), std::string("digest:") + name);
                TSDictionary* state = encodeDictionary(plain);
                SaveFiles::sign(state);
                ASSERT_TRUE(state->writeToFile(at.c_str()));
            }
        }
        ASSERT_TRUE(file->writeToFile(place.c_str()));
        relaunch();
    }

    /**
     * A launch's read of the saves into a store of its own (the shared one
     * keeps what it holds): the game then holds the board and flying scores
     * of the save it goes on from.
     */
    static void relaunch()
    {
        SavedGame::forget();
        VariableBank scratch;
        scratch.resetInfoFromFile();
    }

    /** What the application saves when it resigns active with the play scene running. */
    void saveGame() { ASSERT_TRUE(layer->saveGame()); }

    /** A later launch that continues the saved game: the store read back, then a new play scene. */
    void continueGame()
    {
        m_director->replaceScene(TSScene::create());
        frame();
        VariableCell::sharedVariableCell()->resetArrayCell();
        resetBank();
        SavedGame::forget();
        bank()->resetInfoFromFile();
        bank()->setFromType(kEnterContinue);
        TSScene* scene = GamePlayLayer::scene();
        layer = static_cast<GamePlayLayer*>(scene->getChildByTag(kTagGamePlay));
        ASSERT_NE(layer, nullptr);
        m_director->replaceScene(scene);
        frame();
    }

    std::vector<ScoreSprite*> flyingScores() const
    {
        std::vector<ScoreSprite*> found;
        if (TSArray* children = layer->getCellLayer()->getChildren()) {
            for (TSObject* child : *children)
                if (auto* flying = dynamic_cast<ScoreSprite*>(child))
                    found.push_back(flying);
        }
        return found;
    }

    int starsOnLayer() const
    {
        int count = 0;
        if (TSArray* children = layer->getCellLayer()->getChildren()) {
            for (TSObject* child : *children)
                count += dynamic_cast<CellSprite*>(child) != nullptr;
        }
        return count;
    }

    std::vector<CellSprite*> stars() const
    {
        std::vector<CellSprite*> all;
        for (unsigned int i = 0; i < cellCount(); ++i)
            all.push_back(cell(i));
        return all;
    }

    std::vector<Journal::Entry> journal() const
    {
        std::vector<Journal::Entry> entries;
        std::string error;
        EXPECT_TRUE(Journal::readFile(folder / "journal.log", entries, &error)) << error;
        return entries;
    }

    /** "score bonus left coins" of every level_end line, and the dialogs asked for. */
    std::vector<std::string> levelEnds() const
    {
        std::vector<std::string> lines;
        for (const Journal::Entry& entry : journal()) {
            if (entry.service != "game")
                continue;
            if (entry.event == "level_end")
                lines.push_back(*entry.find("score") + " " + *entry.find("bonus") + " " + *entry.find("left") +
                                " " + *entry.find("coins"));
            else if (entry.event == "dialog")
                lines.push_back("dialog " + *entry.find("name"));
        }
        return lines;
    }

    /**
     * The board file as the save wrote it, changed by `change` and put back
     * in the save as a sound file of it, or with the digest it had.
     */
    void writeBoard(const std::string& saved, const Mutation& change, bool keepDigest = false)
    {
        folder.write(path(GamePlayLayer::kCellInfoFileName).substr(folder.path().size()), saved);
        TSDictionary* file = SaveFiles::readAsItStands(path(GamePlayLayer::kCellInfoFileName));
        ASSERT_NE(file, nullptr);
        if (change)
            change(file);
        if (keepDigest)
            file = SaveFiles::readStored(path(GamePlayLayer::kCellInfoFileName));
        if (keepDigest && change)
            change(file);
        putInSave(GamePlayLayer::kCellInfoFileName, file, !keepDigest);
    }

    TempFolder folder;
};

} // namespace

TEST_F(BoardSave, AGameContinuedFromAnyMomentEndsAsTheUninterruptedOne)
{
    // Every group is tapped twice in a row: all twenty pop together, the
    // board empties, the full bonus flies to the counter and the win dialog
    // opens.
    struct Moment {
        const char* name;
        std::function<bool()> reached;
        GameState storedState; // what the dialog of the moment stores; kGameStateNone: nothing
    };
    const std::vector<Moment> moments = {
        {"", [] { return false; }, kGameStateNone},
        {"falling in",
         [] { return bank()->getGameState() == kGameStateGenerate && bank()->getGenerateRow() == 6; },
         kGameStateNone},
        {"a group selected", [] { return cellCount() == 100 && cell(0)->isSelected() && cell(40)->isSelected(); },
         kGameStateNone},
        {"stars bursting, scores flying",
         [this] { return flyingScores().size() >= 8 && !cell(99)->getScoreHandled(); }, kGameStateNone},
        {"the bonus flying", [this] { return bank()->getIsBonusAdded() && !flyingScores().empty(); },
         kGameStateNone},
        // The win dialog stores the level's end.
        {"the win dialog", [this] { return !levelEnds().empty(); }, kGameStateLevelEnd},
    };
    std::vector<std::string> expected;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        resetBank();
        bank()->setLevel(0);
        std::string error;
        ASSERT_TRUE(Journal::sharedJournal()->open(folder / "journal.log", &error)) << error;
        startGame(halves);
        bank()->setGameState(kGameStateGenerate);

        bool interrupted = false;
        auto advance = [&](const std::function<void()>& action) {
            action();
            if (interrupted || !moment.reached())
                return;
            interrupted = true;
            if (moment.storedState != kGameStateNone)
                bank()->setGameState(moment.storedState);
            const int shown = starsOnLayer();
            const size_t flying = flyingScores().size();
            const GameState state = bank()->getGameState();
            saveGame();
            const savedump_test::Lines board = content(GamePlayLayer::kCellInfoFileName);
            const savedump_test::Lines scores = content(GamePlayLayer::kScoresInfoFileName);

            continueGame();
            ASSERT_EQ(bank()->getGameState(), state);
            EXPECT_EQ(starsOnLayer(), state == kGameStateLevelEnd ? 0 : shown);
            EXPECT_EQ(flyingScores().size(), flying);
            for (CellSprite* star : stars()) {
                if (star->isSelected()) {
                    EXPECT_TRUE(star->isFrameDisplayed(star->getSelectedFrame()));
                }
            }
            // Saving the restored game writes the very same files.
            saveGame();
            EXPECT_EQ(content(GamePlayLayer::kCellInfoFileName), board);
            EXPECT_EQ(content(GamePlayLayer::kScoresInfoFileName), scores);
        };
        for (int i = 0; i < 600 && bank()->getGameState() != kGameStatePlaying; ++i)
            advance([this] { step(); });
        ASSERT_EQ(bank()->getGameState(), kGameStatePlaying);
        for (const int row : {0, 5}) {
            for (int col = 0; col < 10; ++col) {
                advance([this, row, col] { tap(row, col); });
                advance([this, row, col] { tap(row, col); });
            }
        }
        for (int i = 0; i < 900 && levelEnds().size() < 2; ++i)
            advance([this] { step(); });
        step(60);

        const std::vector<std::string> ends = levelEnds();
        if (expected.empty()) {
            // 20 x 5 x 5^2 points and the full bonus.
            ASSERT_EQ(ends, (std::vector<std::string>{"4500 2000 0 0", "dialog win"}));
            expected = ends;
            continue;
        }
        EXPECT_TRUE(interrupted);
        if (moment.storedState == kGameStateLevelEnd) {
            // Continued after its end, the level asks for its dialog again.
            expected.push_back("dialog win");
            EXPECT_EQ(cellCount(), 100u);
        }
        EXPECT_EQ(ends, expected);
        EXPECT_EQ(bank()->getScore(), 4500);
    }
}

TEST_F(BoardSave, TheFilesHoldEveryStarAndEveryFlyingScoreInOrder)
{
    startGame(halves);
    playNow();
    step(30);
    // Two flying scores among the stars, and a node of another kind.
    ScoreSprite* star = ScoreSprite::create(false);
    star->startFlight(25, TSPoint(16.0f, 66.0f));
    layer->getCellLayer()->addChild(star, 3);
    layer->getCellLayer()->addChild(TSNode::create(), 3);
    ScoreSprite* bonus = ScoreSprite::create(true);
    bonus->startFlight(2000, TSPoint(160.0f, 150.0f));
    layer->getCellLayer()->addChild(bonus, 3);
    saveGame();
    const std::string number = std::to_string(SaveGenerations::numbers().front());

    savedump_test::Lines board = savedump_test::decoded(path(GamePlayLayer::kCellInfoFileName));
    // Last, the number of the save and the game's identity (16 hexadecimal digits).
    ASSERT_GE(board.size(), 2u);
    EXPECT_EQ(board[board.size() - 2], (std::pair<std::string, std::string>("save.number", number)));
    EXPECT_EQ(board.back().first, "save.game");
    EXPECT_EQ(board.back().second, bank()->getGameIdentity());
    EXPECT_EQ(board.back().second.size(), 16u);
    board.resize(board.size() - 2);
    ASSERT_EQ(board.size(), 100u * 36u);
    const std::vector<std::string> keys = {"col",
                                           "row",
                                           "oriCol",
                                           "oriRow",
                                           "oriCellType",
                                           "endRow",
                                           "endCol",
                                           "cellType",
                                           "actionState",
                                           "danceTimeNow",
                                           "keepTime",
                                           "keepTimeNow",
                                           "keepTimeToBomb",
                                           "waitTimeOver",
                                           "isFallingHandled",
                                           "jumpUp_Time",
                                           "disAppearIndex",
                                           "fallDistance",
                                           "moveToLeftDistance",
                                           "startSpeed",
                                           "effected",
                                           "scoreHandled",
                                           "shakedY",
                                           "initPositionY",
                                           "frameSelected",
                                           "score",
                                           "isBomb",
                                           kVisibleKey,
                                           "tag",
                                           "positionX",
                                           "positionY",
                                           "blinkFrequney",
                                           "targetPositionY",
                                           "isDancing",
                                           "t"};
    for (int index : {0, 57, 99}) {
        SCOPED_TRACE(index);
        const int row = index / 10;
        const int col = index % 10;
        const std::string prefix = "cellsprite_" + std::to_string(index) + ".";
        std::map<std::string, std::string> values;
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto& [name, value] = board[static_cast<size_t>(index) * 36 + i];
            EXPECT_EQ(name, prefix + keys[i]);
            values[keys[i]] = value;
        }
        const std::map<std::string, std::string> known = {
            {"col", std::to_string(col)},
            {"row", std::to_string(row)},
            {"oriCellType", std::to_string(halves(row, col))},
            {"cellType", std::to_string(halves(row, col))},
            {"actionState", "3"},
            {"keepTime", "0.000000"},
            {"waitTimeOver", "false"},
            {"jumpUp_Time", "300"},
            {"disAppearIndex", "-1"},
            {kVisibleKey, "true"},
            {"tag", std::to_string(index)},
            {"positionX", std::to_string(32 * col + 16) + ".000000"},
            {"positionY", std::to_string(32 * row + 66) + ".000000"},
            {"blinkFrequney", "40"},
            {"targetPositionY", std::to_string(32 * row + 66) + ".000000"},
            {"isDancing", "false"},
        };
        for (const auto& [name, value] : known)
            EXPECT_EQ(values[name], value) << name;
        // The history: the place where the star was made, at step 0.
        EXPECT_EQ(board[static_cast<size_t>(index) * 36 + 35],
                  (std::pair<std::string, std::string>("steps_" + std::to_string(index) + ".step_" +
                                                           std::to_string(row) + "_" + std::to_string(col) + "_0",
                                                       std::to_string(row) + "_" + std::to_string(col) + "_" +
                                                           std::to_string(halves(row, col)))));
    }

    // The flying scores numbered from 0, other nodes skipped.
    savedump_test::Lines scores = savedump_test::decoded(path(GamePlayLayer::kScoresInfoFileName));
    ASSERT_GE(scores.size(), 2u);
    EXPECT_EQ(scores[scores.size() - 2], (std::pair<std::string, std::string>("save.number", number)));
    EXPECT_EQ(scores.back(), (std::pair<std::string, std::string>("save.game", bank()->getGameIdentity())));
    scores.resize(scores.size() - 2);
    ASSERT_EQ(scores.size(), 30u);
    const TSPoint target = VariableCell::sharedVariableCell()->getScorePosition();
    const TSPoint speed = (target - TSPoint(16.0f, 66.0f)) / 1000.0f * 4.0f;
    auto f = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
        return std::string(text);
    };
    const savedump_test::Lines first(scores.begin(), scores.begin() + 15);
    EXPECT_EQ(first, (savedump_test::Lines{{"score_0.score", "25"},
                                           {"score_0.alpha", "1.000000"},
                                           {"score_0.isBonus", "false"},
                                           {"score_0.scale", "1.000000"},
                                           {"score_0.oriDistance", f(star->getOriDistance())},
                                           {"score_0.vSpeedX", f(speed.x)},
                                           {"score_0.vSpeedY", f(speed.y)},
                                           {"score_0.vSpeedHalfX", f(speed.x / 2)},
                                           {"score_0.vSpeedHalfY", f(speed.y / 2)},
                                           {"score_0.vSpeedThirdX", f(tsPointNormalize(speed).x * 0.2f)},
                                           {"score_0.vSpeedThirdY", f(tsPointNormalize(speed).y * 0.2f)},
                                           {"score_0.vSpeedQX", f(tsPointNormalize(speed).x * 0.08f)},
                                           {"score_0.vSpeedQY", f(tsPointNormalize(speed).y * 0.08f)},
                                           {"score_0.positionX", "16.000000"},
                                           {"score_0.positionY", "66.000000"}}));
    EXPECT_EQ(scores[15], (std::pair<std::string, std::string>("score_1.score", "2000")));
    EXPECT_EQ(scores[17], (std::pair<std::string, std::string>("score_1.isBonus", "true")));

    // With no star and no flying score both files hold the save's stamp only.
    VariableCell::sharedVariableCell()->resetArrayCell();
    layer->clearCellLayer();
    saveGame();
    const savedump_test::Lines stampOnly = {{"save.number", std::to_string(SaveGenerations::numbers().front())},
                                            {"save.game", bank()->getGameIdentity()}};
    EXPECT_EQ(savedump_test::decoded(path(GamePlayLayer::kCellInfoFileName)), stampOnly);
    EXPECT_EQ(savedump_test::decoded(path(GamePlayLayer::kScoresInfoFileName)), stampOnly);
}

TEST_F(BoardSave, ABoardFileIsRestoredWholeOrNotAtAll)
{
    // A board with a history: the pair popped, the stars above it fallen.
    startGame(onePair);
    playNow();
    tap(0, 1);
    tap(0, 1);
    step(90);
    layer->saveCellsInfo();
    const std::string saved = boardBytes();

    auto copyEntry = [](const char* from, const char* to) {
        return [=](TSDictionary* file) { file->setObject(file->objectForKey(from), to); };
    };
    auto swapEntries = [](const char* a, const char* b) {
        return [=](TSDictionary* file) {
            TSObject* first = file->objectForKey(a);
            first->retain();
            file->setObject(file->objectForKey(b), a);
            file->setObject(first, b);
            first->release();
        };
    };
    auto setPlain = [](const char* entry) {
        return [=](TSDictionary* file) { file->setObject(TSString::create("text"), entry); };
    };
    // Star 3 was made on (0, 3), in colour 1.
    const struct {
        const char* name;
        Mutation change;
        bool restored;
        GameState state = kGameStatePlaying;
        int generatedRows = 10;
        bool keepDigest = false;
    } cases[] = {
        {"as saved", nullptr, true},
        // A value that reads, in a file whose digest says otherwise.
        {"the row a new star falls in from, the digest kept", setValue("cellsprite_3", "row", "10"), false,
         kGameStatePlaying, 10, true},
        {"a colour past pink", setValue("cellsprite_3", "cellType", "5"), false},
        {"a negative colour", setValue("cellsprite_3", "cellType", "-1"), false},
        {"a first colour past pink", setValue("cellsprite_3", "oriCellType", "9"), false},
        {"a row above the board", setValue("cellsprite_3", "row", "11"), false},
        {"the row a new star falls in from", setValue("cellsprite_3", "row", "10"), true},
        {"a column right of the board", setValue("cellsprite_3", "col", "10"), false},
        {"a target row below the board", setValue("cellsprite_3", "endRow", "-1"), false},
        {"a target column right of the board", setValue("cellsprite_3", "endCol", "10"), false},
        {"motion state 1", setValue("cellsprite_3", "actionState", "1"), false},
        {"motion state 10", setValue("cellsprite_3", "actionState", "10"), false},
        {"motion state 9", setValue("cellsprite_3", "actionState", "9"), true},
        {"a number with a tail", setValue("cellsprite_3", "positionX", "16.0px"), false},
        {"a float that is no number", setValue("cellsprite_3", "keepTime", "nan"), false},
        {"an integer past the int range", setValue("cellsprite_3", "score", "2147483648"), false},
        {"a boolean that is no word of the file", setValue("cellsprite_3", "isBomb", "yes"), false},
        {"a missing value", removeValue("cellsprite_3", "t"), false},
        {"a missing star", [](TSDictionary* file) { file->removeObjectForKey("cellsprite_37"); }, false},
        {"99 stars", keepStars(99), false},
        {"a star 100, not read", copyEntry("cellsprite_0", "cellsprite_100"), true},
        {"two stars swapped", swapEntries("cellsprite_3", "cellsprite_4"), false},
        {"a star that is no dictionary", setPlain("cellsprite_5"), false},
        {"a history that is no dictionary", setPlain("steps_5"), false},
        {"no history", [](TSDictionary* file) { file->removeObjectForKey("steps_5"); }, true},
        {"a history off the board", setValue("steps_3", "step_0_3_0", "12_3_1"), false},
        {"a history colour past pink", setValue("steps_3", "step_0_3_0", "0_3_7"), false},
        {"a history that is no place", setValue("steps_3", "step_0_3_0", "0_3"), false},
        {"a history of another star", setValue("steps_3", "step_9_9_0", "0_3_1"), false},
        {"a history of a pop", setValue("steps_3", "step_0_3_4", "-1_-1_1"), true},
        {"the 40 stars of four rows falling in", keepStars(40), true, kGameStateGenerate, 4},
        {"41 stars with four rows falling in", keepStars(41), false, kGameStateGenerate, 4},
        {"no star before the first row falls in", keepStars(0), true, kGameStateGenerate, 0},
        {"no star in play", keepStars(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBoard(saved, c.change, c.keepDigest);
        bank()->setGameState(c.state);
        bank()->setGenerateRow(c.generatedRows);
        layer->clearCellLayer();
        const std::vector<CellSprite*> before = stars();
        EXPECT_EQ(layer->resetCellsInfo(), c.restored);
        if (!c.restored) {
            EXPECT_EQ(stars(), before);
            EXPECT_EQ(starsOnLayer(), 0);
            continue;
        }
        const unsigned int count =
            c.state == kGameStateGenerate ? 10u * static_cast<unsigned int>(c.generatedRows) : 100u;
        ASSERT_EQ(cellCount(), count);
        int visible = 0;
        for (unsigned int i = 0; i < count; ++i) {
            EXPECT_EQ(cell(i)->getOriRow() * 10 + cell(i)->getOriCol(), static_cast<int>(i));
            visible += cell(i)->isVisible();
        }
        EXPECT_EQ(starsOnLayer(), visible);
    }
    bank()->setGameState(kGameStatePlaying);
    bank()->setGenerateRow(10);

    // The stars' own restore: the tenth place's flag and the selected look.
    writeBoard(saved, setValue("cellsprite_3", "actionState", "4"));
    ASSERT_TRUE(layer->resetCellsInfo());
    EXPECT_TRUE(cell(3)->isFrameDisplayed(cell(3)->getSelectedFrame()));
    EXPECT_FALSE(cell(4)->isFrameDisplayed(cell(4)->getSelectedFrame()));
    for (unsigned int i = 0; i < 100; ++i)
        EXPECT_EQ(cell(i)->getIsTen(), cell(i)->getEndRow() == 5 && cell(i)->getEndCol() == 5) << i;

    // A file that is not a property list, or none: the launch holds no board.
    const std::vector<CellSprite*> before = stars();
    folder.write(path(GamePlayLayer::kCellInfoFileName).substr(folder.path().size()),
                 "<plist><dict><key>cellsprite_0");
    relaunch();
    EXPECT_FALSE(layer->resetCellsInfo());
    std::filesystem::remove(path(GamePlayLayer::kCellInfoFileName));
    relaunch();
    EXPECT_FALSE(layer->resetCellsInfo());
    EXPECT_EQ(stars(), before);
}

TEST_F(BoardSave, TheFlyingScoresComeBackFlying)
{
    startGame(onePair);
    playNow();
    ScoreSprite* star = ScoreSprite::create(false);
    star->startFlight(25, TSPoint(16.0f, 66.0f));
    layer->getCellLayer()->addChild(star, 3);
    ScoreSprite* bonus = ScoreSprite::create(true);
    bonus->startFlight(2000, TSPoint(160.0f, 150.0f));
    layer->getCellLayer()->addChild(bonus, 3);
    saveGame();
    const std::string saved = scoresBytes();
    const savedump_test::Lines savedContent = content(GamePlayLayer::kScoresInfoFileName);
    // The newest save's: each save of the game makes a new one.
    auto scoresFile = [] { return path(GamePlayLayer::kScoresInfoFileName); };
    auto restoreSaved = [&] {
        folder.write(scoresFile().substr(folder.path().size()), saved);
        putInSave(GamePlayLayer::kScoresInfoFileName, SaveFiles::readAsItStands(scoresFile()));
    };

    auto rename = [](TSDictionary* scores) {
        // Whatever the keys, the file's order.
        scores->setObject(scores->objectForKey("score_0"), "later");
        scores->setObject(scores->objectForKey("score_1"), "earlier");
        scores->removeObjectForKey("score_0");
        scores->removeObjectForKey("score_1");
    };
    const struct {
        const char* name;
        Mutation change;
        bool restored;
        std::vector<int> scores; // restored, in child order
        bool bonusFlag;          // set before the restore
    } cases[] = {
        {"as saved", nullptr, true, {25, 2000}, true},
        {"under other keys", rename, true, {25, 2000}, true},
        {"none",
         [](TSDictionary* scores) {
             scores->removeObjectForKey("score_0");
             scores->removeObjectForKey("score_1");
         },
         true,
         {},
         false},
        {"a score that is no dictionary",
         [](TSDictionary* scores) { scores->setObject(TSString::create("25"), "score_1"); },
         false,
         {},
         true},
        {"a missing alpha", removeValue("score_0", "alpha"), false, {}, true},
        {"an alpha that is no number", setValue("score_0", "alpha", "inf"), false, {}, true},
        {"a bonus flag that is no boolean", setValue("score_1", "isBonus", "1"), false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(scoresFile().substr(folder.path().size()), saved);
        TSDictionary* scores = SaveFiles::readAsItStands(scoresFile());
        ASSERT_NE(scores, nullptr);
        if (c.change)
            c.change(scores);
        putInSave(GamePlayLayer::kScoresInfoFileName, scores);
        layer->clearCellLayer();
        bank()->setIsBonusAdded(true);
        EXPECT_EQ(layer->resetScoresInfo(), c.restored);
        std::vector<int> restored;
        for (ScoreSprite* flying : flyingScores())
            restored.push_back(flying->getScore());
        EXPECT_EQ(restored, c.scores);
        EXPECT_EQ(bank()->getIsBonusAdded(), c.bonusFlag);
    }

    // As saved: each flies on from where it was, and saves the same again.
    restoreSaved();
    layer->clearCellLayer();
    ASSERT_TRUE(layer->resetScoresInfo());
    const std::vector<ScoreSprite*> back = flyingScores();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[0]->getIsBonus());
    EXPECT_TRUE(back[1]->getIsBonus());
    EXPECT_TRUE(back[0]->getPosition().equals(TSPoint(16.0f, 66.0f)));
    EXPECT_TRUE(back[1]->getPosition().equals(TSPoint(160.0f, 150.0f)));
    EXPECT_FLOAT_EQ(back[0]->getOriDistance(), star->getOriDistance());
    EXPECT_EQ(back[0]->getChildrenCount(), 1u) << "its number";
    layer->saveScoresInfo();
    EXPECT_EQ(content(GamePlayLayer::kScoresInfoFileName), savedContent);
    // Their points arrive, once each, and the bonus clears its flag.
    bank()->setScoreWillAdd(0);
    step(90);
    EXPECT_TRUE(flyingScores().empty());
    EXPECT_EQ(bank()->getScore() + bank()->getScoreWillAdd(), 2025);
    EXPECT_FALSE(bank()->getIsBonusAdded());

    // No file in the save: nothing flies, the flag is cleared. A file that
    // does not read: the launch holds none, and none is restored.
    const std::string file = scoresFile();
    std::filesystem::remove(file);
    for (const std::string& holder : SaveGenerations::stateNames(VariableBank::kVariableFileName)) {
        const std::string at = file.substr(0, file.rfind('/') + 1) + holder;
        TSDictionary* plain = decodeDictionary(SaveFiles::readAsItStands(at));
        plain->removeObjectForKey(std::string("digest:") + GamePlayLayer::kScoresInfoFileName);
        TSDictionary* state = encodeDictionary(plain);
        SaveFiles::sign(state);
        ASSERT_TRUE(state->writeToFile(at.c_str()));
    }
    relaunch();
    bank()->setIsBonusAdded(true);
    EXPECT_TRUE(layer->resetScoresInfo());
    EXPECT_FALSE(bank()->getIsBonusAdded());
    restoreSaved();
    folder.write(scoresFile().substr(folder.path().size()), "<plist><dict><key>score_0");
    // The save alone: a launch would go back to a whole save before it.
    for (const int number : SaveGenerations::numbers())
        if (number != SaveGenerations::numbers().front())
            std::filesystem::remove_all(SaveGenerations::folderOf(number));
    relaunch();
    EXPECT_FALSE(layer->resetScoresInfo());
    EXPECT_TRUE(flyingScores().empty());
}

TEST_F(BoardSave, AContinuedGameWithADamagedFileStartsItsLevelAgain)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"board", GamePlayLayer::kCellInfoFileName},
        {"flying scores", GamePlayLayer::kScoresInfoFileName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetSaves();
        resetBank();
        startGame(onePair);
        playNow();
        tap(0, 1);
        tap(0, 1);
        step(15);
        ASSERT_FALSE(flyingScores().empty());
        // 4000 before the level, 1000 of its 1200 counted; 12 coins, 8 counted.
        bank()->setLevelStartScore(4000);
        bank()->setScore(5000);
        bank()->setScoreLevel(1200);
        bank()->setScoreWillAdd(200);
        bank()->setCoins(50);
        bank()->setCoinsLevel(12);
        bank()->setCoinsWillAdd(4);
        saveGame();
        ASSERT_TRUE(savedamage::flipByteInPlace(path(c.file)));
        const std::vector<CellSprite*> before = stars();

        continueGame();
        EXPECT_EQ(bank()->getGameState(), kGameStateIntro);
        EXPECT_EQ(bank()->getScore(), 4000);
        EXPECT_EQ(bank()->getCoins(), 42);
        EXPECT_EQ(cellCount(), 0u);
        EXPECT_EQ(layer->getCellLayer()->getChildrenCount(), 0u);
        ASSERT_TRUE(runUntil(kGameStatePlaying, 900));
        ASSERT_EQ(cellCount(), 100u);
        for (unsigned int i = 0; i < 100; ++i)
            EXPECT_TRUE(cell(i)->isVisible() && cell(i)->getCellType() == onePair(i / 10, i % 10)) << i;
    }
}

TEST_F(BoardSave, KilledWhileSavingLeavesALoadableGame)
{
    // A board with stars bursting and scores flying, saved in two versions
    // that differ in both files.
    startGame(halves);
    playNow();
    tap(0, 0);
    tap(0, 0);
    step(20);
    ASSERT_FALSE(flyingScores().empty());
    int interruptedWrites = 0;
    killedsave::killWhileSaving(
        SaveGenerations::folder(), {}, 30,
        [this](int variant) {
            cell(50)->setKeepTime(static_cast<float>(variant));
            flyingScores().front()->setPositionX(static_cast<float>(100 + variant));
            layer->saveGame();
        },
        [this] {
            // The game loads from what is there (and goes on from it).
            SavedGame::forget();
            VariableBank scratch;
            scratch.resetInfoFromFile();
            layer->clearCellLayer();
            ASSERT_TRUE(layer->resetCellsInfo());
            ASSERT_TRUE(layer->resetScoresInfo());
            const float keepTime = cell(50)->getKeepTime();
            EXPECT_TRUE(keepTime == 0.0f || keepTime == 1.0f) << keepTime;
            EXPECT_EQ(flyingScores().front()->getPositionX(), 100.0f + keepTime) << "one save, whole";
        },
        interruptedWrites);
    EXPECT_GT(interruptedWrites, 0);
}

TEST_F(BoardSave, ASaveCutShortBeforeItsSwitchContinuesFromTheSaveBefore)
{
    // Saved with the pair intact; then the pair popped and a save killed
    // after its board and scores files, before its state and its switch,
    // twice in a row (the second after continuing from the first). The
    // continued game takes the last save switched in, so the pair is there
    // again with the score as saved: nothing counted twice.
    startGame(onePair);
    playNow();
    saveGame();
    const int number = SaveGenerations::numbers().front();
    for (int cut = 1; cut <= 2; ++cut) {
        SCOPED_TRACE("cut save " + std::to_string(cut));
        tap(0, 1);
        tap(0, 1);
        step(15);
        ASSERT_FALSE(flyingScores().empty());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveGenerations::Commit commit(SaveGenerations::numbers().front());
            const bool written =
                commit.write(GamePlayLayer::kCellInfoFileName, GamePlayLayer::cellsInfo()) &&
                commit.write(GamePlayLayer::kScoresInfoFileName, GamePlayLayer::scoresInfo(layer->getCellLayer()));
            _exit(written ? 0 : 1); // killed: the save is not switched in
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        continueGame();
        EXPECT_EQ(SaveGenerations::numbers().front(), number + cut - 1);
        EXPECT_EQ(bank()->getGameState(), kGameStatePlaying);
        ASSERT_EQ(cellCount(), 100u);
        EXPECT_TRUE(cell(0)->isVisible() && cell(1)->isVisible());
        EXPECT_TRUE(flyingScores().empty());
        EXPECT_EQ(bank()->getScore(), 0);
        // The continued game saves (as the launch does) under a new number.
        saveGame();
    }
}

TEST_F(BoardSave, AReplayedLevelSavedWhileItsStarsFallInComesBackTheSame)
{
    // A replay keeps all 100 stars in the array while the rows fall in again
    // one by one: saved after three rows, the level goes on falling in from
    // the fourth with the same stars, nothing taken back twice.
    startGame(halves);
    playNow();
    bank()->setScore(300);
    bank()->setScoreLevel(0);
    layer->replayLevel();
    // The intro's banners skipped; the rows placed one by one.
    bank()->setGameState(kGameStateGenerate);
    auto placeRowsUpTo = [this](int rows) {
        for (int i = 0; i < 40 && bank()->getGenerateRow() < rows; ++i)
            layer->generateRow(1.0f);
    };
    placeRowsUpTo(3);
    ASSERT_EQ(bank()->getGenerateRow(), 3);
    ASSERT_EQ(cellCount(), 100u);
    saveGame();

    continueGame();
    EXPECT_EQ(bank()->getGameState(), kGameStateGenerate);
    EXPECT_EQ(bank()->getGenerateRow(), 3);
    EXPECT_EQ(bank()->getScore(), 300);
    ASSERT_EQ(cellCount(), 100u);
    EXPECT_EQ(starsOnLayer(), 30);
    placeRowsUpTo(10);
    ASSERT_EQ(cellCount(), 100u);
    EXPECT_EQ(starsOnLayer(), 100);
    for (unsigned int i = 0; i < 100; ++i)
        EXPECT_EQ(cell(i)->getCellType(), halves(i / 10, i % 10)) << i;
}

TEST_F(BoardSave, HandEditedExtremesRestartTheLevelWithoutOverflow)
{
    // The state edited by hand to the ends of the int range (without a
    // digest, as an older release wrote it), the board gone: the continued
    // level starts again, its score never below 0.
    startGame(onePair);
    playNow();
    bank()->setScore(700);
    saveGame();
    std::filesystem::remove(path(GamePlayLayer::kCellInfoFileName));
    for (const std::string& holder : SaveGenerations::stateNames(VariableBank::kVariableFileName)) {
        TSDictionary* file = decodeDictionary(SaveFiles::readAsItStands(path(holder.c_str())));
        for (const char* key : {"scoreLevel", "coinsLevel", "levelStartScore"})
            file->setObject(TSString::create("-2147483648"), key);
        for (const char* key : {"scoreWillAdd", "coinsWillAdd"})
            file->setObject(TSString::create("2147483647"), key);
        ASSERT_TRUE(encodeDictionary(file)->writeToFile(path(holder.c_str()).c_str()));
    }

    continueGame();
    EXPECT_EQ(bank()->getGameState(), kGameStateIntro);
    EXPECT_GE(bank()->getScore(), 0);
    EXPECT_LE(bank()->getScore(), 700);
    EXPECT_GE(bank()->getCoins(), 0);
    EXPECT_EQ(bank()->getScoreLevel(), 0);
}

TEST_F(BoardSave, SavesKilledAtAnyMomentContinueAsOneWholeSave)
{
    // A child saves two games in turn, without pause, until it is killed;
    // whatever moment the kill comes, the continued game is one whole save:
    // the state with the board of its own save, never of the other game.
    startGame(halves);
    playNow();
    int whole = 0;
    for (int round = 0; round < 16; ++round) {
        ASSERT_EQ(cellCount(), 100u);
        // The child says when its first save has ended, so that the kill
        // lands among the saves that follow however slow the machine is.
        int firstSaved[2];
        ASSERT_EQ(pipe(firstSaved), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(firstSaved[0]);
            CellSprite* star = cell(50);
            for (int i = 0;; ++i) {
                bank()->setScore(1000 + i % 2);
                star->setKeepTime(static_cast<float>(i % 2));
                layer->saveGame();
                if (i == 0) {
                    const char done = 1;
                    (void)!write(firstSaved[1], &done, 1);
                    close(firstSaved[1]);
                }
            }
        }
        close(firstSaved[1]);
        char done = 0;
        (void)!read(firstSaved[0], &done, 1);
        close(firstSaved[0]);
        usleep(static_cast<useconds_t>(7919 * round % 60000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        continueGame();
        if (bank()->getGameState() != kGameStatePlaying) {
            // Killed before its first save ended: the level starts again.
            EXPECT_LT(bank()->getScore(), 1000) << "round " << round;
            playNow();
            continue;
        }
        ++whole;
        ASSERT_EQ(cellCount(), 100u);
        const int variant = bank()->getScore() - 1000;
        ASSERT_TRUE(variant == 0 || variant == 1) << "round " << round << ": score " << bank()->getScore();
        EXPECT_EQ(cell(50)->getKeepTime(), static_cast<float>(variant)) << "round " << round;
    }
    EXPECT_GE(whole, 4);
}
