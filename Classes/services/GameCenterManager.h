#ifndef TESSERA_STARS_COMMON_GAMECENTERMANAGER_H
#define TESSERA_STARS_COMMON_GAMECENTERMANAGER_H

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/GameCenterService.h"

/**
 * Told of the Game Center manager's completions, always on the main thread.
 * Each operation returns whether the delegate takes that call; the defaults
 * take none, and the manager logs "Missed Method" for a call not taken.
 */
class GameCenterManagerDelegate {
public:
    virtual ~GameCenterManagerDelegate() = default;
    virtual bool processGameCenterAuth(const std::string& error) { return (void)error, false; }
    virtual bool scoreReported(const std::string& error) { return (void)error, false; }
    virtual bool reloadScoresComplete(const std::shared_ptr<GameCenterService::LeaderboardQuery>& query,
                                      const std::string& error)
    {
        return (void)query, (void)error, false;
    }
    /** `achievement` is null when the player's achievements could not be loaded. */
    virtual bool achievementSubmitted(const GameCenterService::Achievement* achievement, const std::string& error)
    {
        return (void)achievement, (void)error, false;
    }
    virtual bool achievementResetResult(const std::string& error) { return (void)error, false; }
    /** `player` is null when no loaded player has the identifier. */
    virtual bool mappedPlayerIDToPlayer(const GameCenterService::Player* player, const std::string& error)
    {
        return (void)player, (void)error, false;
    }
};

/**
 * The game's Game Center calls: the local player's sign-in, scores,
 * achievements and players. Every completion reaches the delegate on the
 * main thread, through the main-thread queue; a completion that would
 * arrive after the manager is gone is dropped.
 */
class GameCenterManager {
public:
    /** The delegate operations, for callDelegate. */
    enum DelegateCall {
        kProcessGameCenterAuth,
        kScoreReported,
        kReloadScoresComplete,
        kAchievementSubmitted,
        kAchievementResetResult,
        kMappedPlayerIDToPlayer,
    };
    /** The optional argument of a delegate call (at most one member set). */
    struct DelegateArgument {
        std::shared_ptr<GameCenterService::LeaderboardQuery> query;
        std::optional<GameCenterService::Achievement> achievement;
        std::optional<GameCenterService::Player> player;
    };
    using AchievementCache = std::map<std::string, GameCenterService::Achievement>;

    GameCenterManager();
    ~GameCenterManager();
    GameCenterManager(const GameCenterManager&) = delete;
    GameCenterManager& operator=(const GameCenterManager&) = delete;

    /** The platform has the local-player class and its system version is at least 4.1 (compared number by number). */
    static bool isGameCenterAvailable();
    /** Compares two dotted versions number by number: negative, 0 or positive. */
    static int compareVersions(const std::string& a, const std::string& b);

    /** Signs the local player in unless already signed in; a failure is only logged. */
    void authenticateLocalUser();
    void reportScore(long long score, const std::string& leaderboard);
    /** Loads the leaderboard's top score of all time. */
    void reloadHighScoresForCategory(const std::string& leaderboard);
    /**
     * Reports the achievement's progress, loading the player's achievements
     * into the cache first. Nothing is reported when the cached progress is
     * already 100 or at least `percent`.
     */
    void submitAchievement(const std::string& identifier, double percent);
    void resetAchievements();
    void mapPlayerIDtoPlayer(const std::string& playerId);

    /** Not owned. */
    void setDelegate(GameCenterManagerDelegate* delegate) { m_delegate = delegate; }
    GameCenterManagerDelegate* delegate() const { return m_delegate; }
    void setEarnedAchievementCache(std::optional<AchievementCache> cache) { m_cache = std::move(cache); }
    const std::optional<AchievementCache>& earnedAchievementCache() const { return m_cache; }

    /** callDelegate with the same three, on the main thread, later. */
    void callDelegateOnMainThread(DelegateCall call, DelegateArgument argument, const std::string& error);
    /** Calls the delegate; only on the main thread (elsewhere it stops the process). */
    void callDelegate(DelegateCall call, const DelegateArgument& argument, const std::string& error);

private:
    /** Runs `task` later unless the manager is gone by then. */
    void later(std::function<void(GameCenterManager&)> task);
    std::function<void()> guarded(std::function<void(GameCenterManager&)> task);

    GameCenterManagerDelegate* m_delegate = nullptr;
    std::optional<AchievementCache> m_cache;
    std::shared_ptr<GameCenterManager*> m_self;
};

#endif
