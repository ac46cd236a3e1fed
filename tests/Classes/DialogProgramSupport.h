// The dialogs over the play scene through the game program: boards, scripts
// built frame by frame, the journal's dialog lines, the saved state and
// screenshots, for tests/Classes/test_dialogs_program.cpp.
#ifndef TESSERA_TESTS_CLASSES_DIALOGPROGRAMSUPPORT_H
#define TESSERA_TESTS_CLASSES_DIALOGPROGRAMSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "SaveDumpTestSupport.h"
#include "ScreenshotTestSupport.h"
#include "state/VariableBank.h"

namespace dialogtest {

using tessera_test::Outcome;
using tessera_test::value;

/** Where the dialogs' buttons stand on a 320 x 480 point screen, as "X Y". */
namespace win {
constexpr const char* kReplay = "160 165";
constexpr const char* kNext = "271 155";
constexpr const char* kMenu = "49 155";
constexpr const char* kButtons = "buy_replay@160,165;btn_next@271,155;btn_menu@49,155";
} // namespace win
namespace lose {
constexpr const char* kReplay = "115 250";
constexpr const char* kNextLevel = "205 250";
constexpr const char* kSkip = "160 175";
constexpr const char* kButtons = "buy_replay@115,250;buy_next@205,250;btn_common@160,175";
} // namespace lose
namespace over {
constexpr const char* kNewGame = "160 140";
constexpr const char* kMenu = "75 140";
constexpr const char* kButtons = "btn_newgame@160,140;btn_hscore_s@245,140;btn_menu@75,140";
} // namespace over
namespace pause {
constexpr const char* kButton = "300 458"; // the play scene's pause button
constexpr const char* kNewGame = "160 305";
constexpr const char* kPlay = "80 305";
constexpr const char* kMenu = "240 305";
constexpr const char* kMusic = "100 230";
constexpr const char* kSound = "220 230";
} // namespace pause

/** The colours 0 to 4 of a board by (row, col). */
using Colours = std::function<int(int, int)>;

/** The board file's text, the top row first. */
inline std::string boardText(const Colours& colour)
{
    std::string text;
    for (int row = 9; row >= 0; --row) {
        for (int col = 0; col < 10; ++col)
            text += static_cast<char>('0' + colour(row, col));
        text += '\n';
    }
    return text;
}

/** Four colours (red to pink) in which no two touching stars match. */
inline int lone(int row, int col)
{
    return 1 + (row + 2 * col) % 4;
}

/** Two yellow pairs, A at the bottom left and B at the top right, every other star alone. */
inline int twoPairs(int row, int col)
{
    return (row == 0 && col <= 1) || (row == 9 && col >= 8) ? 0 : lone(row, col);
}
/** Where pairs A and B of twoPairs are tapped. */
inline const char* const kPairA = "16 66";
inline const char* const kPairB = "272 354";

/** The design point of the star resting at (row, col), as "X Y". */
inline std::string star(int row, int col)
{
    return std::to_string(32 * col + 16) + " " + std::to_string(32 * row + 66);
}

/** A script, line by line. */
class Script {
public:
    Script& at(int frame, const std::string& command)
    {
        m_lines.emplace_back(frame, command);
        return *this;
    }
    Script& tap(int frame, const std::string& point) { return at(frame, "tap " + point); }
    /** A group selected by one tap and popped by the next, 20 frames later. */
    Script& pop(int frame, const std::string& point) { return tap(frame, point).tap(frame + 20, point); }
    /** The lines in frame order (a script's frames must not go back). */
    std::string text() const
    {
        std::vector<std::pair<int, std::string>> sorted = m_lines;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [frame, command] : sorted)
            text += std::to_string(frame) + " " + command + "\n";
        return text;
    }

private:
    std::vector<std::pair<int, std::string>> m_lines;
};

/** Every line of the event of that dialog. */
inline std::vector<const Journal::Entry*> dialogLines(const Outcome& run, const std::string& event,
                                                      const std::string& name)
{
    std::vector<const Journal::Entry*> found;
    for (const Journal::Entry* entry : run.lines("game", event))
        if (value(*entry, "name") == name)
            found.push_back(entry);
    return found;
}

