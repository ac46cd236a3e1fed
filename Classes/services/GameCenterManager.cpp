/*
 * Turns asynchronous calls on GameCenterService into delegate calls on the main thread. Each
 * request hands the service a callback holding a weak reference to the manager; when the service
 * answers, the callback posts the result to the main-thread queue, and callDelegate then picks the
 * delegate operation and journals whether it was taken. Achievements take a longer path: the cache
 * is loaded before the first report, updated ahead of the service's answer, and put back when a
 * report fails.
 */
#include "services/GameCenterManager.h"

#include <cstdlib>
#include <thread>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "platform/TSCommon.h"
#include "services/Device.h"

namespace {

// The program's main thread: the one that loads the program.
const std::thread::id s_mainThread = std::this_thread::get_id();

// Indexed by DelegateCall, so the names must stay in the order of that enum.
const char* const kCallNames[] = {
    "processGameCenterAuth", "scoreReported",          "reloadScoresComplete",
    "achievementSubmitted",  "achievementResetResult", "mappedPlayerIDToPlayer",
};

/** The next number of a dotted version from `pos` on (0 when there is none), moving past its dot. */
unsigned long nextNumber(const std::string& version, size_t& pos)
{
    unsigned long number = 0;
    while (pos < version.size() && version[pos] >= '0' && version[pos] <= '9') {
        number = number * 10 + static_cast<unsigned long>(version[pos] - '0');
        // Capping after each digit keeps a long run from growing further. The cost is that parts
        // above the cap compare equal: 2000000000 and 3000000000 both read as 1000000000.
        if (number > 1000000000UL)
            number = 1000000000UL;
        ++pos;
    }
    // Anything between the digits and the dot is ignored, so "4b2.1" yields 4 and then 1.
    while (pos < version.size() && version[pos] != '.')
        ++pos;
    if (pos < version.size())
        ++pos;
    return number;
}

} // namespace

// The shared cell holds the manager's address. Callbacks keep only a weak_ptr to it, and the
// destructor writes null, so a callback that still has the cell locked at that moment also sees
// that the manager is gone.
GameCenterManager::GameCenterManager() : m_self(std::make_shared<GameCenterManager*>(this)) {}

GameCenterManager::~GameCenterManager()
{
    *m_self = nullptr;
}

