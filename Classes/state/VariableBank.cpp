/*
 * Keeps the game's state in memory and turns it into the dictionary of texts that a save is made
 * of, and back. One table has a row per saved property, pairing a writer with a strict reader that
 * changes nothing when it refuses a text; saving, restoring, falling back to an earlier save and
 * checking a save for damage all walk that table. Restoring runs through the rows first and then
 * derives the target score and replacement rate from the level, so the level has to be settled
 * before them. The remaining methods step counters, the score and the coins, the integer ones held
 * at the ends of the int range, and keep one text record per level for scores and stars.
 */
#include "state/VariableBank.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include "base/Journal.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "core/tsNumberParse.h"
#include "files/TSFileUtils.h"
#include "platform/TSCommon.h"
#include "state/GameUtilities.h"
#include "state/SaveDataCipher.h"
#include "state/SavedGame.h"

using namespace tessera;

namespace {

/** a + b, held at the int range instead of overflowing. */
int saturatingAdd(int a, long long b)
{
    // The sum is taken in 64 bits, so INT_MAX plus 1 is 2147483648 here and is then cut to
    // 2147483647. The callers in this file pass ints, negated ints or a level's target, all far
    // from the ends of long long, so the sum itself does not overflow.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

// A record's key is this prefix followed by the level in decimal: level 12 is "level_score_12".
// With another prefix, records already saved would no longer be found and would read 0.
const char kScoreRecordPrefix[] = "level_score_";
// The end-of-level bonus of a cleared board, and the stars of a board.
constexpr int kBoardBonus = 2000;
// One star per cell, which makes it the upper bound of bestPopLevel and roundyRemain in the table
// below as well.
constexpr int kBoardStars = kBoardSize * kBoardSize;
const char kStarRecordPrefix[] = "level_star_";
// A game's identity: 64 bits in hexadecimal.
constexpr size_t kIdentityDigits = 16;

// Plain value forms of the properties file: "%d", "true"/"false", "%f" and
// the text itself, read back through the string's views.
std::string formatValue(int value)
{
    return std::to_string(value);
}

// Pass a bool here, not a string literal: a pointer converts to bool in preference to std::string,
// so a literal would pick this overload and come out as "true".
std::string formatValue(bool value)
{
    return value ? "true" : "false";
}

std::string formatValue(float value)
{
    char text[64];
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that is 47 characters, so 64 bytes hold any finite value. 0.5 is written as "0.500000".
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string formatValue(std::string value)
{
    return value;
}

// Strict readers: the whole text in the form the writer gives it, or nothing.
bool readValue(const TSString& text, int& value)
{
    return readIntText(text.getString(), value);
}
bool readValue(const TSString& text, bool& value)
{
    // Also the forms of older writers.
    const std::string& plainText = text.getString();
    // The older forms are accepted on reading only: a "1" taken in here goes out as "true" at the
    // next save.
    if (plainText == "1" || plainText == "yes") {
        value = true;
        return true;
    }
    if (plainText == "0" || plainText == "no") {
        value = false;
        return true;
    }
    return readBoolText(plainText, value);
}
bool readValue(const TSString& text, float& value)
{
    return readFloatText(text.getString(), value);
}
bool readValue(const TSString& text, std::string& value)
{
    // Any text is in form, so a string property read this way cannot be found damaged.
    value = text.getString();
    return true;
}

/** One entry of the properties file: its key, how it is written and how it is read back. */
struct SavedProperty {
    // Held as a bare pointer, so it must outlive the table; the rows pass string literals.
    const char* key;
    // Takes the store without const because a step list is reached through an accessor that
    // returns a changeable reference. The writers themselves change nothing, which
    // restoreProperties relies on when it passes the defaults.
    std::function<std::string(VariableBank&)> save;
    /**
     * Takes the text into the store; false, changing nothing, when it is not
     * in its form or out of range. Empty for a property that is written only.
     */
    std::function<bool(VariableBank&, const TSString&)> restore;
    /** Kept by a fallback to an earlier save (goBackTo): the player's, not the game's. */
    bool lasting = false;
    /** The written form a damaged value takes when the backup has none; null: the default's. */
    const char* damagedDefault = nullptr;
};

// Takes the row by value and returns the changed copy, so that it can be wrapped around any row
// inside the table's initializer, as withDamagedDefault can.
SavedProperty lasting(SavedProperty property)
{
    property.lasting = true;
    return property;
}

// The text must be one the row's own reader accepts, since restoreProperties does not look at the
// result when it applies it. It must also outlive the table.
SavedProperty withDamagedDefault(SavedProperty property, const char* written)
{
    property.damagedDefault = written;
    return property;
}

// T is deduced from both the getter and the setter, so the two have to agree exactly. The row
// accepts every value in T's form; a property with limits needs one of the rows below instead.
template <typename T>
SavedProperty plain(const char* key, T (VariableBank::*get)() const, void (VariableBank::*set)(T))
{
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); },
            [set](VariableBank& bank, const TSString& text) {
                T value{};
                if (!readValue(text, value))
                    return false;
                (bank.*set)(value);
                return true;
            }};
}

