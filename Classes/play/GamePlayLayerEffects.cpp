// The play scene's rewards: the praise after a large pop (a fish swimming
// across with the praise image, a particle trail and a shower of coins), the
// coins spent, the bonus label's pulse and the twinkles of a repainted star.
#include <string>
#include <vector>

#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "board/CoinSprite.h"
#include "board/EffectAnimations.h"
#include "board/ScoreLSprite.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenuItem.h"
#include "particles/TSParticleSystemQuad.h"
#include "play/GamePlayLayer.h"
#include "services/PlatformBridge.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameUtilities.h"
#include "state/VariableBank.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

namespace {

// The coins-spent figure fades out as it rises; while it is still at least
// half its strength it reads plainly as what was spent, and a charge then
// adds up to it. Fainter, it gives way to the new charge alone.
constexpr float kSpentFade = 3.0f;
constexpr float kSpentRise = 8.0f;
constexpr GLubyte kSpentPlainOpacity = 128;

/** What each praise plays, pays and shows. */
struct PraiseLook {
    const char* sound;
    int coinSprites;
    int coinsEach;
    int frameIndex; // into the layer's praise frames: good, perfect, excellent, impossible, oh my god
    const char* fishFrames;
};

const PraiseLook kPraiseLooks[] = {
    {"effect1", 2, 2, 0, "fish1_%d.png"},   {"effect2", 4, 2, 2, "fish2_%d.png"},
    {"effect3", 4, 4, 1, "fish3_%d.png"},   {"effect4", 6, 6, 3, "fish4_%d.png"},
    {"effect5", 10, 10, 4, "fish5_%d.png"},
};

/** -1 or +1, each about as likely. */
float randomSign()
{
    return randomFraction() > 0.5f ? -1.0f : 1.0f;
}

float randomOffset(int min, int max)
{
    return static_cast<float>(randomInt(min, max));
}

} // namespace

