#ifndef TESSERA_STARS_COMMON_GAMEKITHELPER_H
#define TESSERA_STARS_COMMON_GAMEKITHELPER_H

#include <memory>

#include "services/GameCenterService.h"
#include "services/LeaderboardViewController.h"

/**
 * A self-contained Game Center helper with its own shared instance: it
 * follows the local player's authentication, signs the player in and shows
 * the default leaderboard from a presenter of its own.
 */
class GameKitHelper : public LeaderboardViewControllerDelegate {
public:
    /** The one instance, made on first use. */
    static GameKitHelper* sharedGameKitHelper();

    /** Tests Game Center's availability (as GameCenterManager does) and, when available, follows authentication changes. */
    GameKitHelper();
    ~GameKitHelper() override;
    GameKitHelper(const GameKitHelper&) = delete;
    GameKitHelper& operator=(const GameKitHelper&) = delete;

    static bool isGameCenterAvailable();
    /** When available: signs the player in unless already signed in (without a completion). */
    void authenticateLocalUser();
    /** The local player's authentication changed: userAuthenticated follows it. */
    void authenticationChanged();
    /** When available: the leaderboard, presented by a temporary presenter; nothing while one is shown. */
    void showLeaderboard();
    /** The temporary presenter takes the leaderboard down (not animated) and goes. */
    void leaderboardViewControllerDidFinish(LeaderboardViewController* controller) override;

    bool gameCenterAvailable() const { return m_gameCenterAvailable; }
    bool userAuthenticated() const { return m_userAuthenticated; }
    bool hasTemporaryPresenter() const { return m_presenting != nullptr; }

private:
    bool m_gameCenterAvailable = false;
    bool m_userAuthenticated = false;
    GameCenterService::ObserverId m_observer = 0;
    /** The leaderboard of the temporary presenter; null when there is no presenter. */
    std::shared_ptr<LeaderboardViewController> m_presenting;
};

#endif