/** An int property that holds only [lowest, highest]. */
SavedProperty bounded(const char* key, int (VariableBank::*get)() const, void (VariableBank::*set)(int),
                      int lowest, int highest = INT_MAX)
{
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); },
            [=](VariableBank& bank, const TSString& text) {
                // The setter runs only after both form and range are accepted. An undoTimes of
                // "-1" is a valid int but below its lowest of 0, so it is refused and the field
                // keeps its value until restoreProperties supplies the default.
                int value = 0;
                if (!readValue(text, value) || value < lowest || value > highest)
                    return false;
                (bank.*set)(value);
                return true;
            }};
}

/** A masked int (score, coins) whose plain value is never negative. */
SavedProperty masked(const char* key, int (VariableBank::*get)() const, void (VariableBank::*set)(int))
{
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); },
            [set](VariableBank& bank, const TSString& text) {
                int value = 0;
                // The text holds the masked value: 5 coins are saved as "97" (5 XOR 100). The mask
                // leaves the sign bit alone, so a negative text means a negative plain value, and
                // that is refused.
                if (!readValue(text, value) || (value ^ VariableBank::kValueMask) < 0)
                    return false;
                (bank.*set)(value);
                return true;
            }};
}

/** An int or enum property that other code uses as an index: outside [lowest, highest] it restores its default. */
template <typename T>
SavedProperty ranged(const char* key, T (VariableBank::*get)() const, void (VariableBank::*set)(T), int lowest,
                     int highest)
{
    // An enumeration is saved as its number, so the values of its enumerators are part of the save
    // format: reordering them would change what existing saves mean.
    return {key, [get](VariableBank& bank) { return formatValue(static_cast<int>((bank.*get)())); },
            [=](VariableBank& bank, const TSString& text) {
                int value = 0;
                // The range is tested on the int, before the cast, so no number outside the limits
                // reaches the setter as a T.
                if (!readValue(text, value) || value < lowest || value > highest)
                    return false;
                (bank.*set)(static_cast<T>(value));
                return true;
            }};
}

/** A float property that holds only [lowest, highest]. */
SavedProperty boundedFloat(const char* key, float (VariableBank::*get)() const, void (VariableBank::*set)(float),
                           float lowest, float highest)
{
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); },
            [=](VariableBank& bank, const TSString& text) {
                float value = 0.0f;
                // Written as a negated "inside" test so that a NaN, for which both comparisons are
                // false, is refused too; testing value < lowest || value > highest would let it
                // through.
                if (!readValue(text, value) || !(value >= lowest && value <= highest))
                    return false;
                (bank.*set)(value);
                return true;
            }};
}

/** A text of hexadecimal digits (none: not known), as drawGameIdentity writes it. */
SavedProperty identity(const char* key, std::string (VariableBank::*get)() const,
                       void (VariableBank::*set)(std::string))
{
    return {key, [get](VariableBank& bank) { return (bank.*get)(); },
            [set](VariableBank& bank, const TSString& text) {
                const std::string& value = text.getString();
                // An empty text passes both tests and stands for an identity that is not known.
                // Capital letters are refused, since the writer uses lower case: "1f" is taken,
                // "1F" is not.
                if (value.size() > kIdentityDigits || !std::all_of(value.begin(), value.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    }))
                    return false;
                (bank.*set)(value);
                return true;
            }};
}

