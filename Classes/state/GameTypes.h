#ifndef TESSERA_GAME_GAMETYPES_H
#define TESSERA_GAME_GAMETYPES_H

/**
 * Values shared by the game's screens: the node tags by which screens find
 * each other, the play phases, how the play scene is entered, the praise
 * effects and the star colours. The numbers are stored in the save files.
 */

/** Node tags of the screens and dialogs. */
enum LayerTag {
    kTagGamePlay = 1,
    kTagPause = 2,
    kTagWin = 3,
    kTagLose = 4,
    kTagGameOver = 5,
    kTagNoCoin = 6,
    kTagMainMenu = 11,
    kTagShop = 12,
    kTagLevelScore = 13,
    kTagContinue = 14,
    kTagRate = 15,
    kTagHelp = 16,
    kTagDailyBonus = 18,
    kTagHudMenu = 99,
};

/** Phase of the play scene; 0 until a level has started. */
enum GameState {
    kGameStateNone = 0,
    kGameStateIntro = 1,
    kGameStateGenerate = 2,
    kGameStatePlaying = 3,
    kGameStateLevelEnd = 4,
};

/** How the play scene is entered or resumed. */
enum EnterType {
    kEnterNewGame = 1,
    kEnterRestart = 2,
    kEnterContinue = 3,
    kEnterReplay = 4,
    kEnterResume = 5,
};

/** Praise shown after a large pop, by group size. */
enum EffectType {
    kEffectLevel1 = 0, // 7 to 10 stars
    kEffectLevel2 = 1, // 11 to 14
    kEffectLevel3 = 2, // 15 to 18
    kEffectLevel4 = 3, // 19 to 22
    kEffectLevel5 = 4, // 23 or more
    kEffectNone = 5,
};

/**
 * Board geometry in design points: the star at column c and row r (row 0 at
 * the bottom, column 0 at the left) rests at (c * 32 + 16, r * 32 + 66).
 */
constexpr int kBoardSize = 10;
constexpr float kCellSize = 32.0f;
constexpr float kBoardLeft = 16.0f;
constexpr float kBoardBottom = 66.0f;

/** Colour of a star; kCellNone while none is set or chosen. */
enum CellType {
    kCellYellow = 0,
    kCellRed = 1,
    kCellGreen = 2,
    kCellBlue = 3,
    kCellPink = 4,
    kCellNone = 5,
};

#endif
