#ifndef TESSERA_STARS_COMMON_LEADERBOARDVIEWCONTROLLER_H
#define TESSERA_STARS_COMMON_LEADERBOARDVIEWCONTROLLER_H

#include <memory>
#include <string>

#include "services/GameCenterService.h"

class LeaderboardViewController;

/** Told when the user is done with the leaderboard; it is then up to the delegate to dismiss it. */
class LeaderboardViewControllerDelegate {
public:
    virtual ~LeaderboardViewControllerDelegate() = default;
    virtual void leaderboardViewControllerDidFinish(LeaderboardViewController* controller) = 0;
};

/**
 * Game Center's leaderboard screen on this platform: a modal screen over
 * the game (PlatformOverlay) that shows the local player's best score on
 * its leaderboard, written to the journal (service "gamekit"). The user
 * closes it with a tap, or at once when there is no display.
 */
class LeaderboardViewController {
public:
    /** Null when the platform has no Game Center. */
    static std::shared_ptr<LeaderboardViewController> create();
    ~LeaderboardViewController();
    LeaderboardViewController(const LeaderboardViewController&) = delete;
    LeaderboardViewController& operator=(const LeaderboardViewController&) = delete;

    /** The leaderboard shown; "" for the game's default one. */
    void setCategory(const std::string& leaderboard) { m_category = leaderboard; }
    const std::string& getCategory() const { return m_category; }
    void setTimeScope(GameCenterService::TimeScope scope) { m_timeScope = scope; }
    GameCenterService::TimeScope getTimeScope() const { return m_timeScope; }
    /** Not owned. */
    void setLeaderboardDelegate(LeaderboardViewControllerDelegate* delegate) { m_delegate = delegate; }

    /** Shows it modally, `presenter` naming who presents; false while another modal screen is up. */
    bool present(const char* presenter, bool animated);
    /** Takes it down. */
    void dismiss(bool animated);
    bool isPresented() const { return m_presented; }

private:
    LeaderboardViewController() = default;

    std::string m_category;
    GameCenterService::TimeScope m_timeScope = GameCenterService::kTimeScopeAllTime;
    LeaderboardViewControllerDelegate* m_delegate = nullptr;
    bool m_presented = false;
};

#endif