SavedProperty writtenOnly(const char* key, float (VariableBank::*get)() const)
{
    // The null reader makes `restore` empty. restoreProperties tests for that, but goBackTo calls
    // the reader of every lasting row untested, and an empty std::function throws when called, so
    // a row made here must not be wrapped in lasting().
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); }, nullptr};
}

SavedProperty stepList(const char* key, std::vector<int>& (VariableBank::*list)())
{
    return {key, [list](VariableBank& bank) { return VariableBank::formatStepList((bank.*list)()); },
            [list](VariableBank& bank, const TSString& text) {
                // Parsed into a local list first, because parseStepList clears its target even
                // when it fails; the store's own list is replaced only by a list that was read
                // whole.
                std::vector<int> steps;
                if (!VariableBank::parseStepList(text.getString(), steps))
                    return false;
                (bank.*list)() = std::move(steps);
                return true;
            }};
}

/** The keys of the properties file, in the order they are written. */
const std::vector<SavedProperty>& propertyTable()
{
    using B = VariableBank;
    // Built on the first call and shared by every store. A property without a row is not saved,
    // and a renamed key counts as missing in existing saves, which leaves the field as it was. The
    // rows for the target score and the replacement rate are read like the others, but
    // restoreProperties then overwrites both from the level.
    static const std::vector<SavedProperty> s_properties = {
        ranged("gameState", &B::getGameState, &B::setGameState, kGameStateNone, kGameStateLevelEnd),
        // A damaged level is a playable one, never the 0 of a store without a game.
        withDamagedDefault(ranged("level", &B::getLevel, &B::setLevel, 0, B::kLevelLimit), "1"),
        plain("levelTargetScore", &B::getLevelTargetScore, &B::setLevelTargetScore),
        plain("levelSameReplaceRate", &B::getLevelSameReplaceRate, &B::setLevelSameReplaceRate),
        plain("isLevelInited", &B::getIsLevelInited, &B::setIsLevelInited),
        masked("score", &B::getMaskedScore, &B::setMaskedScore),
        bounded("undoTimesAll", &B::getUndoTimesAll, &B::setUndoTimesAll, 0),
        bounded("undoTimes", &B::getUndoTimes, &B::setUndoTimes, 0),
        plain("isBomb", &B::getIsBomb, &B::setIsBomb),
        bounded("bombTimes", &B::getBombTimes, &B::setBombTimes, 0),
        bounded("changeColorTimes", &B::getChangeColorTimes, &B::setChangeColorTimes, 0),
        ranged("colorTag", &B::getColorTag, &B::setColorTag, kCellYellow, kCellNone),
        masked("coins", &B::getMaskedCoins, &B::setMaskedCoins),
        bounded("coinsWillAdd", &B::getCoinsWillAdd, &B::setCoinsWillAdd, 0),
        bounded("scoreWillAdd", &B::getScoreWillAdd, &B::setScoreWillAdd, 0),
        bounded("scoreLevel", &B::getScoreLevel, &B::setScoreLevel, 0),
        bounded("bonus", &B::getBonus, &B::setBonus, 0, kBoardBonus),
        bounded("bestPopLevel", &B::getBestPopLevel, &B::setBestPopLevel, 0, kBoardStars),
        bounded("showingLightIndex", &B::getShowingLightIndex, &B::setShowingLightIndex, 0),
        lasting(bounded("highestScore", &B::getHighestScore, &B::setHighestScore, 0)),
        ranged("effectType", &B::getEffectType, &B::setEffectType, kEffectLevel1, kEffectNone),
        writtenOnly("fallControlKeepTime", &B::getFallControlKeepTime),
        lasting(plain("isPlaySounds", &B::getIsPlaySounds, &B::setIsPlaySounds)),
        lasting(plain("isPlayMusic", &B::getIsPlayMusic, &B::setIsPlayMusic)),
        lasting(plain("isPlayVibrate", &B::getIsPlayVibrate, &B::setIsPlayVibrate)),
        plain("isHandledClear", &B::getIsHandledClear, &B::setIsHandledClear),
        bounded("achievementType", &B::getAchievementType, &B::setAchievementType, 0),
        plain("isTargetCleared", &B::getIsTargetCleared, &B::setIsTargetCleared),
        bounded("roundyRemain", &B::getRoundyRemain, &B::setRoundyRemain, 0, kBoardStars),
        bounded("colorRemainLevel", &B::getColorRemainLevel, &B::setColorRemainLevel, 0),
        bounded("bigWin", &B::getBigWin, &B::setBigWin, 0),
        ranged("fromType", &B::getFromType, &B::setFromType, kEnterNewGame, kEnterResume),
        bounded("effectKeepTime", &B::getEffectKeepTime, &B::setEffectKeepTime, 0),
        bounded("effectKeepTimeNow", &B::getEffectKeepTimeNow, &B::setEffectKeepTimeNow, 0),
        ranged("generateRow", &B::getGenerateRow, &B::setGenerateRow, 0, kBoardSize),
        bounded("scoreWillAddFrame", &B::getScoreWillAddFrame, &B::setScoreWillAddFrame, 0),
        bounded("coinWillAddFrame", &B::getCoinWillAddFrame, &B::setCoinWillAddFrame, 0),
        bounded("scoreWillAddFrameNow", &B::getScoreWillAddFrameNow, &B::setScoreWillAddFrameNow, 0),
        bounded("coinWillAddFrameNow", &B::getCoinWillAddFrameNow, &B::setCoinWillAddFrameNow, 0),
        lasting(boundedFloat("soundsVolume", &B::getSoundsVolume, &B::setSoundsVolume, 0.0f, 1.0f)),
        plain("isPlayingGame", &B::getIsPlayingGame, &B::setIsPlayingGame),
        lasting(bounded("launchTimes", &B::getLaunchTimes, &B::setLaunchTimes, 0)),
        lasting(plain("isRated", &B::getIsRated, &B::setIsRated)),
        lasting(plain("isFirstTimeGame", &B::getIsFirstTimeGame, &B::setIsFirstTimeGame)),
        plain("isBonusAdded", &B::getIsBonusAdded, &B::setIsBonusAdded),
        lasting(ranged("maxLevel", &B::getMaxLevel, &B::setMaxLevel, 1, B::kLevelLimit)),
        bounded("coinsLevel", &B::getCoinsLevel, &B::setCoinsLevel, 0),
        plain("isChangeColor", &B::getIsChangeColor, &B::setIsChangeColor),
        bounded("notEnoughCoin", &B::getNotEnoughCoin, &B::setNotEnoughCoin, 0),
        bounded("steps", &B::getSteps, &B::setSteps, 0),
        lasting(plain("isToolUsed", &B::getIsToolUsed, &B::setIsToolUsed)),
        lasting(plain("dateSaved", &B::getDateSaved, &B::setDateSaved)),
        lasting(plain("dateToday", &B::getDateToday, &B::setDateToday)),
        lasting(bounded("dateSavedNum", &B::getDateSavedNum, &B::setDateSavedNum, 0)),
        stepList("coinsStepsLevel", &B::coinsStepsLevel),
        stepList("scoreStepsLevel", &B::scoreStepsLevel),
        bounded("saveNumber", &B::getSaveNumber, &B::setSaveNumber, 0),
        bounded("levelStartScore", &B::getLevelStartScore, &B::setLevelStartScore, 0),
        identity("gameIdentity", &B::getGameIdentity, &B::setGameIdentity),
        lasting(bounded("coinsReceived", &B::getCoinsReceived, &B::setCoinsReceived, 0)),
    };
    return s_properties;
}

