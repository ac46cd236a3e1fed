#ifndef TESSERA_GAME_COINSPRITE_H
#define TESSERA_GAME_COINSPRITE_H

#include "sprites/TSSprite.h"

/**
 * A spinning coin that carries coins to the coin counter. It turns through
 * the twelve cells of the "coin_animation" strip, 0.396 s a turn, from a
 * random cell, so that coins on screen do not turn in step. Its creator
 * places and moves it, and counts its coins on arrival.
 */
class CoinSprite : public tessera::TSSprite {
public:
    /** A coin already spinning (still, when the strip image is missing); null when the sprite cannot be made. */
    static CoinSprite* create();

    virtual int getCoins() { return m_coins; }
    virtual void setCoins(int coins) { m_coins = coins; }

private:
    int m_coins = 0;
};

#endif
