#ifndef TESSERA_GAME_VARIABLEBANK_H
#define TESSERA_GAME_VARIABLEBANK_H

#include <string>
#include <vector>

#include "core/TSObject.h"
#include "state/GameTypes.h"

namespace tessera {
class TSDictionary;
}

/**
 * The whole game state: settings, progress, the bookkeeping of the level
 * being played, the per-level records and the daily-bonus dates. Every
 * screen reaches the one store through sharedVariableBank.
 *
 * Each property has a getter and a setter that store the value as given.
 * The score and the coins are never held in plain form: their fields hold
 * the value XOR kValueMask and are reached only through the score and coin
 * operations. Main thread only.
 */
class VariableBank : public tessera::TSObject {
public:
    /** Mask applied to the whole 32-bit score and coin values. */
    static constexpr int kValueMask = 0x64;
    /**
     * Highest level a save file may hold. The level table builds one cell per
     * level reached, so a larger level or highest level is taken as damage
     * and restores the default.
     */
    static constexpr int kLevelLimit = 9999;

    // The save files, in the writable folder.
    static const char kVariableFileName[];
    static const char kLevelScoreFileName[];
    static const char kLevelStarFileName[];

    /** The one store, made with the defaults on the first call. */
    static VariableBank* sharedVariableBank();

    /** A store holding the defaults (the shared one is made this way). */
    VariableBank();
    ~VariableBank() override;
    VariableBank(const VariableBank&) = delete;
    VariableBank& operator=(const VariableBank&) = delete;

