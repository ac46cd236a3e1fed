/*
 * Plays the part of Game Center on top of two tab-separated files in the platform folder: scores
 * are appended line by line, while achievements are read and rewritten as a whole. A request is
 * journalled at the call and then posted to the main-thread queue; the posted task does the file
 * work, journals the outcome and runs the completion with an error text that is empty on success.
 * Signing in sets the flag that most requests check through refusal(), and observers hear of its
 * changes. Loading scores needs no sign-in, and bestScore answers directly without the queue.
 */
#include "services/GameCenterService.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "base/platformFiles.h"
#include "files/tsOwnFiles.h"

namespace {

// The readers have no special case for the header: its last column is a word, fails the number
// parse and is skipped like a damaged line. A header name that reads as a number would break this.
const char* const kScoresHeader = "time\tplayer\tleaderboard\tscore\n";
const char* const kAchievementsHeader = "achievement\tpercent\n";

void journal(const char* event, std::initializer_list<Journal::Field> fields)
{
    Journal::sharedJournal()->write("gamekit", event, fields);
}

/** Runs `task` on the main thread on a later frame. */
void later(MainThreadQueue::Task task)
{
    MainThreadQueue::sharedQueue()->post(std::move(task));
}

/** The tab-separated fields of a line, unescaped; false for a malformed one. */
bool splitLine(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    size_t start = 0;
    while (true) {
        // Splits on raw tabs first and unescapes each piece afterwards, so a tab that comes out of
        // an escape stays inside its field. An empty line gives one empty field, and a trailing
        // tab gives an empty last field.
        const size_t tab = line.find('\t', start);
        std::string field;
        if (!Journal::unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start),
                               field))
            return false;
        fields.push_back(field);
        if (tab == std::string::npos)
            return true;
        start = tab + 1;
    }
}

bool readNumber(const std::string& text, double& value)
{
    // strtod reads nothing from an empty text, which leaves `end` at the end of the text and would
    // pass as 0 below.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "12x" is refused. errno was cleared first because strtod
    // sets it on a range error but does not reset it, and isfinite turns away "inf" and "nan",
    // which strtod accepts.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool readWhole(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    // Out-of-range numbers are refused here; strtoll alone would return the nearest limit. "1e3"
    // fails too, since parsing stops at the "e".
    return errno == 0 && end == text.c_str() + text.size();
}

std::string row(std::initializer_list<std::string> columns)
{
    std::string line;
    for (const std::string& column : columns) {
        if (!line.empty())
            line += '\t';
        Journal::appendEscaped(line, column);
    }
    return line + '\n';
}

/**
 * Hands the unescaped fields of every line of a stand-in file in the
 * platform folder that has `columns` of them to `row`; false with the
 * reason when there is no platform folder (a missing file has no rows).
 */
bool forEachRow(const char* file, size_t columns, const std::function<void(const std::vector<std::string>&)>& row,
                std::string& error)
{
    const std::string folder = platformFolder(&error);
    if (folder.empty())
        return false;
    std::string text;
    bool missing = false;
    if (!tessera::tsReadOwnFile(folder + file, text, GameCenterService::kTableCeiling, &missing, &error)) {
        // A missing file counts as success with no rows, so its reason is cleared:
        // loadAchievements goes by the error text and not by the returned value.
        error = missing ? "" : "cannot read " + error;
        return missing;
    }
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline still counts. For "a\nb" the first end is 1; the second
        // search finds nothing, min() gives 3, and start becomes 4, which ends the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        // Lines with bad escapes or the wrong number of fields are passed over, and reading goes
        // on with the next line.
        if (splitLine(text.substr(start, end - start), fields) && fields.size() == columns)
            row(fields);
        start = end + 1;
    }
    return true;
}

