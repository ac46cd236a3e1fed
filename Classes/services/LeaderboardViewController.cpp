/*
 * Puts a leaderboard on the shared overlay as a modal whose owner is the controller. present()
 * looks up the best score, attaches a close callback and offers the modal to the overlay. When the
 * user closes the screen, the callback tells the delegate, which is then expected to call
 * dismiss().
 */
#include "services/LeaderboardViewController.h"

#include "base/Journal.h"
#include "services/PlatformOverlay.h"

std::shared_ptr<LeaderboardViewController> LeaderboardViewController::create()
{
    if (!GameCenterService::sharedService()->classExists(GameCenterService::kLocalPlayerClass))
        return nullptr;
    return std::shared_ptr<LeaderboardViewController>(new LeaderboardViewController());
}

LeaderboardViewController::~LeaderboardViewController()
{
    // The modal's callback captures this controller, so the modal must not outlast it on the
    // overlay.
    if (m_presented)
        PlatformOverlay::sharedOverlay()->dismissModal(this);
}

bool LeaderboardViewController::present(const char* presenter, bool animated)
{
    PlatformOverlay::Modal modal;
    modal.owner = this;
    modal.kind = PlatformOverlay::kModalLeaderboard;
    // An empty category skips the lookup, so the default leaderboard is shown without a number.
    modal.hasNumber = !m_category.empty() &&
                      GameCenterService::sharedService()->bestScore(m_category, m_timeScope, modal.number);
    modal.closedByUser = [this](const char* how) {
        // The flag and the journal entry come before the delegate's call, because no member may be
        // touched once that call has released the last owner.
        m_presented = false;
        Journal::sharedJournal()->write("gamekit", "leaderboard_done", {{"leaderboard", m_category}, {"by", how}});
        if (m_delegate)
            m_delegate->leaderboardViewControllerDidFinish(this); // may destroy this controller
    };
    // Copied out because the modal is moved into the overlay below and the journal entry still
    // needs both values.
    const bool hasNumber = modal.hasNumber;
    const long long best = modal.number;
    if (!PlatformOverlay::sharedOverlay()->presentModal(std::move(modal))) {
        Journal::sharedJournal()->write("gamekit", "leaderboard_refused",
                                        {{"reason", "another screen is presented"}});
        return false;
    }
    m_presented = true;
    Journal::sharedJournal()->write("gamekit", "leaderboard_presented",
                                    {{"leaderboard", m_category},
                                     {"time_scope", static_cast<int>(m_timeScope)},
                                     {"presenter", presenter},
                                     {"animated", animated},
                                     {"best", hasNumber ? std::to_string(best) : std::string()}});
    return true;
}

void LeaderboardViewController::dismiss(bool animated)
{
    const bool wasUp = PlatformOverlay::sharedOverlay()->dismissModal(this);
    m_presented = false;
    Journal::sharedJournal()->write("gamekit", "leaderboard_dismissed",
                                    {{"leaderboard", m_category}, {"animated", animated}, {"was_up", wasUp}});
}