    // Properties, getter then setter.
    virtual GameState getGameState() const { return m_gameState; }
    virtual void setGameState(GameState value) { m_gameState = value; }
    virtual int getFocusLayerTag() const { return m_focusLayerTag; }
    virtual void setFocusLayerTag(int value) { m_focusLayerTag = value; }
    virtual int getLaunchTimes() const { return m_launchTimes; }
    virtual void setLaunchTimes(int value) { m_launchTimes = value; }
    virtual bool getIsRated() const { return m_isRated; }
    virtual void setIsRated(bool value) { m_isRated = value; }
    virtual bool getIsFirstTimeGame() const { return m_isFirstTimeGame; }
    virtual void setIsFirstTimeGame(bool value) { m_isFirstTimeGame = value; }
    virtual bool getIsPlayingGame() const { return m_isPlayingGame; }
    virtual void setIsPlayingGame(bool value) { m_isPlayingGame = value; }
    virtual int getLevel() const { return m_level; }
    virtual void setLevel(int value) { m_level = value; }
    virtual int getMaxLevel() const { return m_maxLevel; }
    virtual void setMaxLevel(int value) { m_maxLevel = value; }
    virtual int getLevelTargetScore() const { return m_levelTargetScore; }
    virtual void setLevelTargetScore(int value) { m_levelTargetScore = value; }
    virtual float getLevelSameReplaceRate() const { return m_levelSameReplaceRate; }
    virtual void setLevelSameReplaceRate(float value) { m_levelSameReplaceRate = value; }
    virtual bool getIsLevelInited() const { return m_isLevelInited; }
    virtual void setIsLevelInited(bool value) { m_isLevelInited = value; }
    virtual int getNotEnoughCoin() const { return m_notEnoughCoin; }
    virtual void setNotEnoughCoin(int value) { m_notEnoughCoin = value; }
    virtual int getUndoTimesAll() const { return m_undoTimesAll; }
    virtual void setUndoTimesAll(int value) { m_undoTimesAll = value; }
    virtual int getUndoTimes() const { return m_undoTimes; }
    virtual void setUndoTimes(int value) { m_undoTimes = value; }
    virtual bool getIsBomb() const { return m_isBomb; }
    virtual void setIsBomb(bool value) { m_isBomb = value; }
    virtual int getBombTimes() const { return m_bombTimes; }
    virtual void setBombTimes(int value) { m_bombTimes = value; }
    virtual bool getIsChangeColor() const { return m_isChangeColor; }
    virtual void setIsChangeColor(bool value) { m_isChangeColor = value; }
    virtual CellType getColorTag() const { return m_colorTag; }
    virtual void setColorTag(CellType value) { m_colorTag = value; }
    virtual int getChangeColorTimes() const { return m_changeColorTimes; }
    virtual void setChangeColorTimes(int value) { m_changeColorTimes = value; }
    virtual int getHighestScore() const { return m_highestScore; }
    virtual void setHighestScore(int value) { m_highestScore = value; }
    virtual int getCoinsLevel() const { return m_coinsLevel; }
    virtual void setCoinsLevel(int value) { m_coinsLevel = value; }
    virtual int getCoinsWillAdd() const { return m_coinsWillAdd; }
    virtual void setCoinsWillAdd(int value) { m_coinsWillAdd = value; }
    virtual int getScoreWillAdd() const { return m_scoreWillAdd; }
    virtual void setScoreWillAdd(int value) { m_scoreWillAdd = value; }
    virtual int getScoreLevel() const { return m_scoreLevel; }
    virtual void setScoreLevel(int value) { m_scoreLevel = value; }
    virtual int getSteps() const { return m_steps; }
    virtual void setSteps(int value) { m_steps = value; }
    virtual int getBonus() const { return m_bonus; }
    virtual void setBonus(int value) { m_bonus = value; }
    virtual bool getIsBonusAdded() const { return m_isBonusAdded; }
    virtual void setIsBonusAdded(bool value) { m_isBonusAdded = value; }
    virtual int getBestPopLevel() const { return m_bestPopLevel; }
    virtual void setBestPopLevel(int value) { m_bestPopLevel = value; }
    virtual int getColorRemainLevel() const { return m_colorRemainLevel; }
    virtual void setColorRemainLevel(int value) { m_colorRemainLevel = value; }
    virtual int getShowingLightIndex() const { return m_showingLightIndex; }
    virtual void setShowingLightIndex(int value) { m_showingLightIndex = value; }
    virtual EffectType getEffectType() const { return m_effectType; }
    virtual void setEffectType(EffectType value) { m_effectType = value; }
    virtual float getFallControlKeepTime() const { return m_fallControlKeepTime; }
    virtual void setFallControlKeepTime(float value) { m_fallControlKeepTime = value; }
    virtual bool getIsPlaySounds() const { return m_isPlaySounds; }
    virtual void setIsPlaySounds(bool value) { m_isPlaySounds = value; }
    virtual float getSoundsVolume() const { return m_soundsVolume; }
    virtual void setSoundsVolume(float value) { m_soundsVolume = value; }
    virtual bool getIsPlayMusic() const { return m_isPlayMusic; }
    virtual void setIsPlayMusic(bool value) { m_isPlayMusic = value; }
    virtual bool getIsPlayVibrate() const { return m_isPlayVibrate; }
    virtual void setIsPlayVibrate(bool value) { m_isPlayVibrate = value; }
    virtual bool getIsHandledClear() const { return m_isHandledClear; }
    virtual void setIsHandledClear(bool value) { m_isHandledClear = value; }
    virtual int getAchievementType() const { return m_achievementType; }
    virtual void setAchievementType(int value) { m_achievementType = value; }
    virtual int getLevelPassTime() const { return m_levelPassTime; }
    virtual void setLevelPassTime(int value) { m_levelPassTime = value; }
    virtual int getCountDown() const { return m_countDown; }
    virtual void setCountDown(int value) { m_countDown = value; }
    virtual bool getIsTargetCleared() const { return m_isTargetCleared; }
    virtual void setIsTargetCleared(bool value) { m_isTargetCleared = value; }
    virtual int getRoundyRemain() const { return m_roundyRemain; }
    virtual void setRoundyRemain(int value) { m_roundyRemain = value; }
    virtual int getBigWin() const { return m_bigWin; }
    virtual void setBigWin(int value) { m_bigWin = value; }
    virtual EnterType getFromType() const { return m_fromType; }
    virtual void setFromType(EnterType value) { m_fromType = value; }
    virtual int getEffectKeepTime() const { return m_effectKeepTime; }
    virtual void setEffectKeepTime(int value) { m_effectKeepTime = value; }
    virtual int getEffectKeepTimeNow() const { return m_effectKeepTimeNow; }
    virtual void setEffectKeepTimeNow(int value) { m_effectKeepTimeNow = value; }
    virtual int getGenerateRow() const { return m_generateRow; }
    virtual void setGenerateRow(int value) { m_generateRow = value; }
    virtual int getScoreWillAddFrame() const { return m_scoreWillAddFrame; }
    virtual void setScoreWillAddFrame(int value) { m_scoreWillAddFrame = value; }
    virtual int getCoinWillAddFrame() const { return m_coinWillAddFrame; }
    virtual void setCoinWillAddFrame(int value) { m_coinWillAddFrame = value; }
    virtual int getScoreWillAddFrameNow() const { return m_scoreWillAddFrameNow; }
    virtual void setScoreWillAddFrameNow(int value) { m_scoreWillAddFrameNow = value; }
    virtual int getCoinWillAddFrameNow() const { return m_coinWillAddFrameNow; }
    virtual void setCoinWillAddFrameNow(int value) { m_coinWillAddFrameNow = value; }
    virtual bool getIsToolUsed() const { return m_isToolUsed; }
    virtual void setIsToolUsed(bool value) { m_isToolUsed = value; }
    virtual std::string getDateSaved() const { return m_dateSaved; }
    virtual void setDateSaved(std::string value) { m_dateSaved = std::move(value); }
    virtual int getDateSavedNum() const { return m_dateSavedNum; }
    virtual void setDateSavedNum(int value) { m_dateSavedNum = value; }
    virtual std::string getDateToday() const { return m_dateToday; }
    virtual void setDateToday(std::string value) { m_dateToday = std::move(value); }
    /**
     * The number of the last save that wrote the game in progress (the board
     * and the flying scores with the state): a continued game takes only the
     * board and scores files of the state's number.
     */
    int getSaveNumber() const { return m_saveNumber; }
    void setSaveNumber(int value) { m_saveNumber = value; }
    /** The total score when the current level began; -1 when not known (a save from before it was kept). */
    int getLevelStartScore() const { return m_levelStartScore; }
    void setLevelStartScore(int value) { m_levelStartScore = value; }
    /**
     * Which game the saves are of: drawn when a new game starts and written
     * into the state and into the board and flying-score files, so that the
     * files of another game are known. Empty for a game begun before it was
     * kept (its files carry none either).
     */
    std::string getGameIdentity() const { return m_gameIdentity; }
    void setGameIdentity(std::string value) { m_gameIdentity = std::move(value); }
    /** Draws a new game identity, from the system's entropy (the game's random numbers are not touched). */
    void drawGameIdentity();
    /**
     * Coins the player bought or was rewarded with since the store was
     * first made, as far as they reached the coins: what a fallback to an
     * earlier save gives back on top of that save's coins.
     */
    int getCoinsReceived() const { return m_coinsReceived; }
    void setCoinsReceived(int value) { m_coinsReceived = value; }