/** Whether a score reported at `time` counts in the time scope at `now`. */
bool inScope(long long time, GameCenterService::TimeScope scope, long long now)
{
    // The spans are in seconds and slide back from `now`; they do not follow calendar days. A
    // score 82800 seconds old (23 hours) counts as today even if midnight lies between, and one
    // exactly 86400 old still does. The -1 stands for no limit.
    const long long span = scope == GameCenterService::kTimeScopeToday  ? 86400
                           : scope == GameCenterService::kTimeScopeWeek ? 7 * 86400
                                                                        : -1;
    return span < 0 || now - time <= span;
}

std::string percentText(double percent)
{
    // The text has to pass readNumber on the next load, otherwise the row is skipped.
    return Journal::Field("percent", percent).value();
}

} // namespace

GameCenterService* GameCenterService::sharedService()
{
    static GameCenterService* s_service = new GameCenterService(); // lives for the whole process
    return s_service;
}

bool GameCenterService::classExists(const std::string& name) const
{
    // The "unavailable" mode hides the class, which also makes
    // GameCenterManager::isGameCenterAvailable false. The "fails" mode leaves the class in place
    // and only makes the sign-in fail.
    return name == kLocalPlayerClass && ShellOptions::current().gameCenter != "unavailable";
}

std::string GameCenterService::refusal() const
{
    // An empty result means the request may go ahead. Requests ask from inside their posted task,
    // so what counts is the sign-in state when the task runs, not when the request was made.
    if (!classExists(kLocalPlayerClass))
        return "Game Center is not available";
    if (!m_authenticated)
        return "the local player is not signed in";
    return "";
}

void GameCenterService::setAuthenticated(bool authenticated)
{
    if (m_authenticated == authenticated)
        return;
    // Set before the observers run, so they already see the new state.
    m_authenticated = authenticated;
    journal("authentication_changed", {{"authenticated", authenticated}});
    // An observer may remove itself: call a copy.
    const std::vector<Observer> observers = m_observers;
    // Working from the copy, an observer removed by an earlier one in this round is still called,
    // and one added now waits for the next change.
    for (const Observer& observer : observers)
        if (observer.call)
            observer.call();
}

void GameCenterService::authenticate(Completion completion)
{
    journal("authenticate", {{"completion", static_cast<bool>(completion)}});
    later([this, completion] {
        const std::string& mode = ShellOptions::current().gameCenter;
        std::string error;
        if (!classExists(kLocalPlayerClass))
            error = "Game Center is not available";
        else if (mode == "fails")
            error = "the local player could not be signed in";
        else
            setAuthenticated(true);
        journal("authenticated", {{"player", error.empty() ? kLocalPlayerId : ""}, {"error", error}});
        if (completion)
            completion(error);
    });
}

GameCenterService::ObserverId GameCenterService::addAuthenticationObserver(std::function<void()> observer)
{
    // Ids come from a counter that reset() leaves alone, so an old id cannot match an observer
    // added later.
    m_observers.push_back({++m_lastObserver, std::move(observer)});
    return m_lastObserver;
}

void GameCenterService::removeAuthenticationObserver(ObserverId id)
{
    // An unknown id removes nothing.
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [id](const Observer& observer) { return observer.id == id; }),
                      m_observers.end());
}

void GameCenterService::reportScore(const std::string& leaderboard, long long value, Completion completion)
{
    journal("report_score", {{"leaderboard", leaderboard}, {"score", value}});
    later([this, leaderboard, value, completion] {
        std::string error = refusal();
        if (error.empty()) {
            const std::string folder = platformFolder(&error);
            const std::string path = folder + kScoresFile;
            if (!folder.empty()) {
                // The columns must keep the order readScores expects: time, player, leaderboard,
                // score. Every report adds a line, even one below the player's best; the best is
                // worked out when scores are read.
                const std::string line = row({std::to_string(static_cast<long long>(std::time(nullptr))),
                                              kLocalPlayerId, leaderboard, std::to_string(value)});
                if (!tessera::tsAppendLineToOwnFile(path, kScoresHeader, line, &error))
                    error = "cannot write " + error;
            }
        }
        journal("score_reported", {{"leaderboard", leaderboard}, {"score", value}, {"error", error}});
        if (completion)
            completion(error);
    });
}

