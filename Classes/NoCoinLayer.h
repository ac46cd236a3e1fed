#ifndef TESSERA_GAME_NOCOINLAYER_H
#define TESSERA_GAME_NOCOINLAYER_H

/** Why the no-coins dialog opened: the action it carries out once the coins suffice. */
enum NoCoinsEnterType {
    kNoCoinsBomb = 0,
    kNoCoinsUndo = 1,
    kNoCoinsChangeColor = 2,
    kNoCoinsReplayLevel = 3,
    kNoCoinsWinReplay = 4,
    kNoCoinsNextLevel = 5,
};

#endif