int GameCenterManager::compareVersions(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    // Runs until both texts are used up; the shorter one supplies zeros, so "4.1" equals "4.1.0".
    // Parts compare as numbers: for "4.10" against "4.9" the first parts tie, then 10 beats 9 and
    // the result is 1.
    while (i < a.size() || j < b.size()) {
        const unsigned long x = nextNumber(a, i);
        const unsigned long y = nextNumber(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool GameCenterManager::isGameCenterAvailable()
{
    return GameCenterService::sharedService()->classExists(GameCenterService::kLocalPlayerClass) &&
           compareVersions(Device::getSystemVersion(), "4.1") >= 0;
}

std::function<void()> GameCenterManager::guarded(std::function<void(GameCenterManager&)> task)
{
    // The task is wrapped with a weak reference, so a queued task neither keeps the cell alive nor
    // runs on a destroyed manager. The check happens when the task runs, not when it is posted.
    std::weak_ptr<GameCenterManager*> self = m_self;
    return [self, task] {
        const std::shared_ptr<GameCenterManager*> alive = self.lock();
        if (alive && *alive)
            task(**alive);
    };
}

void GameCenterManager::later(std::function<void(GameCenterManager&)> task)
{
    MainThreadQueue::sharedQueue()->post(guarded(std::move(task)));
}

void GameCenterManager::authenticateLocalUser()
{
    GameCenterService* service = GameCenterService::sharedService();
    // When the player is already signed in, the delegate gets no call; processGameCenterAuth only
    // follows a sign-in that was started here.
    if (service->isAuthenticated())
        return;
    std::weak_ptr<GameCenterManager*> self = m_self;
    service->authenticate([self](const std::string& error) {
        if (!error.empty()) {
            tessera::tsLog("gamecenter 失败  %s", error.c_str());
            return;
        }
        const std::shared_ptr<GameCenterManager*> alive = self.lock();
        if (alive && *alive)
            (*alive)->callDelegateOnMainThread(kProcessGameCenterAuth, {}, "");
    });
}

void GameCenterManager::reportScore(long long score, const std::string& leaderboard)
{
    std::weak_ptr<GameCenterManager*> self = m_self;
    // The error text goes to the delegate unchanged, and an empty one means success.
    GameCenterService::sharedService()->reportScore(leaderboard, score, [self](const std::string& error) {
        const std::shared_ptr<GameCenterManager*> alive = self.lock();
        if (alive && *alive)
            (*alive)->callDelegateOnMainThread(kScoreReported, {}, error);
    });
}

void GameCenterManager::reloadHighScoresForCategory(const std::string& leaderboard)
{
    auto query = std::make_shared<GameCenterService::LeaderboardQuery>();
    query->identifier = leaderboard;
    query->timeScope = GameCenterService::kTimeScopeAllTime;
    // Ranks count from 1, so a start of 1 and a length of 1 ask for the top entry alone. The
    // service writes the result into this same query object, which is then handed to the delegate.
    query->rangeStart = 1;
    query->rangeLength = 1;
    std::weak_ptr<GameCenterManager*> self = m_self;
    GameCenterService::sharedService()->loadScores(
        query,
        [self](const std::shared_ptr<GameCenterService::LeaderboardQuery>& loaded, const std::string& error) {
            const std::shared_ptr<GameCenterManager*> alive = self.lock();
            if (!alive || !*alive)
                return;
            DelegateArgument argument;
            argument.query = loaded;
            (*alive)->callDelegateOnMainThread(kReloadScoresComplete, argument, error);
        });
}

void GameCenterManager::submitAchievement(const std::string& identifier, double percent)
{
    GameCenterService* service = GameCenterService::sharedService();
    std::weak_ptr<GameCenterManager*> self = m_self;
    // Without a cache there is nothing to compare with, so the submission waits for a load and
    // then calls this method again. The cache exists by then, so the second pass goes straight on
    // to the report and cannot load again.
    if (!m_cache) {
        service->loadAchievements(
            [self, identifier, percent](const std::vector<GameCenterService::Achievement>& loaded,
                                        const std::string& error) {
                const std::shared_ptr<GameCenterManager*> alive = self.lock();
                if (!alive || !*alive)
                    return;
                GameCenterManager& manager = **alive;
                // The cache stays unset after a failed load, so the next submission tries to load
                // again.
                if (!error.empty()) {
                    manager.callDelegateOnMainThread(kAchievementSubmitted, {}, error);
                    return;
                }
                // Another submission's load may have filled the cache first:
                // what it holds stays unless the file holds more.
                if (!manager.m_cache)
                    manager.m_cache.emplace();
                // The higher progress wins for each achievement: a cached 50 stays against a
                // loaded 30 but gives way to a loaded 80.
                for (const GameCenterService::Achievement& achievement : loaded) {
                    auto cached = manager.m_cache->find(achievement.identifier);
                    if (cached == manager.m_cache->end())
                        manager.m_cache->emplace(achievement.identifier, achievement);
                    else if (achievement.percentComplete > cached->second.percentComplete)
                        cached->second = achievement;
                }
                manager.submitAchievement(identifier, percent);
            });
        return;
    }

    // What the cache said before, so that a report that fails does not count.
    std::optional<GameCenterService::Achievement> before;
    // The cache takes the new progress before the service answers, so a repeat made meanwhile is
    // not sent twice. With 40 cached, submitting 60 stores 60 at once and keeps 40 in `before`; a
    // second 60 then stops at the check below, with a journal entry and no delegate call.
    auto found = m_cache->find(identifier);
    if (found == m_cache->end()) {
        m_cache->emplace(identifier, GameCenterService::Achievement{identifier, percent});
    } else {
        const double recorded = found->second.percentComplete;
        if (recorded >= 100.0 || recorded >= percent) {
            Journal::sharedJournal()->write(
                "gamekit", "achievement_unchanged",
                {{"achievement", identifier}, {"percent", percent}, {"cached", recorded}});
            return;
        }
        before = found->second;
        found->second.percentComplete = percent;
    }
    const GameCenterService::Achievement achievement{identifier, percent};
    service->reportAchievement(achievement, [self, achievement, before](const std::string& error) {
        const std::shared_ptr<GameCenterManager*> alive = self.lock();
        if (!alive || !*alive)
            return;
        GameCenterManager& manager = **alive;
        if (!error.empty() && manager.m_cache) {
            // Not recorded: the cache goes back, so that the same progress can be reported again.
            auto entry = manager.m_cache->find(achievement.identifier);
            // Rolls back only if the entry still holds the value of this report. If 75 was
            // submitted while 60 was under way, the entry reads 75 and belongs to the later
            // report. Exact comparison works because both sides are copies of the same double.
            if (entry != manager.m_cache->end() && entry->second.percentComplete == achievement.percentComplete) {
                if (before)
                    entry->second = *before;
                else
                    manager.m_cache->erase(entry);
            }
        }
        DelegateArgument argument;
        argument.achievement = achievement;
        manager.callDelegateOnMainThread(kAchievementSubmitted, argument, error);
    });
}

void GameCenterManager::resetAchievements()
{
    // The cache is dropped at once, whatever the service answers later, so the next submission
    // starts with a fresh load.
    m_cache.reset();
    std::weak_ptr<GameCenterManager*> self = m_self;
    GameCenterService::sharedService()->resetAchievements([self](const std::string& error) {
        const std::shared_ptr<GameCenterManager*> alive = self.lock();
        if (alive && *alive)
            (*alive)->callDelegateOnMainThread(kAchievementResetResult, {}, error);
    });
}

void GameCenterManager::mapPlayerIDtoPlayer(const std::string& playerId)
{
    std::weak_ptr<GameCenterManager*> self = m_self;
    GameCenterService::sharedService()->loadPlayers(
        {playerId},
        [self, playerId](const std::vector<GameCenterService::Player>& players, const std::string& error) {
            const std::shared_ptr<GameCenterManager*> alive = self.lock();
            if (!alive || !*alive)
                return;
            DelegateArgument argument;
            // If no player matches, the argument stays unset and callDelegate passes a null
            // pointer.
            for (const GameCenterService::Player& player : players)
                if (player.playerId == playerId) {
                    argument.player = player;
                    break;
                }
            (*alive)->callDelegateOnMainThread(kMappedPlayerIDToPlayer, argument, error);
        });
}

void GameCenterManager::callDelegateOnMainThread(DelegateCall call, DelegateArgument argument,
                                                 const std::string& error)
{
    // The lambda holds its own copies of the argument and the error, because it runs after the
    // caller has returned.
    later([call, argument, error](GameCenterManager& manager) { manager.callDelegate(call, argument, error); });
}

void GameCenterManager::callDelegate(DelegateCall call, const DelegateArgument& argument, const std::string& error)
{
    if (std::this_thread::get_id() != s_mainThread) {
        tessera::tsLog("GameCenterManager: %s called off the main thread", kCallNames[call]);
        std::abort();
    }
    // Stays false when there is no delegate, so that case is journalled and logged like a call the
    // delegate declined.
    bool taken = false;
    if (m_delegate) {
        switch (call) {
        case kProcessGameCenterAuth:
            taken = m_delegate->processGameCenterAuth(error);
            break;
        case kScoreReported:
            taken = m_delegate->scoreReported(error);
            break;
        case kReloadScoresComplete:
            taken = m_delegate->reloadScoresComplete(argument.query, error);
            break;
        case kAchievementSubmitted:
            // The pointer leads into `argument` and is good only during the call; a delegate that
            // needs the achievement later must copy it. The same goes for the player below.
            taken =
                m_delegate->achievementSubmitted(argument.achievement ? &*argument.achievement : nullptr, error);
            break;
        case kAchievementResetResult:
            taken = m_delegate->achievementResetResult(error);
            break;
        case kMappedPlayerIDToPlayer:
            taken = m_delegate->mappedPlayerIDToPlayer(argument.player ? &*argument.player : nullptr, error);
            break;
        }
    }
    Journal::sharedJournal()->write("gamekit", "delegate",
                                    {{"call", kCallNames[call]}, {"taken", taken}, {"error", error}});
    if (!taken)
        tessera::tsLog("Missed Method");
}