    // Total score and coins, held masked. The adds saturate at the int range.
    void setScore(int value) { m_maskedScore = value ^ kValueMask; }
    int getScore() const { return m_maskedScore ^ kValueMask; }
    void addScore(int delta);
    void setCoins(int value) { m_maskedCoins = value ^ kValueMask; }
    int getCoins() const { return m_maskedCoins ^ kValueMask; }
    /** Returns what the coins really changed by (less than delta at the ends of the int range). */
    int addCoins(int delta);
    /**
     * addCoins, journaled as "game coins reason=<reason> amount=<what the
     * coins really changed by> coins=<the coins after>"; returns the amount.
     * A change of the shared store's coins is then told to the coins
     * listener.
     */
    int changeCoins(int delta, const char* reason);
    /**
     * changeCoins of coins from outside the board (a purchase or a reward),
     * also counted into coinsReceived; returns the amount.
     */
    int receiveCoins(int amount, const char* reason);
    /**
     * Installs what is told of every change of the shared store's coins made
     * through changeCoins or a fall back to the backup (null: none): the play scene shows the new count
     * at once, whatever dialog is open over it.
     */
    static void setCoinsListener(void (*listener)());
    /**
     * Journals coins that are on their way (amount, under `reason`) as the
     * same line, the coins not yet changed: a praise's coins, counted up later.
     */
    void journalCoins(int amount, const char* reason) const;
    /** The fields as they are held (and saved): value XOR kValueMask. */
    int getMaskedScore() const { return m_maskedScore; }
    void setMaskedScore(int masked) { m_maskedScore = masked; }
    int getMaskedCoins() const { return m_maskedCoins; }
    void setMaskedCoins(int masked) { m_maskedCoins = masked; }

