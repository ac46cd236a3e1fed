// The frame update: the intro banners, the fall-in of a new board, the
// falls and slides after a pop, the target-clear badge, the level's end with
// the remaining-stars bonus, and the count-up of score and coins.
#include "actions/TSActionEase.h"
#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "play/GamePlayLayer.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const int kFullBonus = 2000;
// A board cleared completely shows the full bonus this long (ms) first.
const int kFullBonusPause = 1300;
// The dialog opens once this long (ms) has passed after the board emptied.
const int kLevelEndWait = 3000;

int milliseconds(float dt)
{
    return static_cast<int>(dt * 1000.0f);
}

/** Frames to wait before the next single point or coin, by what is still pending. */
int countPause(int pending, int otherwise)
{
    switch (pending) {
    case 1:
        return 15;
    case 2:
        return 8;
    case 3:
        return 5;
    case 4:
        return 3;
    default:
        return otherwise;
    }
}

} // namespace

void GamePlayLayer::update(float dt)
{
    switch (VariableBank::sharedVariableBank()->getGameState()) {
    case kGameStateIntro:
        updateIntro();
        break;
    case kGameStateGenerate:
        updateGenerate(dt);
        break;
    case kGameStatePlaying:
        updatePlaying(dt);
        break;
    case kGameStateLevelEnd:
        updateLevelEnd();
        break;
    default:
        break;
    }
}

bool GamePlayLayer::isBoardSettled()
{
    TSArray* all = cells();
    if (!all || all->count() < static_cast<unsigned int>(kBoardSize * kBoardSize))
        return false;
    for (TSObject* object : *all)
        if (static_cast<CellSprite*>(object)->getActionState() != kActionDance)
            return false;
    return true;
}

void GamePlayLayer::onIntroFinished()
{
    VariableBank::sharedVariableBank()->setGameState(kGameStateGenerate);
}

void GamePlayLayer::blinkTargetLabel()
{
    m_targetLabel->runAction(TSBlink::create(2.0f, 6));
}

void GamePlayLayer::shrinkTargetClear()
{
    m_targetClearText->runAction(TSScaleTo::create(0.3f, 0.3f));
    m_targetClearLight->runAction(TSScaleTo::create(0.3f, 0.0f));
    m_targetClearBubble->runAction(TSScaleTo::create(0.3f, 0.3f));
}

// ---------------------------------------------------------------------------
// Phases

void GamePlayLayer::updateIntro()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getIsLevelInited())
        return;
    bank->setIsLevelInited(true);
    // The stage banner comes in to x = 160 at 0.3 s and leaves for x = -160 at
    // 3.4 s, starting the generation. The banners move across only: they
    // keep to the middle of a window whose size changes meanwhile.
    const auto in = [](TSNode* banner) {
        return TSEaseOut::create(TSMoveBy::create(0.3f, TSPoint(160.0f - banner->getPositionX(), 0.0f)), 3.0f);
    };
    const auto out = [] { return TSEaseIn::create(TSMoveBy::create(0.3f, TSPoint(-320.0f, 0.0f)), 3.0f); };
    m_stageBanner->runAction(TSSequence::create(
        in(m_stageBanner), TSDelayTime::create(1.0f),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::blinkTargetLabel)),
        TSDelayTime::create(1.8f), out(),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::onIntroFinished))));
    m_targetBanner->runAction(
        TSSequence::create(TSDelayTime::create(1.3f), in(m_targetBanner), TSDelayTime::create(1.5f), out()));
}

void GamePlayLayer::updateGenerate(float dt)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getGenerateRow() != kBoardSize)
        generateRow(dt);
    VariableCell::sharedVariableCell()->updateCells(dt);
    if (isBoardSettled()) {
        bank->setGameState(kGameStatePlaying);
        // A board dealt without any group of two ends its level at once.
        detectLevelEnd(kBoardSize * kBoardSize, false);
    }
}

void GamePlayLayer::updateLevelEnd()
{
    // A level whose end was already handled: the win dialog again, once the HUD is in.
    if (!m_hudReady)
        return;
    pauseGame();
    showWinLayer(kWinEnterLevelEnd);
}