/** The store holding the defaults, from which damaged values are restored. */
VariableBank& defaults()
{
    // Must keep its constructor values: restoreProperties compares saved texts with what this
    // store writes, so a change made through the reference would alter what counts as a default.
    static VariableBank* s_defaults = new VariableBank();
    return *s_defaults;
}

/** Makes `records` (retained) the store's dictionary in place of the old one; null gives an empty one. */
void replaceRecords(TSDictionary*& held, TSDictionary* records)
{
    if (!records)
        records = TSDictionary::create();
    // Retained before the old one is released, so handing in the dictionary already held does not
    // destroy it on the way. For an empty one made just above, this is the reference that keeps it
    // beyond the autorelease.
    records->retain();
    TS_SAFE_RELEASE(held);
    held = records;
}

} // namespace

const char VariableBank::kVariableFileName[] = "variable_info_file.plist";
const char VariableBank::kLevelScoreFileName[] = "levelscore_info_file.plist";
const char VariableBank::kLevelStarFileName[] = "levelstars_info_file.plist";

namespace {

// Both hooks are plain functions without a context argument, one of each for the whole process:
// installing another replaces the one before.
bool (*s_runningGameSaver)() = nullptr;
void (*s_coinsListener)() = nullptr;

void tellCoinsChanged(const VariableBank* bank)
{
    // Only the shared store reports; a change to the coins of any other store stays silent.
    if (s_coinsListener && bank == VariableBank::sharedVariableBank())
        s_coinsListener();
}

} // namespace