void GamePlayLayer::startPraise(EffectType type)
{
    if (type < kEffectLevel1 || type > kEffectLevel5)
        return;
    const PraiseLook& look = kPraiseLooks[type];
    VariableBank* bank = VariableBank::sharedVariableBank();
    m_praiseBubble->setVisible(true);
    m_praiseLight->setVisible(true);
    m_praiseText->setVisible(true);
    m_praiseSprite->stopAllActions();
    schedule(static_cast<ScheduleSelector>(&GamePlayLayer::emitPraiseParticles), 0.2f);

    // The reward: its sound, its coins and its image.
    auto reward = [this, &look, bank] {
        PlatformBridge::playEffect(look.sound);
        flyCoins(look.coinSprites, look.coinsEach);
        bank->addCoinsLevel(look.coinSprites * look.coinsEach);
        bank->journalCoins(look.coinSprites * look.coinsEach, "praise");
        if (TSSpriteFrame* frame = m_praiseFrames[static_cast<size_t>(look.frameIndex)])
            m_praiseText->setDisplayFrame(frame);
    };
    // The fish swims its path, flapping all the way (8 s).
    auto swim = [this, &look](TSFiniteTimeAction* path) {
        TSAnimation* animation = createAnimationWithFrameFormat(look.fishFrames, 2, 0.2f);
        if (!animation) {
            m_praiseSprite->runAction(path);
            return;
        }
        TSFiniteTimeAction* fish = TSRepeat::create(TSAnimate::create(animation), 20);
        m_praiseSprite->runAction(TSSpawn::createWithTwoActions(path, fish));
    };
    auto turnLight = [this](float duration, float angle) {
        return TSSequence::create(
            TSRotateBy::create(duration, angle),
            TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::onPraiseFinished)));
    };

    const TSPoint light = m_praiseLight->getPosition();
    const TSPoint origin = m_praiseOrigin;
    switch (type) {
    case kEffectLevel1: {
        m_praiseLight->runAction(turnLight(2.0f, 180.0f));
        m_praiseSprite->setPosition(TSPoint(origin.x, origin.y + randomOffset(-80, 0)));
        TSMoveTo* in = TSMoveTo::create(1.0f, TSPoint(light.x, light.y - 65.0f * randomSign()));
        TSMoveTo* out = TSMoveTo::create(1.0f, TSPoint(light.x + 250.0f, light.y + randomOffset(-80, 80)));
        swim(TSSequence::create(in, out));
        reward();
        break;
    }
    case kEffectLevel2: {
        m_praiseLight->runAction(turnLight(2.0f, 180.0f));
        m_praiseSprite->setPosition(TSPoint(origin.x + 420.0f, origin.y + randomOffset(80, 180)));
        swim(TSMoveTo::create(3.5f, TSPoint(light.x - 250.0f, light.y - randomOffset(80, 180))));
        reward();
        break;
    }
    case kEffectLevel3: {
        m_praiseLight->runAction(turnLight(2.0f, 180.0f));
        m_praiseSprite->setPosition(TSPoint(origin.x + 420.0f, origin.y + randomOffset(-80, 80)));
        TSMoveTo* in = TSMoveTo::create(1.0f, TSPoint(light.x, light.y - 65.0f * randomSign()));
        TSMoveTo* out = TSMoveTo::create(1.0f, TSPoint(light.x - 250.0f, light.y + randomOffset(-80, 80)));
        swim(TSSequence::create(in, out));
        reward();
        break;
    }
    case kEffectLevel4: {
        reward();
        m_praiseLight->runAction(turnLight(2.0f, 180.0f));
        m_praiseSprite->setPosition(TSPoint(origin.x + 420.0f, origin.y + randomOffset(-80, 80)));
        TSMoveTo* in = TSMoveTo::create(1.5f, TSPoint(light.x, light.y - 65.0f * randomSign()));
        TSMoveTo* out = TSMoveTo::create(1.5f, TSPoint(light.x - 300.0f, light.y + randomOffset(-80, 80)));
        swim(TSSequence::create(in, out));
        break;
    }
    default: {
        // The largest praise: the bubble, the text and the light ride along above the fish.
        const float centreX = light.x;
        const float lowY = light.y - 80.0f;
        const float highY = light.y + randomOffset(80, 180);
        m_praiseSprite->setPosition(TSPoint(origin.x, origin.y + randomOffset(-180, -80)));
        swim(TSSequence::create(TSMoveTo::create(1.5f, TSPoint(centreX, lowY)), TSDelayTime::create(0.3f),
                                TSMoveTo::create(1.5f, TSPoint(centreX + 250.0f, highY))));
        const TSPoint above(m_praiseSprite->getPositionX() + 30.0f, m_praiseSprite->getPositionY() + 160.0f);
        m_praiseBubble->setPosition(above);
        m_praiseText->setPosition(above);
        m_praiseLight->setPosition(above);
        auto ride = [centreX, lowY, highY] {
            return TSSequence::create(TSMoveTo::create(1.5f, TSPoint(centreX + 30.0f, lowY + 160.0f)),
                                      TSDelayTime::create(0.3f),
                                      TSMoveTo::create(1.5f, TSPoint(centreX + 280.0f, highY + 160.0f)));
        };
        m_praiseLight->runAction(TSSpawn::createWithTwoActions(turnLight(3.3f, 300.0f), ride()));
        m_praiseText->runAction(ride());
        m_praiseBubble->runAction(ride());
        reward();
        break;
    }
    }
}

void GamePlayLayer::settlePraise()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const EffectType type = bank->getEffectType();
    if (type < kEffectLevel1 || type > kEffectLevel5)
        return;
    const PraiseLook& look = kPraiseLooks[type];
    bank->addCoinsWillAdd(look.coinSprites * look.coinsEach);
    bank->addCoinsLevel(look.coinSprites * look.coinsEach);
    bank->journalCoins(look.coinSprites * look.coinsEach, "praise");
    bank->setEffectType(kEffectNone);
}