    // Counters. Additions saturate at the int range instead of wrapping.
    void addGenerateRow();
    void addFallControlKeepTime(float dt);
    /** Adds dt (seconds) to the whole-number counter; the sum is truncated. */
    void addLevelPassTime(float dt);
    void addScoreWillAdd(int value);
    void minusScoreWillAdd(int value);
    void addCoinsWillAdd(int value);
    void minusCoinsWillAdd(int value);
    void addScoreWillAddFrameNow();
    void addCoinWillAddFrameNow();
    void minusBonus(int value);
    void addSteps();
    void addScoreLevel(int value);
    void addCoinsLevel(int value);
    void minusCountDown();
    void addEffectKeepTimeNow(int ms);
    void addLevel();
    void addBombTimes();
    void addUndoTimes();
    void addUndoTimesAll();

    // Level rules.
    /** Target score of the current level (see targetScoreForLevel). */
    void updateLevelTargetScore();
    /** Same-colour replacement rate of the current level (see sameReplaceRateForLevel). */
    void updateLevelSameReplaceRate();
    static int targetScoreForLevel(int level);
    static float sameReplaceRateForLevel(int level);
    /** The score has reached the level's target. */
    bool isTargetScoreReached() const { return getScore() >= m_levelTargetScore; }
    /** The same test, asked during play. */
    bool isLevelPassed() const { return isTargetScoreReached(); }

    // Level records: best score and stars per level. A level of 0 means the
    // current level; a record never written reads 0. The setters replace the
    // record of the current level without comparing.
    int getLevelScore(int level) const;
    void setLevelScore(int score);
    int getLevelStar(int level) const;
    void setLevelStar(int stars);

    // Per-step lists of the current level (one entry per pop, bomb or colour
    // change): the coins and the points that step earned.
    std::vector<int>& coinsStepsLevel() { return m_coinsStepsLevel; }
    std::vector<int>& scoreStepsLevel() { return m_scoreStepsLevel; }
    /** Saved form of a step list: entries as "%d" joined with "_"; empty list, empty text. */
    static std::string formatStepList(const std::vector<int>& steps);
    /**
     * Reads the saved form back into `steps`: the empty text is the empty
     * list, every other piece is a whole number in the int range. False,
     * with `steps` empty, when a piece is not one (a damaged list).
     */
    static bool parseStepList(const std::string& text, std::vector<int>& steps);

    // Save files. Every key and value in them is enciphered (SaveDataCipher.h).
    /**
     * Writes a save of the store (state/SavedGame.h): the saved properties
     * (the score and coins in their masked form), the level scores and the
     * level stars, with the board and flying scores the game holds of its
     * game in progress. The save is written whole under
     * a new number and switched in at once, so a crash or a failed write
     * leaves the saves as they were. Returns whether it was written, which
     * is also the outcome of the last save (SaveFiles::lastSaveSucceeded).
     */
    bool saveInfoToFile();
    /**
     * The save after a change of the state that the board does not see (a
     * purchase, the rating's reward, a won level): the whole running game
     * through the saver the play scene installs, which keeps the board and
     * the state one save; without a saver the state store alone. Returns
     * whether it was written.
     */
    static bool saveRunningGame();
    /** Installs the running game's saver (null: none). */
    static void setRunningGameSaver(bool (*saver)());
    /**
     * Reads the store back from the saves (SavedGame::load): at a launch
     * from the save the game goes on from, later from the one it stands
     * on. A property whose key is missing keeps its value, as do the
     * unsaved ones (focusLayerTag, levelPassTime, countDown) and
     * fallControlKeepTime, which is written only; the level's target score
     * and same-colour rate follow from the level. Without any save nothing
     * changes but the level records, which become empty.
     */
    void resetInfoFromFile();