bool VariableBank::saveRunningGame()
{
    return s_runningGameSaver ? s_runningGameSaver() : sharedVariableBank()->saveInfoToFile();
}

void VariableBank::setRunningGameSaver(bool (*saver)())
{
    s_runningGameSaver = saver;
}

void VariableBank::setCoinsListener(void (*listener)())
{
    s_coinsListener = listener;
}

VariableBank* VariableBank::sharedVariableBank()
{
    // Lives until the process ends.
    static VariableBank* s_sharedBank = new VariableBank();
    return s_sharedBank;
}

VariableBank::VariableBank() = default;

VariableBank::~VariableBank()
{
    // Gives back the one reference the store owns to each dictionary, whether it came from new in
    // storeRecord or from the retain in replaceRecords.
    TS_SAFE_RELEASE(m_levelScoreDict);
    TS_SAFE_RELEASE(m_levelStarDict);
}

void VariableBank::addScore(int delta)
{
    // The addition has to go through the plain value, because masked values do not add up: 4 is
    // held as 96, and after adding 4 the field must hold 108 (8 XOR 100), not 100.
    setScore(saturatingAdd(getScore(), delta));
}

int VariableBank::addCoins(int delta)
{
    const int before = getCoins();
    setCoins(saturatingAdd(before, delta));
    // Measured from the coins after the clamp: 5 below INT_MAX, adding 10 returns 5. The result
    // lies between 0 and delta, so it fits an int.
    return static_cast<int>(static_cast<long long>(getCoins()) - before);
}

int VariableBank::changeCoins(int delta, const char* reason)
{
    // The coins change before the journal and the listener are called, since both work with the
    // new count. A change of 0 is journaled and told as well.
    const int changed = addCoins(delta);
    journalCoins(changed, reason);
    tellCoinsChanged(this);
    return changed;
}

int VariableBank::receiveCoins(int amount, const char* reason)
{
    const int changed = changeCoins(amount, reason);
    // Counts what really reached the coins, not the amount asked for, and leaves out reductions,
    // so the total can only grow here. goBackTo uses it to give these coins back.
    if (changed > 0)
        m_coinsReceived = saturatingAdd(m_coinsReceived, changed);
    return changed;
}

void VariableBank::drawGameIdentity()
{
    std::random_device entropy;
    char text[kIdentityDigits + 1];
    // Two 32-bit draws, each padded with zeros to eight lower-case digits, so the text has exactly
    // 16 characters even for small numbers (0x1a becomes "0000001a") and is in the form the
    // identity row accepts.
    std::snprintf(text, sizeof text, "%08x%08x", entropy(), entropy());
    m_gameIdentity = text;
}

void VariableBank::journalCoins(int amount, const char* reason) const
{
    Journal::sharedJournal()->write("game", "coins",
                                    {{"reason", reason}, {"amount", amount}, {"coins", getCoins()}});
}

void VariableBank::addGenerateRow()
{
    m_generateRow = saturatingAdd(m_generateRow, 1);
}