void GamePlayLayer::onPraiseFinished()
{
    m_praiseLight->setPosition(TSPoint(m_praiseOrigin.x + 250.0f, m_praiseOrigin.y));
    m_praiseBubble->setPosition(m_praiseLight->getPosition());
    m_praiseText->setPosition(m_praiseLight->getPosition());
    m_praiseBubble->setVisible(false);
    m_praiseLight->setVisible(false);
    m_praiseText->setVisible(false);
    // The effect type is the next praise's by now, if any, waiting for its turn.
    unschedule(static_cast<ScheduleSelector>(&GamePlayLayer::emitPraiseParticles));
}

void GamePlayLayer::stopPraise()
{
    for (TSSprite* sprite : {m_praiseBubble, m_praiseLight, m_praiseText, m_praiseSprite})
        sprite->stopAllActions();
    // The fish back off-screen where it starts, without its trail.
    m_praiseSprite->removeAllChildrenWithCleanup(true);
    m_praiseSprite->setPosition(m_praiseOrigin);
    onPraiseFinished();
}

void GamePlayLayer::clearStepShow()
{
    // The group's count and points under the score, its big score and its praise.
    m_selectionLabel->stopAllActions();
    m_selectionLabel->setOpacity(0);
    std::vector<TSNode*> scores;
    if (TSArray* children = getChildren())
        for (TSObject* child : *children)
            if (auto* score = dynamic_cast<ScoreLSprite*>(child))
                scores.push_back(score);
    for (TSNode* score : scores)
        score->removeFromParentAndCleanup(true);
    stopPraise();
    // The twinkles of a repainted star.
    for (TSSprite* twinkle : m_twinkleSprites)
        twinkle->stopAllActions();
    hideTwinkles();
}

void GamePlayLayer::emitPraiseParticles(float)
{
    TSParticleSystemQuad* trail = TSParticleSystemQuad::create("fishtessar.plist");
    if (!trail)
        return;
    const char* image = VariableCell::sharedVariableCell()->getPngName("tessar_particle");
    if (TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image))
        trail->setTexture(texture);
    trail->setPositionType(kParticlePositionTypeFree);
    trail->setPosition(TSPoint(m_praiseSprite->getPositionX() - 70.0f, m_praiseSprite->getPositionY() - 200.0f));
    trail->setAutoRemoveOnFinish(true);
    m_praiseSprite->addChild(trail, 2);
}

void GamePlayLayer::flyCoins(int count, int coinsEach)
{
    const TSPoint target = VariableCell::sharedVariableCell()->getCoinPosition();
    for (int i = 0; i < count; ++i) {
        CoinSprite* coin = CoinSprite::create();
        if (!coin) {
            // The coins still count.
            VariableBank::sharedVariableBank()->addCoinsWillAdd(coinsEach);
            continue;
        }
        coin->setCoins(coinsEach);
        const float x = m_centerPoint.x + randomOffset(-100, 100);
        const float y = m_centerPoint.y - 50.0f + randomOffset(-100, 100);
        coin->setPosition(TSPoint(x, y));
        const float flight = 1.5f - static_cast<float>(randomInt(-5, 5)) / 10.0f;
        coin->runAction(TSSequence::create(
            TSMoveBy::create(1.0f, TSPoint(0.0f, -3.0f)), TSMoveTo::create(flight, target),
            TSCallFuncN::create(this, static_cast<CallFuncNSelector>(&GamePlayLayer::onCoinArrived))));
        addChild(coin, 6);
    }
}

void GamePlayLayer::onCoinArrived(TSNode* node)
{
    VariableBank::sharedVariableBank()->addCoinsWillAdd(static_cast<CoinSprite*>(node)->getCoins());
    node->removeFromParentAndCleanup(true);
}