    // The store's side of the saves (state/SavedGame.h).
    /** The saved properties in their plain written forms (autoreleased), in file order. */
    tessera::TSDictionary* savedProperties();
    /**
     * Sets the properties the deciphered `properties` hold (see
     * resetInfoFromFile), a value out of its form or range taking its
     * default (for the level a playable one, 1); returns those as
     * "<key>:defaults,...".
     */
    std::string restoreProperties(tessera::TSDictionary* properties);
    /**
     * Goes back to an earlier save, whose deciphered state is `properties`,
     * keeping what the player has whatever save the game goes back to: the
     * settings, the launch count, the rating, the first game's gift, the
     * daily bonus's dates and count, the highest level and score, and the
     * wallet, which is the earlier save's coins and the coins received
     * since (the coins the older board and level pay again are not kept
     * twice, the items they charge again not paid twice). A change that
     * makes to the coins in memory is journaled as "game coins
     * reason=save_fallback".
     */
    void goBackTo(tessera::TSDictionary* properties);
    /** Whether the deciphered file holds a state every value of which reads. */
    static bool isSoundState(tessera::TSDictionary* properties);
    /** Whether the deciphered file holds any key the store writes: none, and it is another file. */
    static bool holdsSavedKeys(tessera::TSDictionary* properties);
    /** Whether the saved game needs its board to go on: a game in progress past its level's intro. */
    bool needsBoard() const { return m_isPlayingGame && m_gameState != kGameStateIntro; }
    /** The level records as saved (null: none yet). */
    tessera::TSDictionary* getLevelScoreRecords() const { return m_levelScoreDict; }
    tessera::TSDictionary* getLevelStarRecords() const { return m_levelStarDict; }
    /** Makes the deciphered records the store's (null: empty ones). */
    void setRecords(tessera::TSDictionary* levelScores, tessera::TSDictionary* levelStars);

private:
    static int recordOf(const tessera::TSDictionary* records, const char* prefix, int level);
    static void storeRecord(tessera::TSDictionary*& records, const char* prefix, int level, int value);

    GameState m_gameState = kGameStateNone;
    int m_focusLayerTag = 0;
    int m_launchTimes = 0;
    bool m_isRated = false;
    bool m_isFirstTimeGame = true;
    bool m_isPlayingGame = false;
    int m_level = 0;
    int m_maxLevel = 1;
    int m_levelTargetScore = 0;
    float m_levelSameReplaceRate = 0.0f;
    bool m_isLevelInited = false;
    int m_notEnoughCoin = 0;
    int m_undoTimesAll = 0;
    int m_undoTimes = 0;
    bool m_isBomb = false;
    int m_bombTimes = 0;
    bool m_isChangeColor = false;
    CellType m_colorTag = kCellNone;
    int m_changeColorTimes = 0;
    int m_highestScore = 0;
    int m_coinsLevel = 0;
    int m_coinsWillAdd = 0;
    int m_scoreWillAdd = 0;
    int m_scoreLevel = 0;
    int m_steps = 0;
    int m_bonus = 0;
    bool m_isBonusAdded = false;
    int m_bestPopLevel = 0;
    int m_colorRemainLevel = 0;
    int m_showingLightIndex = 0;
    EffectType m_effectType = kEffectNone;
    float m_fallControlKeepTime = 0.0f;
    bool m_isPlaySounds = true;
    float m_soundsVolume = 1.0f;
    bool m_isPlayMusic = true;
    bool m_isPlayVibrate = false;
    bool m_isHandledClear = false;
    int m_achievementType = 0;
    int m_levelPassTime = 0;
    int m_countDown = 0;
    bool m_isTargetCleared = false;
    int m_roundyRemain = 0;
    int m_bigWin = 0;
    EnterType m_fromType = kEnterNewGame;
    int m_effectKeepTime = 0;
    int m_effectKeepTimeNow = 0;
    int m_generateRow = 0;
    int m_scoreWillAddFrame = 0;
    int m_coinWillAddFrame = 0;
    int m_scoreWillAddFrameNow = 0;
    int m_coinWillAddFrameNow = 0;
    bool m_isToolUsed = false;
    std::string m_dateSaved;
    int m_dateSavedNum = 0;
    std::string m_dateToday;
    int m_saveNumber = 0;
    int m_levelStartScore = -1;
    std::string m_gameIdentity;
    int m_coinsReceived = 0;

    /** Best score per level: "level_score_<n>" -> "%d" text. Null until the first record or restore. */
    tessera::TSDictionary* m_levelScoreDict = nullptr;
    /** Stars per level: "level_star_<n>" -> "%d" text. */
    tessera::TSDictionary* m_levelStarDict = nullptr;
    int m_maskedScore = 0 ^ kValueMask;
    int m_maskedCoins = 0 ^ kValueMask;
    std::vector<int> m_coinsStepsLevel;
    std::vector<int> m_scoreStepsLevel;
};

#endif
