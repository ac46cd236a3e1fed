/*
 * Builds a coin that spins for as long as its action runs, from a texture strip cut into twelve
 * cells.
 */
#include "board/CoinSprite.h"

#include "actions/TSActionInterval.h"
#include "board/EffectAnimations.h"
#include "board/VariableCell.h"
#include "sprites/TSAnimation.h"
#include "state/GameUtilities.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

CoinSprite* CoinSprite::create()
{
    auto* coin = new CoinSprite();
    if (!coin->init()) {
        delete coin;
        return nullptr;
    }
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(
        VariableCell::sharedVariableCell()->getPngName("coin_animation"));
    // Starting at 5 plays cells 5 to 11, then 0 to 4, so the repeat has no jump.
    const int start = randomInt(1, 11);
    if (TSAnimation* spin = createAnimationWithTextureGrid(texture, 12, 0.033f, 12, 1, 0, start))
        coin->runAction(TSRepeatForever::create(TSAnimate::create(spin)));
    coin->autorelease();
    return coin;
}