void GamePlayLayer::showCoinsSpent(int amount)
{
    // One figure in one place, two labels there would float across each
    // other: coins spent while the last figure still shows plainly add up to
    // it; a figure almost faded shows what was just spent instead, so that
    // no price reads as more than it is.
    auto* label = dynamic_cast<TSLabelAtlas*>(getChildByTag(kCoinsSpentTag));
    const bool plain = label && label->getOpacity() >= kSpentPlainOpacity;
    m_coinsSpentShown = plain ? m_coinsSpentShown + amount : amount;
    const std::string text = "/" + std::to_string(m_coinsSpentShown);
    if (label) {
        label->stopAllActions();
        label->setString(text.c_str());
    } else {
        label = TSLabelAtlas::create(text.c_str(), VariableCell::sharedVariableCell()->getPngName("number1"), 15,
                                     18, '.');
        if (!label)
            return;
        label->setAnchorPoint(TSPoint(0.0f, 0.5f));
        addChild(label, 6, kCoinsSpentTag);
    }
    // Beside the coin count, rising a little in the top strip: clear of the
    // level and score captions below it and, smaller where the figure is
    // long, of the items to its right (the undo button the leftmost).
    const float left = 100.0f;
    const float itemsLeft = m_colorItem->getPositionX() - 1.5f * m_colorItem->getContentSize().width;
    const float room = itemsLeft - 4.0f - left;
    const float width = label->getContentSize().width;
    label->setScale(width * 0.9f > room && width > 0.0f ? room / width : 0.9f);
    label->setOpacity(255);
    label->setPosition(TSPoint(left, m_bombItem->getPositionY()));
    label->runAction(TSSpawn::createWithTwoActions(
        TSFadeOut::create(kSpentFade),
        TSSequence::create(
            TSMoveBy::create(kSpentFade, TSPoint(0.0f, kSpentRise)),
            TSCallFuncN::create(this, static_cast<CallFuncNSelector>(&GamePlayLayer::removeNode)))));
}

void GamePlayLayer::removeNode(TSNode* node)
{
    node->removeFromParentAndCleanup(true);
}

void GamePlayLayer::pulseBonusLabel()
{
    m_bonusLabel->runAction(TSSequence::create(TSScaleTo::create(0.08f, 1.2f), TSScaleTo::create(0.12f, 1.0f)));
}

void GamePlayLayer::showTwinkles(TSPoint at)
{
    auto near = [&at] { return TSPoint(at.x + randomOffset(-16, 16), at.y + randomOffset(-16, 16)); };
    TSSprite* first = m_twinkleSprites[0];
    if (TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("starlight.png"))
        first->setDisplayFrame(frame);
    first->setPosition(near());
    first->setVisible(true);
    first->runAction(TSSequence::create(TSFadeOut::create(0.5f), TSFadeIn::create(0.5f), TSFadeOut::create(0.5f),
                                        TSFadeIn::create(0.5f)));
    m_twinkleSprites[1]->setVisible(true);
    m_twinkleSprites[1]->setPosition(near());
    m_twinkleSprites[2]->setVisible(true);
    m_twinkleSprites[2]->setPosition(near());
    m_twinkleSprites[1]->runAction(TSSequence::create(
        TSFadeIn::create(0.6f), TSFadeOut::create(0.6f), TSFadeIn::create(0.6f), TSFadeOut::create(0.6f),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::hideTwinkles))));
    m_twinkleSprites[2]->runAction(TSSequence::create(TSFadeOut::create(0.4f), TSFadeIn::create(0.4f),
                                                      TSFadeOut::create(0.4f), TSFadeIn::create(0.4f),
                                                      TSFadeOut::create(0.4f)));
}

void GamePlayLayer::hideTwinkles()
{
    for (TSSprite* twinkle : m_twinkleSprites)
        twinkle->setVisible(false);
}