std::vector<GameCenterService::Score> GameCenterService::readScores() const
{
    std::vector<Score> scores;
    std::string error;
    forEachRow(
        kScoresFile, 4,
        [&scores](const std::vector<std::string>& fields) {
            Score score;
            if (!readWhole(fields[0], score.time) || !readWhole(fields[3], score.value))
                return; // the header, or a line that is not a score
            score.playerId = fields[1];
            score.leaderboard = fields[2];
            scores.push_back(score);
        },
        error);
    return scores;
}

void GameCenterService::loadScores(const std::shared_ptr<LeaderboardQuery>& query, ScoresCompletion completion)
{
    journal("load_scores", {{"leaderboard", query ? query->identifier : ""},
                            {"time_scope", query ? static_cast<int>(query->timeScope) : 0},
                            {"start", query ? query->rangeStart : 0},
                            {"length", query ? query->rangeLength : 0}});
    later([this, query, completion] {
        // Only the class is checked, not refusal(), so scores load without a sign-in.
        std::string error = classExists(kLocalPlayerClass) ? "" : "Game Center is not available";
        if (!query)
            error = "no query";
        if (error.empty()) {
            const long long now = static_cast<long long>(std::time(nullptr));
            std::map<std::string, Score> best; // by player
            for (const Score& score : readScores()) {
                if (score.leaderboard != query->identifier || !inScope(score.time, query->timeScope, now))
                    continue;
                auto found = best.find(score.playerId);
                // Keeps one score for each player. The comparison is strict, so of two equal
                // scores the line that comes first in the file stays, along with its time.
                if (found == best.end() || score.value > found->second.value)
                    best[score.playerId] = score;
            }
            std::vector<Score> ranked;
            for (const auto& entry : best)
                ranked.push_back(entry.second);
            // Equal scores keep the order of the map, which is by player id, so ties rank the same
            // way on every load.
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const Score& a, const Score& b) { return a.value > b.value; });
            // Results go into the caller's own query object, replacing what it held. On an error
            // this block is skipped and the old scores stay in it.
            query->scores.clear();
            for (size_t i = 0; i < ranked.size(); ++i) {
                const int rank = static_cast<int>(i) + 1;
                // Ranks start at 1, and tied scores still get different ranks. A start of 2 with a
                // length of 3 takes ranks 2, 3 and 4.
                if (rank >= query->rangeStart && rank < query->rangeStart + query->rangeLength) {
                    ranked[i].rank = rank;
                    query->scores.push_back(ranked[i]);
                }
            }
        }
        journal("scores_loaded", {{"count", static_cast<int>(query && error.empty() ? query->scores.size() : 0)},
                                  {"error", error}});
        if (completion)
            completion(query, error);
    });
}

bool GameCenterService::bestScore(const std::string& leaderboard, TimeScope scope, long long& best) const
{
    bool found = false;
    const long long now = static_cast<long long>(std::time(nullptr));
    for (const Score& score : readScores())
        if (score.leaderboard == leaderboard && score.playerId == kLocalPlayerId &&
            inScope(score.time, scope, now) && (!found || score.value > best)) {
            // `best` is written only when a line matches, so the caller's value is untouched when
            // the result is false. `found` is tested before `best` is read, so the caller need not
            // initialise it. Lines of 120, 300 and 250 leave 300.
            best = score.value;
            found = true;
        }
    return found;
}