void VariableBank::addFallControlKeepTime(float dt)
{
    m_fallControlKeepTime += dt;
}

void VariableBank::addLevelPassTime(float dt)
{
    // Summed in double because it holds any int exactly, while a float starts rounding above
    // 16777216. The limits are tested before the cast, as converting a number outside the int
    // range is undefined. The cast drops the fraction: 10 plus 1.5 gives 11.
    const double sum = static_cast<double>(m_levelPassTime) + static_cast<double>(dt);
    m_levelPassTime = sum >= INT_MAX ? INT_MAX : sum <= INT_MIN ? INT_MIN : static_cast<int>(sum);
}

void VariableBank::addScoreWillAdd(int value)
{
    m_scoreWillAdd = saturatingAdd(m_scoreWillAdd, value);
}

void VariableBank::minusScoreWillAdd(int value)
{
    // Negated in 64 bits because -INT_MIN does not fit an int. The result is not stopped at 0,
    // while the table takes back only 0 and above, so callers must not subtract more than is
    // there.
    m_scoreWillAdd = saturatingAdd(m_scoreWillAdd, -static_cast<long long>(value));
}

void VariableBank::addCoinsWillAdd(int value)
{
    m_coinsWillAdd = saturatingAdd(m_coinsWillAdd, value);
}

void VariableBank::minusCoinsWillAdd(int value)
{
    m_coinsWillAdd = saturatingAdd(m_coinsWillAdd, -static_cast<long long>(value));
}

void VariableBank::addScoreWillAddFrameNow()
{
    m_scoreWillAddFrameNow = saturatingAdd(m_scoreWillAddFrameNow, 1);
}

void VariableBank::addCoinWillAddFrameNow()
{
    m_coinWillAddFrameNow = saturatingAdd(m_coinWillAddFrameNow, 1);
}

void VariableBank::minusBonus(int value)
{
    m_bonus = saturatingAdd(m_bonus, -static_cast<long long>(value));
}

void VariableBank::addSteps()
{
    m_steps = saturatingAdd(m_steps, 1);
}

void VariableBank::addScoreLevel(int value)
{
    m_scoreLevel = saturatingAdd(m_scoreLevel, value);
}

void VariableBank::addCoinsLevel(int value)
{
    m_coinsLevel = saturatingAdd(m_coinsLevel, value);
}

void VariableBank::minusCountDown()
{
    // Runs on below 0 down to INT_MIN, so noticing the end of the count is left to the caller. The
    // counter has no row in the table and is not saved.
    m_countDown = saturatingAdd(m_countDown, -1);
}

void VariableBank::addEffectKeepTimeNow(int ms)
{
    m_effectKeepTimeNow = saturatingAdd(m_effectKeepTimeNow, ms);
}

void VariableBank::addLevel()
{
    // Moves only the number. The target score and the replacement rate stay those of the previous
    // level until updateLevelTargetScore and updateLevelSameReplaceRate are called.
    m_level = saturatingAdd(m_level, 1);
}

void VariableBank::addBombTimes()
{
    m_bombTimes = saturatingAdd(m_bombTimes, 1);
}

void VariableBank::addUndoTimes()
{
    m_undoTimes = saturatingAdd(m_undoTimes, 1);
}

void VariableBank::addUndoTimesAll()
{
    m_undoTimesAll = saturatingAdd(m_undoTimesAll, 1);
}

int VariableBank::targetScoreForLevel(int level)
{
    static const int kFirstLevels[] = {1000, 3000, 6000, 8000, 10000, 13000, 15000, 17000, 20000};
    if (level >= 1 && level <= 9)
        return kFirstLevels[level - 1];
    // From level 10 on the target grows by 4000, then 3000 from 61, 2000 from
    // 101 and 3000 again from 131; the pieces join without a step.
    const long long l = level;
    // At the joins, level 9 has 20000 and level 10 has 24000; 60 has 224000 and 61 has 227000; 100
    // has 344000 and 101 has 346000; 130 has 404000 and 131 has 407000. Levels below 1 also land
    // in the last branch, where 0 would give 14000, so restoreProperties does not ask for them.
    long long target;
    if (level >= 10 && level <= 60)
        target = 4000 * l - 16000;
    else if (level >= 61 && level <= 100)
        target = 3000 * l + 44000;
    else if (level >= 101 && level <= 130)
        target = 2000 * l + 144000;
    else
        target = 3000 * l + 14000;
    // The cut to the int range takes effect only above level 715823, far past kLevelLimit, whose
    // target is 30011000.
    return saturatingAdd(0, target);
}