void GamePlayLayer::updatePlaying(float dt)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const bool moving = startFalls();
    bank->addLevelPassTime(dt);
    if (!bank->getIsTargetCleared() && bank->isLevelPassed() && bank->getSteps() > 0)
        showTargetClear();

    const int remaining = VariableCell::sharedVariableCell()->updateCells(dt);
    if (!bank->getIsHandledClear() && remaining < kBoardSize * kBoardSize)
        detectLevelEnd(remaining, moving);
    if (bank->getIsHandledClear() && !finishLevel(remaining, dt))
        return;

    if (bank->getEffectType() != kEffectNone) {
        bank->addEffectKeepTimeNow(milliseconds(dt));
        if (bank->getEffectKeepTimeNow() > bank->getEffectKeepTime() && !m_praiseBubble->isVisible()) {
            startPraise(bank->getEffectType());
            bank->setEffectType(kEffectNone);
        }
    }
    countScore();
    countCoins();
}

bool GamePlayLayer::startFalls()
{
    TSArray* all = cells();
    if (!all)
        return false;
    bool moving = false;
    for (TSObject* object : *all) {
        auto* cell = static_cast<CellSprite*>(object);
        if (!cell->isVisible())
            continue;
        // A pop has finished waiting: the stars above it fall fast.
        if (cell->getWaitTimeOver() && !cell->getIsFallingHandled()) {
            cell->setIsFallingHandled(true);
            moving = true;
            for (TSObject* otherObject : *all) {
                auto* other = static_cast<CellSprite*>(otherObject);
                if (other != cell && other->isActive() && other->getCol() == cell->getCol() &&
                    other->getRow() > cell->getRow())
                    other->changeActionState(other->getIsDispearing() ? kActionFastFallPop : kActionFastFall);
            }
        }
        if (!moving && !cell->getIsStatic())
            moving = true;
    }
    return moving;
}

void GamePlayLayer::showTargetClear()
{
    VariableBank::sharedVariableBank()->setIsTargetCleared(true);
    PlatformBridge::playEffect("targetclear");
    for (TSSprite* sprite : {m_targetClearBubble, m_targetClearLight, m_targetClearText})
        sprite->setPosition(m_centerPoint);
    // The badge shows in the middle for 2 s, then rests small beside the target.
    m_targetClearBubble->runAction(TSSequence::create(
        TSScaleTo::create(0.3f, 1.0f), TSDelayTime::create(2.0f),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::shrinkTargetClear)),
        TSMoveTo::create(0.3f, m_targetClearPoint)));
    m_targetClearLight->runAction(TSSequence::create(TSScaleTo::create(0.3f, 1.0f),
                                                     TSRotateBy::create(2.0f, 180.0f),
                                                     TSMoveTo::create(0.3f, m_targetClearPoint)));
    m_targetClearText->runAction(TSSequence::create(TSScaleTo::create(0.3f, 1.0f), TSDelayTime::create(2.0f),
                                                    TSMoveTo::create(0.3f, m_targetClearPoint)));
}

void GamePlayLayer::detectLevelEnd(int remaining, bool moving)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    TSArray* all = cells();
    // Once nothing falls, emptied columns close up.
    bool sliding = false;
    if (!moving) {
        for (TSObject* object : *all) {
            auto* cell = static_cast<CellSprite*>(object);
            if (cell->isVisible() && cell->getCol() > cell->getEndCol()) {
                cell->changeActionState(kActionMoveLeft);
                sliding = true;
            }
        }
    }
    for (TSObject* object : *m_selection) {
        if (!static_cast<CellSprite*>(object)->getIsStatic()) {
            clearSelection();
            break;
        }
    }
    if (moving || sliding || hasGroupLeft(remaining) || bank->getEffectType() != kEffectNone)
        return;

    // No group of two is left: the remaining stars are cleared for the bonus.
    bank->setIsHandledClear(true);
    bank->setEffectKeepTime(0);
    bank->setEffectKeepTimeNow(0);
    m_bonusLabel->setOpacity(255);
    showBonus(kFullBonus);
    m_remainLabel->setOpacity(255);
    m_remainLabel->setString(formatLocalizedString("Remain", {remaining}).c_str());
    bank->setRoundyRemain(remaining);
    clearRemainingCells();
}

void GamePlayLayer::clearRemainingCells()
{
    // The first ten burst 0.2 s apart from 0.5 s on, each taking its share
    // of the bonus; the rest follow 50 ms apart for nothing.
    int n = 0;
    for (TSObject* object : *cells()) {
        auto* cell = static_cast<CellSprite*>(object);
        if (!cell->isVisible())
            continue;
        ++n;
        if (n <= 10) {
            cell->startDisappear(static_cast<float>(200 * n + 300), n, static_cast<float>(200 * n + 1000), -1);
            cell->resetEndColRow();
        } else {
            cell->startDisappear(static_cast<float>(50 * (n - 10) + 2300), n,
                                 static_cast<float>(50 * (n - 10) + 3000), -1);
        }
    }
}