bool GameCenterService::readAchievements(std::vector<Achievement>& achievements, std::string& error) const
{
    achievements.clear();
    return forEachRow(
        kAchievementsFile, 2,
        [&achievements](const std::vector<std::string>& fields) {
            Achievement achievement;
            if (fields[0].empty() || !readNumber(fields[1], achievement.percentComplete))
                return; // the header, or a line that is not an achievement
            achievement.identifier = fields[0];
            // When an achievement is listed twice, the later line wins but keeps the place of the
            // first.
            auto same = std::find_if(achievements.begin(), achievements.end(),
                                     [&](const Achievement& a) { return a.identifier == achievement.identifier; });
            if (same != achievements.end())
                *same = achievement;
            else
                achievements.push_back(achievement);
        },
        error);
}

bool GameCenterService::writeAchievements(const std::vector<Achievement>& achievements, std::string& error) const
{
    const std::string folder = platformFolder(&error);
    if (folder.empty())
        return false;
    // The file is built from the given list alone, so callers must pass every achievement that is
    // to remain. An empty list leaves just the header.
    std::string text = kAchievementsHeader;
    for (const Achievement& achievement : achievements)
        text += row({achievement.identifier, percentText(achievement.percentComplete)});
    // A new file that takes the old one's place: a failure leaves the old one whole.
    const std::string path = folder + kAchievementsFile;
    if (!tessera::tsReplaceOwnFile(path, text.data(), text.size(), &error)) {
        error = "cannot write " + error;
        return false;
    }
    return true;
}

void GameCenterService::loadAchievements(AchievementsCompletion completion)
{
    journal("load_achievements", {});
    later([this, completion] {
        std::vector<Achievement> achievements;
        std::string error = refusal();
        if (error.empty())
            readAchievements(achievements, error);
        journal("achievements_loaded", {{"count", static_cast<int>(achievements.size())}, {"error", error}});
        if (completion)
            completion(achievements, error);
    });
}

void GameCenterService::reportAchievement(const Achievement& achievement, Completion completion)
{
    journal("report_achievement",
            {{"achievement", achievement.identifier}, {"percent", achievement.percentComplete}});
    later([this, achievement, completion] {
        std::string error = refusal();
        std::vector<Achievement> achievements;
        // Reading, merging and writing happen within one task. If the read fails nothing is
        // written, because a list that was never loaded would replace the saved progress.
        if (error.empty() && readAchievements(achievements, error)) {
            auto same = std::find_if(achievements.begin(), achievements.end(),
                                     [&](const Achievement& a) { return a.identifier == achievement.identifier; });
            // Progress never goes down, whatever order the reports arrive in.
            if (same != achievements.end())
                same->percentComplete = std::max(same->percentComplete, achievement.percentComplete);
            else
                achievements.push_back(achievement);
            writeAchievements(achievements, error);
        }
        journal(
            "achievement_reported",
            {{"achievement", achievement.identifier}, {"percent", achievement.percentComplete}, {"error", error}});
        if (completion)
            completion(error);
    });
}

void GameCenterService::resetAchievements(Completion completion)
{
    journal("reset_achievements", {});
    later([this, completion] {
        std::string error = refusal();
        if (error.empty())
            writeAchievements({}, error);
        journal("achievements_reset", {{"error", error}});
        if (completion)
            completion(error);
    });
}

void GameCenterService::loadPlayers(const std::vector<std::string>& playerIds, PlayersCompletion completion)
{
    std::string list;
    for (const std::string& id : playerIds)
        list += (list.empty() ? "" : ",") + id;
    journal("load_players", {{"players", list}});
    later([this, playerIds, completion] {
        std::vector<Player> players;
        const std::string error = refusal();
        if (error.empty())
            for (const std::string& id : playerIds)
                if (id == kLocalPlayerId)
                    players.push_back({kLocalPlayerId, kLocalPlayerAlias});
        journal("players_loaded", {{"count", static_cast<int>(players.size())}, {"error", error}});
        if (completion)
            completion(players, error);
    });
}

void GameCenterService::reset()
{
    // Sets the flag directly, so nothing is journalled and no observer is called. The files are
    // not touched, and tasks already queued still run: a waiting report is refused unless a
    // sign-in comes before it.
    m_authenticated = false;
    m_observers.clear();
}
