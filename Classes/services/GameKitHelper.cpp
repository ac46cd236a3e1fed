/*
 * Tracks whether the local player is signed in and shows one leaderboard at a time. Availability
 * is tested once, at construction, and gates the observer, the sign-in and the leaderboard. A
 * sign-in's outcome comes back through the observer to authenticationChanged(). A shown
 * leaderboard is held in m_presenting until the delegate call hands it over for dismissal.
 */
#include "services/GameKitHelper.h"

#include "base/Journal.h"
#include "platform/TSCommon.h"
#include "services/GameCenterManager.h"

GameKitHelper* GameKitHelper::sharedGameKitHelper()
{
    static GameKitHelper* s_helper = new GameKitHelper(); // lives for the whole process
    return s_helper;
}

GameKitHelper::GameKitHelper() : m_gameCenterAvailable(isGameCenterAvailable())
{
    if (m_gameCenterAvailable)
        m_observer =
            GameCenterService::sharedService()->addAuthenticationObserver([this] { authenticationChanged(); });
}

GameKitHelper::~GameKitHelper()
{
    // The observer's lambda captures this helper, so it has to be removed before the helper goes;
    // 0 means none was added.
    if (m_observer)
        GameCenterService::sharedService()->removeAuthenticationObserver(m_observer);
    if (m_presenting)
        m_presenting->setLeaderboardDelegate(nullptr);
}

bool GameKitHelper::isGameCenterAvailable()
{
    return GameCenterManager::isGameCenterAvailable();
}

void GameKitHelper::authenticationChanged()
{
    const bool authenticated = GameCenterService::sharedService()->isAuthenticated();
    // Only a change of state is logged and stored; a notification that repeats the known state
    // does nothing.
    if (authenticated && !m_userAuthenticated) {
        tessera::tsLog("Authentication changed: player authenticated.");
        m_userAuthenticated = true;
    } else if (!authenticated && m_userAuthenticated) {
        tessera::tsLog("Authentication changed: player not authenticated");
        m_userAuthenticated = false;
    }
}

void GameKitHelper::authenticateLocalUser()
{
    if (!m_gameCenterAvailable)
        return;
    GameCenterService* service = GameCenterService::sharedService();
    if (service->isAuthenticated()) {
        tessera::tsLog("Already authenticated!");
        return;
    }
    tessera::tsLog("Authenticating local user...");
    service->authenticate(nullptr);
}

void GameKitHelper::showLeaderboard()
{
    if (!m_gameCenterAvailable)
        return;
    if (m_presenting) {
        // A second presenter would hide the first one's leaderboard for good.
        Journal::sharedJournal()->write("gamekit", "leaderboard_refused",
                                        {{"reason", "the helper's leaderboard is up"}});
        return;
    }
    std::shared_ptr<LeaderboardViewController> leaderboard = LeaderboardViewController::create();
    if (!leaderboard)
        return;
    leaderboard->setLeaderboardDelegate(this);
    // Only a successful presentation is kept. After a refusal the controller goes with the local
    // pointer, and a later call may try again.
    if (leaderboard->present("helper", true))
        m_presenting = leaderboard;
}

void GameKitHelper::leaderboardViewControllerDidFinish(LeaderboardViewController* controller)
{
    if (!m_presenting)
        return;
    // Moving the pointer out clears m_presenting before the dismissal, while the local pointer
    // keeps the controller alive until dismiss() has returned.
    std::shared_ptr<LeaderboardViewController> leaderboard = std::move(m_presenting);
    (controller ? controller : leaderboard.get())->dismiss(false);
}