void GamePlayLayer::showBonus(int bonus)
{
    // The text is made again only when the bonus has changed.
    if (bonus == m_shownBonus)
        return;
    m_shownBonus = bonus;
    m_bonusLabel->setString(formatLocalizedString("Bonus", {bonus}).c_str());
}

bool GamePlayLayer::finishLevel(int remaining, float dt)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    showBonus(bank->getBonus());
    if (bank->getEffectType() != kEffectNone || remaining > 0)
        return true;

    if (bank->getBonus() == kFullBonus && bank->getEffectKeepTimeNow() < kFullBonusPause) {
        bank->addEffectKeepTimeNow(milliseconds(dt));
        return false;
    }
    if (bank->getBonus() > 0) {
        // The bonus flies to the score counter.
        const int bonus = bank->getBonus();
        bank->addScoreLevel(bonus);
        bank->setIsBonusAdded(true);
        if (ScoreSprite* flying = ScoreSprite::create(true)) {
            flying->startFlight(bonus, TSPoint(160.0f, 150.0f));
            flying->scheduleUpdate();
            m_cellLayer->addChild(flying, 3);
        } else {
            bank->addScoreWillAdd(bonus);
            bank->setIsBonusAdded(false);
        }
        bank->setBonus(0);
        m_bonusLabel->setOpacity(0);
    } else if (bank->getEffectKeepTimeNow() < kLevelEndWait) {
        bank->setIsBonusAdded(true);
        bank->addEffectKeepTimeNow(milliseconds(dt));
    } else {
        bank->setIsBonusAdded(false);
    }

    if (bank->getScoreWillAdd() == 0 && !bank->getIsBonusAdded() && m_hudReady) {
        pauseGame();
        // The count stops under the dialog: what is still to come is paid now.
        creditPendingCoins();
        recordLevelEnd();
        if (bank->isTargetScoreReached())
            showWinLayer(kWinEnterRoundEnd);
        else
            showLoseLayer();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Counting into the HUD

void GamePlayLayer::countScore()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int pending = bank->getScoreWillAdd();
    if (pending <= 0)
        return;
    int amount = 0;
    if (pending > 2000) {
        amount = 291;
    } else if (pending > 1000) {
        amount = 181;
    } else if (pending > 300) {
        amount = 61;
    } else if (pending > 100) {
        amount = 21;
    } else if (pending > 20) {
        amount = 11;
        bank->setScoreWillAddFrameNow(0);
    }
    if (amount > 0) {
        bank->setScoreWillAddFrame(1);
    } else if (bank->getScoreWillAddFrameNow() > bank->getScoreWillAddFrame()) {
        // The last 20 points tick up one by one, slower towards the end.
        amount = 1;
        bank->setScoreWillAddFrameNow(0);
        bank->setScoreWillAddFrame(countPause(pending - 1, 2));
    } else {
        bank->addScoreWillAddFrameNow();
    }
    if (amount > 0) {
        bank->minusScoreWillAdd(amount);
        bank->addScore(amount);
        m_scoreLabel->setString(std::to_string(bank->getScore()).c_str());
    }
}

void GamePlayLayer::creditCoins(int coins)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int lost = coins - bank->addCoins(coins);
    if (lost > 0) {
        // At the ceiling: the level counts, and a replay takes back, only what arrived.
        bank->setCoinsLevel(std::max(0, bank->getCoinsLevel() - lost));
        bank->journalCoins(-lost, "ceiling");
    }
}

void GamePlayLayer::countCoins()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getCoinsWillAdd() <= 0)
        return;
    if (bank->getCoinWillAddFrameNow() <= bank->getCoinWillAddFrame()) {
        bank->addCoinWillAddFrameNow();
        return;
    }
    if (bank->getCoinsWillAdd() > 20) {
        bank->setCoinWillAddFrame(1);
        bank->minusCoinsWillAdd(2);
        creditCoins(2);
    } else {
        bank->setCoinWillAddFrameNow(0);
        bank->minusCoinsWillAdd(1);
        creditCoins(1);
        const int pending = bank->getCoinsWillAdd();
        bank->setCoinWillAddFrame(pending == 5 ? 2 : countPause(pending, 1));
    }
    updateCoinsLabel();
}
