#ifndef TESSERA_STARS_COMMON_GAMECENTERSERVICE_H
#define TESSERA_STARS_COMMON_GAMECENTERSERVICE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/**
 * Game Center on this platform. Whether it exists and whether the local
 * player's sign-in succeeds is --game-center (signed-in, fails,
 * unavailable). Every call is written to the journal (service
 * "gamekit") and its completion arrives on a later frame, on the main
 * thread. The signed-in player's scores are appended to
 * "platform/leaderboard.tsv" in the writable folder and the achievements
 * kept in "platform/achievements.tsv", both kept across launches:
 *
 *     leaderboard.tsv:  time  player  leaderboard  score
 *     achievements.tsv: achievement  percent
 *
 * with a header line, tab-separated, texts escaped as in the journal; `time`
 * is seconds since the epoch. Both are the program's own files
 * (files/tsOwnFiles.h): what their rule refuses fails the call. Each is
 * read within kTableCeiling: a larger one is damaged, set aside and read
 * as none. Main thread only.
 */
class GameCenterService {
public:
    static constexpr const char* kLocalPlayerClass = "GKLocalPlayer";
    static constexpr const char* kScoresFile = "leaderboard.tsv";
    static constexpr const char* kAchievementsFile = "achievements.tsv";
    /**
     * The most bytes a table holds: a score's line takes some 50 bytes,
     * so this is room for some 330,000 scores, a hundred games a day for
     * nine years.
     */
    static constexpr size_t kTableCeiling = 16 * 1024 * 1024;
    /** The local player of this device. */
    static constexpr const char* kLocalPlayerId = "G:1000001";
    static constexpr const char* kLocalPlayerAlias = "Player";

    /** The time scopes of a leaderboard. */
    enum TimeScope { kTimeScopeToday = 0, kTimeScopeWeek = 1, kTimeScopeAllTime = 2 };

    struct Score {
        std::string leaderboard;
        std::string playerId;
        long long value = 0;
        int rank = 0;
        long long time = 0; // when it was reported, seconds since the epoch
    };
    struct Achievement {
        std::string identifier;
        double percentComplete = 0.0;
    };
    struct Player {
        std::string playerId;
        std::string alias;
    };
    /** A leaderboard query: the scores of ranks start to start + length - 1 in a time scope. */
    struct LeaderboardQuery {
        std::string identifier;
        TimeScope timeScope = kTimeScopeAllTime;
        int rangeStart = 1;
        int rangeLength = 25;
        std::vector<Score> scores; // filled by the load
    };

    /** "" on success, else the error. */
    using Completion = std::function<void(const std::string& error)>;
    using ScoresCompletion =
        std::function<void(const std::shared_ptr<LeaderboardQuery>& query, const std::string& error)>;
    using AchievementsCompletion =
        std::function<void(const std::vector<Achievement>& achievements, const std::string& error)>;
    using PlayersCompletion = std::function<void(const std::vector<Player>& players, const std::string& error)>;

    static GameCenterService* sharedService();

    /** Whether the platform has a class of that name; the local player's only while Game Center exists. */
    bool classExists(const std::string& name) const;
    bool isAuthenticated() const { return m_authenticated; }
    /**
     * Signs the local player in; `completion` (may be empty) hears the
     * outcome. The authentication observers are told when the player's
     * state changes.
     */
    void authenticate(Completion completion);
    using ObserverId = int;
    ObserverId addAuthenticationObserver(std::function<void()> observer);
    void removeAuthenticationObserver(ObserverId id);

    /** Records the score of the signed-in player; an error when nobody is signed in. */
    void reportScore(const std::string& leaderboard, long long value, Completion completion);
    /** The recorded scores of the query's leaderboard, best first, one per player. */
    void loadScores(const std::shared_ptr<LeaderboardQuery>& query, ScoresCompletion completion);
    /** The best score of the local player on that leaderboard in the time scope; false when there is none. */
    bool bestScore(const std::string& leaderboard, TimeScope scope, long long& best) const;

    void loadAchievements(AchievementsCompletion completion);
    /** Records the achievement's progress; an error when nobody is signed in. */
    void reportAchievement(const Achievement& achievement, Completion completion);
    void resetAchievements(Completion completion);

    /** The players of these identifiers that are known (here only the local player). */
    void loadPlayers(const std::vector<std::string>& playerIds, PlayersCompletion completion);

    /** Signs the player out and forgets the observers (tests, a new launch). */
    void reset();

private:
    /** The error of a call that needs Game Center and a signed-in player, "" when it may go on. */
    std::string refusal() const;
    void setAuthenticated(bool authenticated);
    /** The achievements on file; false with the reason when the file cannot be read. */
    bool readAchievements(std::vector<Achievement>& achievements, std::string& error) const;
    bool writeAchievements(const std::vector<Achievement>& achievements, std::string& error) const;
    /** Every score on file. */
    std::vector<Score> readScores() const;

    bool m_authenticated = false;
    struct Observer {
        ObserverId id;
        std::function<void()> call;
    };
    std::vector<Observer> m_observers;
    ObserverId m_lastObserver = 0;
};

#endif