float VariableBank::sameReplaceRateForLevel(int level)
{
    // The rate is 0 at level 5 and negative below it (level 1 gives -0.024). It reaches 0.264 at
    // level 49, starts again at 0.3 at 50, then passes 0.5 at 100 and 0.6 at 150 without a jump.
    // After 0.649 at level 199 it drops to 0 for every higher level.
    const float l = static_cast<float>(level);
    if (level < 50)
        return 0.006f * (l - 5.0f);
    if (level < 100)
        return 0.3f + 0.004f * (l - 50.0f);
    if (level < 150)
        return 0.5f + 0.002f * (l - 100.0f);
    if (level < 200)
        return 0.6f + 0.001f * (l - 150.0f);
    return 0.0f;
}

void VariableBank::updateLevelTargetScore()
{
    m_levelTargetScore = targetScoreForLevel(m_level);
}

void VariableBank::updateLevelSameReplaceRate()
{
    m_levelSameReplaceRate = sameReplaceRateForLevel(m_level);
}

int VariableBank::recordOf(const TSDictionary* records, const char* prefix, int level)
{
    if (!records)
        return 0;
    // Room for the longer prefix (12 characters), the longest int (11) and the terminator, 24 in
    // all. storeRecord builds its key in the same way, and the two must stay alike.
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, level);
    // The cast gives null both for a level without a record and for an entry that is not a text,
    // so either one reads as 0.
    const auto* text = dynamic_cast<const TSString*>(records->objectForKey(key));
    return text ? text->intValue() : 0;
}

void VariableBank::storeRecord(TSDictionary*& records, const char* prefix, int level, int value)
{
    // Made with new rather than create, so the first reference already belongs to the store and no
    // retain is needed.
    if (!records)
        records = new TSDictionary();
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, level);
    records->removeObjectForKey(key);
    records->setObject(TSString::createWithFormat("%d", value), key);
}

int VariableBank::getLevelScore(int level) const
{
    return recordOf(m_levelScoreDict, kScoreRecordPrefix, level != 0 ? level : m_level);
}

void VariableBank::setLevelScore(int score)
{
    storeRecord(m_levelScoreDict, kScoreRecordPrefix, m_level, score);
}

int VariableBank::getLevelStar(int level) const
{
    return recordOf(m_levelStarDict, kStarRecordPrefix, level != 0 ? level : m_level);
}

void VariableBank::setLevelStar(int stars)
{
    storeRecord(m_levelStarDict, kStarRecordPrefix, m_level, stars);
}

std::string VariableBank::formatStepList(const std::vector<int>& steps)
{
    std::string text;
    for (int step : steps) {
        text += std::to_string(step);
        text += '_';
    }
    // Every entry is followed by a separator, so the last one is cut off here: 10, 0, 25 becomes
    // "10_0_25_" and then "10_0_25".
    return trimStringBoth(text, "_");
}

bool VariableBank::parseStepList(const std::string& text, std::vector<int>& steps)
{
    steps.clear();
    // The empty list is written as the empty text, so this case is settled before the split, where
    // an empty piece would be taken for damage.
    if (text.empty())
        return true;
    std::vector<std::string> pieces;
    splitString(text, pieces, "_", -1);
    steps.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        int step = 0;
        if (!readIntText(piece, step)) {
            // Entries read before the bad piece are dropped too: "5_x_7" gives false and an empty
            // list, not a list holding 5.
            steps.clear();
            return false;
        }
        steps.push_back(step);
    }
    return true;
}

bool VariableBank::saveInfoToFile()
{
    return SavedGame::save(*this);
}

void VariableBank::resetInfoFromFile()
{
    SavedGame::load(*this);
}