/** The frame of the only line of the event of that dialog; 0 (a failure) when there is not exactly one. */
inline unsigned long onlyFrame(const Outcome& run, const std::string& event, const std::string& name)
{
    const auto lines = dialogLines(run, event, name);
    EXPECT_EQ(lines.size(), 1u) << event << " " << name << "\n" << run.journalText;
    return lines.size() == 1 ? lines[0]->frame : 0;
}

/** The effects played, as "frame name" without ".mp3", from frame `from` up to `to`. */
inline std::vector<std::string> effects(const Outcome& run, unsigned long from, unsigned long to = ~0ul)
{
    std::vector<std::string> played;
    for (const Journal::Entry* entry : run.lines("audio", "effect_play")) {
        std::string name = value(*entry, "name");
        if (entry->frame < from || entry->frame > to || name == "clearpop.aac" || name == "popsup.mp3")
            continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0)
            name.erase(name.size() - 4);
        played.push_back(std::to_string(entry->frame) + " " + name);
    }
    return played;
}

/** The scores reported to the leaderboard from frame `from` up to `to`. */
inline std::vector<std::string> submitted(const Outcome& run, unsigned long from = 0, unsigned long to = ~0ul)
{
    std::vector<std::string> scores;
    for (const Journal::Entry& entry : run.journal)
        if (entry.service == "gamecenter" && entry.find("score") && entry.frame >= from && entry.frame <= to)
            scores.push_back(value(entry, "score"));
    return scores;
}

/** The countdown values shown, in order. */
inline std::vector<std::string> countdown(const Outcome& run)
{
    std::vector<std::string> shown;
    for (const Journal::Entry* entry : run.lines("game", "countdown"))
        shown.push_back(value(*entry, "value"));
    return shown;
}

/** A screenshot that tells a dialog's panel and the lit stars of the win dialog. */
class Screenshot : public tessera_test::Screenshot {
public:
    using tessera_test::Screenshot::Screenshot;

    /** A light pixel: the panel of a dialog (the game shows nothing as light behind it). */
    bool light(float x, float y) const
    {
        const std::vector<int> p = at(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }

    /** A gold or yellow pixel (a lit star). */
    bool golden(float x, float y) const
    {
        const std::vector<int> p = at(x, y);
        return p[0] > 200 && p[1] > 140 && p[2] < 120;
    }
};

/** The saved state, read back through the state store. */
struct SavedState {
    int level = 0;
    int targetScore = 0;
    int score = 0;
    int coins = 0;
    int highestScore = 0;
    int gameState = 0;
    bool playing = false;
    bool music = false;
    bool sounds = false;
    int scoreLevel = 0;
    int steps = 0;
    int bombTimes = 0;
    bool rated = false;
    std::string game;
    std::map<int, int> levelScores;
    std::map<int, int> levelStars;
};

inline SavedState readSaved(const std::string& writable)
{
    SavedState saved;
    tessera_test::readState(writable, [&saved](const VariableBank& bank) {
        saved.level = bank.getLevel();
        saved.targetScore = bank.getLevelTargetScore();
        saved.score = bank.getScore();
        saved.coins = bank.getCoins();
        saved.highestScore = bank.getHighestScore();
        saved.gameState = bank.getGameState();
        saved.playing = bank.getIsPlayingGame();
        saved.music = bank.getIsPlayMusic();
        saved.sounds = bank.getIsPlaySounds();
        saved.scoreLevel = bank.getScoreLevel();
        saved.steps = bank.getSteps();
        saved.bombTimes = bank.getBombTimes();
        saved.rated = bank.getIsRated();
        saved.game = bank.getGameIdentity();
        for (int level = 1; level <= 5; ++level) {
            saved.levelScores[level] = bank.getLevelScore(level);
            saved.levelStars[level] = bank.getLevelStar(level);
        }
    });
    return saved;
}

/** The decoded lines of a save file, as "key = value". */
inline std::vector<std::string> decodedLines(const std::string& file)
{
    std::vector<std::string> lines;
    for (const auto& [key, text] : savedump_test::decoded(file))
        lines.push_back(key + " = " + text);
    return lines;
}

/** The stars of a saved board, without the number of the save that wrote them. */
inline std::vector<std::string> boardLines(const std::string& file)
{
    std::vector<std::string> stars;
    for (const std::string& line : decodedLines(file))
        if (line.rfind("save.", 0) != 0 && line.rfind("save ", 0) != 0)
            stars.push_back(line);
    return stars;
}

} // namespace dialogtest

#endif