TSDictionary* VariableBank::savedProperties()
{
    TSDictionary* properties = TSDictionary::create();
    for (const SavedProperty& property : propertyTable())
        properties->setObject(TSString::create(property.save(*this)), property.key);
    return properties;
}

void VariableBank::goBackTo(TSDictionary* properties)
{
    // The lasting values are taken as texts before the restore overwrites them. The pointers stay
    // valid because the table is built once and not changed afterwards.
    std::vector<std::pair<const SavedProperty*, std::string>> kept;
    for (const SavedProperty& property : propertyTable())
        if (property.lasting)
            kept.emplace_back(&property, property.save(*this));
    // Suppose the store has 150 coins with 80 received, and the earlier save has 100 coins with 0
    // received. The restore gives 100, the 80 received since are added, and the 180 that result
    // are journaled as a change of 30 against the 150 remembered here.
    const int coins = getCoins();
    const int received = m_coinsReceived;
    restoreProperties(properties);
    // An earlier save from before the count knows of nothing received since.
    const int receivedSince = std::max(saturatingAdd(received, -static_cast<long long>(m_coinsReceived)), 0);
    // Has to follow the computation of receivedSince, because coinsReceived is itself a lasting
    // row: putting it back first would make the difference 0 and lose those coins.
    for (const auto& [property, text] : kept)
        property->restore(*this, TSString(text));
    // Uses addCoins rather than changeCoins, so that the whole move is journaled once and the
    // listener told once, and only if the coins differ from before.
    addCoins(receivedSince);
    if (getCoins() != coins) {
        journalCoins(static_cast<int>(static_cast<long long>(getCoins()) - coins), "save_fallback");
        tellCoinsChanged(this);
    }
}

bool VariableBank::holdsSavedKeys(TSDictionary* properties)
{
    for (const SavedProperty& property : propertyTable())
        if (properties->objectForKey(property.key))
            return true;
    return false;
}

void VariableBank::setRecords(TSDictionary* levelScores, TSDictionary* levelStars)
{
    replaceRecords(m_levelScoreDict, levelScores);
    replaceRecords(m_levelStarDict, levelStars);
}

std::string VariableBank::restoreProperties(TSDictionary* properties)
{
    std::string fellBack;
    for (const SavedProperty& property : propertyTable()) {
        if (!property.restore)
            continue;
        // A missing key, or an entry that is not a text, leaves the field as the store holds it
        // and is not reported.
        const auto* text = dynamic_cast<const TSString*>(properties->objectForKey(property.key));
        if (!text || property.restore(*this, *text))
            continue;
        // The default is compared in its written form. levelStartScore shows why: its default of
        // -1 lies below the row's lowest of 0, so "-1" is refused by the reader although it is
        // what the writer gives for an unknown score.
        const std::string standard = property.save(defaults());
        // A default that its own range leaves out (a value not known) is no damage.
        if (text->getString() == standard) {
            property.restore(*this, TSString(standard));
            continue;
        }
        // A level of "12000" is above kLevelLimit, so it becomes "1" and adds "level:defaults" to
        // the list; an undoTimes of "-3" becomes "0" and adds ",undoTimes:defaults" after it.
        property.restore(*this, TSString(property.damagedDefault ? property.damagedDefault : standard));
        fellBack += std::string(fellBack.empty() ? "" : ",") + property.key + ":defaults";
    }
    // What follows from the level is taken from it, not from the file.
    if (m_level >= 1) {
        updateLevelTargetScore();
        updateLevelSameReplaceRate();
    } else {
        // Without a level the formulas do not apply: they would give level 0 a target of 14000 and
        // a negative rate, so the constructor's values are used.
        m_levelTargetScore = defaults().getLevelTargetScore();
        m_levelSameReplaceRate = defaults().getLevelSameReplaceRate();
    }
    return fellBack;
}

bool VariableBank::isSoundState(TSDictionary* properties)
{
    // The trial restore goes into a throwaway store, so the running game is untouched. The keys
    // are tested first because a dictionary with none of them restores without complaint and would
    // pass as sound; a state lacking only some keys still passes.
    VariableBank scratch;
    return holdsSavedKeys(properties) && scratch.restoreProperties(properties).empty();
}
