/*
 * Holds the game's progress, counters and settings in one shared store and keeps them in three
 * enciphered files: the properties, the score of each level and the stars of each level. The table
 * in savedProperties drives both directions, pairing a key with functions that turn a member into
 * text and back, so saving and loading walk the same list. The level records live in two retained
 * dictionaries that are created on the first write or replaced on a load. Integer counters change
 * through saturating arithmetic, so they stop at the int limits instead of wrapping.
 */
#include "VariableBank.h"

#include <climits>
#include <cstdio>
#include <functional>

#include "GameUtilities.h"
#include "SaveDataCipher.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "core/tsNumberParse.h"
#include "files/TSFileUtils.h"
#include "platform/TSCommon.h"

using namespace tessera;

namespace {

/** a + b, held at the int range instead of overflowing. */
int saturatingAdd(int a, long long b)
{
    // An int, or the negation of one, added in long long cannot overflow, so the range is tested
    // on the true sum: INT_MAX + 1 gives INT_MAX, and INT_MIN - 1 gives INT_MIN.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

const char kScoreRecordPrefix[] = "level_score_";
const char kStarRecordPrefix[] = "level_star_";

// Plain value forms of the properties file: "%d", "true"/"false", "%f" and
// the text itself, read back through the string's views.
std::string formatValue(int value)
{
    return std::to_string(value);
}

// Without this overload a bool would be promoted to int and written as "1" or "0". The overloads
// must stay above the templates that call them, because for built-in types a later declaration is
// not found.
std::string formatValue(bool value)
{
    return value ? "true" : "false";
}

std::string formatValue(float value)
{
    // The largest float has 39 digits before the point; with a sign, the point, six decimals and
    // the terminator that is 48 characters, so 64 are enough. Six decimals are kept, so 0.0000001
    // is written as 0.000000.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string formatValue(std::string value)
{
    return value;
}

// Declared without a body: a property of a type that has no specialization below does not build,
// instead of being read in some default way.
template <typename T>
T readValue(const TSString& text);
template <>
int readValue<int>(const TSString& text)
{
    return text.intValue();
}
template <>
bool readValue<bool>(const TSString& text)
{
    return text.boolValue();
}
template <>
float readValue<float>(const TSString& text)
{
    return text.floatValue();
}
template <>
std::string readValue<std::string>(const TSString& text)
{
    return text.getString();
}

/** One entry of the properties file: its key, how it is written and how it is read back. */
struct SavedProperty {
    const char* key;
    std::function<std::string(VariableBank&)> save;
    /** Empty for a property that is written only. */
    std::function<void(VariableBank&, const TSString&)> restore;
};

// The getter and the setter must agree on T, which also selects the text form and the way it is
// read back. The value is restored with no range check; a property used as an index belongs in
// ranged.
template <typename T>
SavedProperty plain(const char* key, T (VariableBank::*get)() const, void (VariableBank::*set)(T))
{
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); },
            [set](VariableBank& bank, const TSString& text) { (bank.*set)(readValue<T>(text)); }};
}

/** An int or enum property that other code uses as an index: outside [lowest, highest] it restores fallback. */
template <typename T>
SavedProperty ranged(const char* key, T (VariableBank::*get)() const, void (VariableBank::*set)(T), int lowest,
                     int highest, T fallback)
{
    return {key, [get](VariableBank& bank) { return formatValue(static_cast<int>((bank.*get)())); },
            [=](VariableBank& bank, const TSString& text) {
                // A value outside the range is replaced, not clamped: a generateRow of 11 restores
                // as 0, not as 10. Both limits themselves are accepted.
                const int value = text.intValue();
                (bank.*set)(value >= lowest && value <= highest ? static_cast<T>(value) : fallback);
            }};
}

// The empty restore function marks the entry as skipped on loading, so the member keeps the value
// it has in memory. Code that walks the table must test for it, since calling an empty
// std::function throws.
SavedProperty writtenOnly(const char* key, float (VariableBank::*get)() const)
{
    return {key, [get](VariableBank& bank) { return formatValue((bank.*get)()); }, nullptr};
}

// The accessor returns a reference to the list itself, so one function pointer serves both for
// reading the list and for replacing it.
SavedProperty stepList(const char* key, std::vector<int>& (VariableBank::*list)())
{
    return {key, [list](VariableBank& bank) { return VariableBank::formatStepList((bank.*list)()); },
            [list](VariableBank& bank, const TSString& text) {
                (bank.*list)() = VariableBank::parseStepList(text.getString());
            }};
}

/** The keys of the properties file, in the order they are written. */
const std::vector<SavedProperty>& savedProperties()
{
    using B = VariableBank;
    // Built on first use and then shared. The keys are part of the file format: after a rename,
    // the value in an existing save is no longer found and the member keeps what it had. Score and
    // coins pass through their masked accessors, so the file holds the masked numbers. A member
    // without an entry here, such as m_countDown or m_levelPassTime, is not saved.
    static const std::vector<SavedProperty> s_properties = {
        ranged("gameState", &B::getGameState, &B::setGameState, kGameStateNone, kGameStateLevelEnd,
               kGameStateNone),
        ranged("level", &B::getLevel, &B::setLevel, 0, B::kLevelLimit, 0),
        plain("levelTargetScore", &B::getLevelTargetScore, &B::setLevelTargetScore),
        plain("levelSameReplaceRate", &B::getLevelSameReplaceRate, &B::setLevelSameReplaceRate),
        plain("isLevelInited", &B::getIsLevelInited, &B::setIsLevelInited),
        plain("score", &B::getMaskedScore, &B::setMaskedScore),
        plain("undoTimesAll", &B::getUndoTimesAll, &B::setUndoTimesAll),
        plain("undoTimes", &B::getUndoTimes, &B::setUndoTimes),
        plain("isBomb", &B::getIsBomb, &B::setIsBomb),
        plain("bombTimes", &B::getBombTimes, &B::setBombTimes),
        plain("changeColorTimes", &B::getChangeColorTimes, &B::setChangeColorTimes),
        ranged("colorTag", &B::getColorTag, &B::setColorTag, kCellYellow, kCellNone, kCellNone),
        plain("coins", &B::getMaskedCoins, &B::setMaskedCoins),
        plain("coinsWillAdd", &B::getCoinsWillAdd, &B::setCoinsWillAdd),
        plain("scoreWillAdd", &B::getScoreWillAdd, &B::setScoreWillAdd),
        plain("scoreLevel", &B::getScoreLevel, &B::setScoreLevel),
        plain("bonus", &B::getBonus, &B::setBonus),
        plain("bestPopLevel", &B::getBestPopLevel, &B::setBestPopLevel),
        plain("showingLightIndex", &B::getShowingLightIndex, &B::setShowingLightIndex),
        plain("highestScore", &B::getHighestScore, &B::setHighestScore),
        ranged("effectType", &B::getEffectType, &B::setEffectType, kEffectLevel1, kEffectNone, kEffectNone),
        writtenOnly("fallControlKeepTime", &B::getFallControlKeepTime),
        plain("isPlaySounds", &B::getIsPlaySounds, &B::setIsPlaySounds),
        plain("isPlayMusic", &B::getIsPlayMusic, &B::setIsPlayMusic),
        plain("isPlayVibrate", &B::getIsPlayVibrate, &B::setIsPlayVibrate),
        plain("isHandledClear", &B::getIsHandledClear, &B::setIsHandledClear),
        plain("achievementType", &B::getAchievementType, &B::setAchievementType),
        plain("isTargetCleared", &B::getIsTargetCleared, &B::setIsTargetCleared),
        plain("roundyRemain", &B::getRoundyRemain, &B::setRoundyRemain),
        plain("colorRemainLevel", &B::getColorRemainLevel, &B::setColorRemainLevel),
        plain("bigWin", &B::getBigWin, &B::setBigWin),
        ranged("fromType", &B::getFromType, &B::setFromType, kEnterNewGame, kEnterResume, kEnterNewGame),
        plain("effectKeepTime", &B::getEffectKeepTime, &B::setEffectKeepTime),
        plain("effectKeepTimeNow", &B::getEffectKeepTimeNow, &B::setEffectKeepTimeNow),
        ranged("generateRow", &B::getGenerateRow, &B::setGenerateRow, 0, 10, 0),
        plain("scoreWillAddFrame", &B::getScoreWillAddFrame, &B::setScoreWillAddFrame),
        plain("coinWillAddFrame", &B::getCoinWillAddFrame, &B::setCoinWillAddFrame),
        plain("scoreWillAddFrameNow", &B::getScoreWillAddFrameNow, &B::setScoreWillAddFrameNow),
        plain("coinWillAddFrameNow", &B::getCoinWillAddFrameNow, &B::setCoinWillAddFrameNow),
        plain("soundsVolume", &B::getSoundsVolume, &B::setSoundsVolume),
        plain("isPlayingGame", &B::getIsPlayingGame, &B::setIsPlayingGame),
        plain("launchTimes", &B::getLaunchTimes, &B::setLaunchTimes),
        plain("isRated", &B::getIsRated, &B::setIsRated),
        plain("isFirstTimeGame", &B::getIsFirstTimeGame, &B::setIsFirstTimeGame),
        plain("isBonusAdded", &B::getIsBonusAdded, &B::setIsBonusAdded),
        ranged("maxLevel", &B::getMaxLevel, &B::setMaxLevel, 1, B::kLevelLimit, 1),
        plain("coinsLevel", &B::getCoinsLevel, &B::setCoinsLevel),
        plain("isChangeColor", &B::getIsChangeColor, &B::setIsChangeColor),
        plain("notEnoughCoin", &B::getNotEnoughCoin, &B::setNotEnoughCoin),
        plain("steps", &B::getSteps, &B::setSteps),
        plain("isToolUsed", &B::getIsToolUsed, &B::setIsToolUsed),
        plain("dateSaved", &B::getDateSaved, &B::setDateSaved),
        plain("dateToday", &B::getDateToday, &B::setDateToday),
        plain("dateSavedNum", &B::getDateSavedNum, &B::setDateSavedNum),
        stepList("coinsStepsLevel", &B::coinsStepsLevel),
        stepList("scoreStepsLevel", &B::scoreStepsLevel),
    };
    return s_properties;
}

/** Enciphers the dictionary (null: an empty one) and writes it as the whole file. */
void writeEnciphered(TSDictionary* dict, const std::string& path)
{
    // A failed write is only logged; the caller is not told and carries on.
    if (!encodeDictionary(dict)->writeToFile(path.c_str()))
        tsLog("save data: %s could not be written; its previous version stays", path.c_str());
}

/** The deciphered file (autoreleased), or null when it is missing or does not read as a dictionary. */
TSDictionary* readEnciphered(const std::string& path)
{
    TSDictionary* file = TSDictionary::createWithContentsOfFile(path.c_str());
    if (!file)
        return nullptr;
    TSDictionary* plainCopy = decodeDictionary(file);
    file->release();
    return plainCopy;
}

/** Makes `records` (retained) the store's dictionary in place of the old one; null gives an empty one. */
void replaceRecords(TSDictionary*& held, TSDictionary* records)
{
    if (!records)
        records = TSDictionary::create();
    // Retained before the old dictionary is released, so that passing the one already held would
    // not free it. The retain also keeps an autoreleased dictionary alive after its pool is
    // drained.
    records->retain();
    TS_SAFE_RELEASE(held);
    held = records;
}

} // namespace

const char VariableBank::kVariableFileName[] = "variable_info_file.plist";
const char VariableBank::kLevelScoreFileName[] = "levelscore_info_file.plist";
const char VariableBank::kLevelStarFileName[] = "levelstars_info_file.plist";

VariableBank* VariableBank::sharedVariableBank()
{
    // Lives until the process ends.
    static VariableBank* s_sharedBank = new VariableBank();
    return s_sharedBank;
}

VariableBank::VariableBank() = default;

VariableBank::~VariableBank()
{
    TS_SAFE_RELEASE(m_levelScoreDict);
    TS_SAFE_RELEASE(m_levelStarDict);
}

// Works through the accessors, because the score also has a masked form, rather than on a member
// as the counters below do.
void VariableBank::addScore(int delta)
{
    setScore(saturatingAdd(getScore(), delta));
}

// A negative delta spends coins, and nothing here stops at zero: -5 with 3 coins passes -2 to
// setCoins. The caller has to check the balance first.
void VariableBank::addCoins(int delta)
{
    setCoins(saturatingAdd(getCoins(), delta));
}

// Not capped at the board's rows here; a saved value above 10 restores as 0.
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
    // Summed in double, which represents every int exactly, and limited before the cast, because
    // converting an out-of-range double to int is undefined.
    const double sum = static_cast<double>(m_levelPassTime) + static_cast<double>(dt);
    m_levelPassTime = sum >= INT_MAX ? INT_MAX : sum <= INT_MIN ? INT_MIN : static_cast<int>(sum);
}

void VariableBank::addScoreWillAdd(int value)
{
    m_scoreWillAdd = saturatingAdd(m_scoreWillAdd, value);
}

void VariableBank::minusScoreWillAdd(int value)
{
    // Widened before it is negated, since -INT_MIN does not fit in an int. The other minus methods
    // that take a value do the same.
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

// Goes on below zero, down to INT_MIN, so the end of the countdown has to be noticed by the
// caller.
void VariableBank::minusCountDown()
{
    m_countDown = saturatingAdd(m_countDown, -1);
}

void VariableBank::addEffectKeepTimeNow(int ms)
{
    m_effectKeepTimeNow = saturatingAdd(m_effectKeepTimeNow, ms);
}

// Changes the number only. The target score and the replace rate still belong to the old level
// until updateLevelTargetScore and updateLevelSameReplaceRate are called.
void VariableBank::addLevel()
{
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
    // Worked values: level 10 gives 40000 - 16000 = 24000, level 60 gives 224000 and level 61
    // gives 227000, level 100 gives 344000 and level 101 gives 346000, level 130 gives 404000 and
    // level 131 gives 407000. The last branch also takes levels below 1, so level 0 gives 14000.
    long long target;
    if (level >= 10 && level <= 60)
        target = 4000 * l - 16000;
    else if (level >= 61 && level <= 100)
        target = 3000 * l + 44000;
    else if (level >= 101 && level <= 130)
        target = 2000 * l + 144000;
    else
        target = 3000 * l + 14000;
    // Adding to 0 narrows the long long to int with the limits applied; without that, the last
    // branch would pass INT_MAX from level 715824 on.
    return saturatingAdd(0, target);
}

// A rate that climbs in four straight pieces, more slowly in each: level 5 gives 0, level 50 gives
// 0.3, level 100 gives 0.5, level 150 gives 0.6 and level 199 gives 0.649. From level 200 on it is
// 0. The tests run in ascending order, so each branch relies on the ones before it having failed.
float VariableBank::sameReplaceRateForLevel(int level)
{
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

// Uses m_level as it is now, so it has to run after the level has changed. The result is saved as
// a property of its own and is not recomputed on loading.
void VariableBank::updateLevelTargetScore()
{
    m_levelTargetScore = targetScoreForLevel(m_level);
}

void VariableBank::updateLevelSameReplaceRate()
{
    m_levelSameReplaceRate = sameReplaceRateForLevel(m_level);
}

// Returns 0 for a level without a record, for an entry that is not a string and for a missing
// dictionary, so a stored 0 looks the same as no record.
int VariableBank::recordOf(const TSDictionary* records, const char* prefix, int level)
{
    if (!records)
        return 0;
    // The longest key is a 12-character prefix with an 11-character number and the terminator, 24
    // in all. Level 12 gives "level_score_12".
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, level);
    const auto* text = dynamic_cast<const TSString*>(records->objectForKey(key));
    return text ? text->intValue() : 0;
}

// Overwrites whatever was stored, even a better result, so a caller that wants to keep the best
// one must compare first. The pointer is passed by reference so that a dictionary made here
// becomes the store's own, released in the destructor.
void VariableBank::storeRecord(TSDictionary*& records, const char* prefix, int level, int value)
{
    if (!records)
        records = new TSDictionary();
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, level);
    records->removeObjectForKey(key);
    records->setObject(TSString::createWithFormat("%d", value), key);
}

// Level 0 stands for the current level, so a record kept under level 0 can be read only while that
// is the current level. getLevelStar works the same way.
int VariableBank::getLevelScore(int level) const
{
    return recordOf(m_levelScoreDict, kScoreRecordPrefix, level != 0 ? level : m_level);
}

// Writes for the current level only, so it has to be called before addLevel moves on. The change
// stays in memory until saveInfoToFile.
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

// Each step is followed by a separator and the last one is trimmed off: 12, 0, 7 becomes "12_0_7_"
// and then "12_0_7". An empty list gives an empty text.
std::string VariableBank::formatStepList(const std::vector<int>& steps)
{
    std::string text;
    for (int step : steps) {
        text += std::to_string(step);
        text += '_';
    }
    return trimStringBoth(text, "_");
}

// The reverse of formatStepList: "12_0_7" gives 12, 0, 7. An empty text returns early, so an empty
// list comes back empty whatever splitString would make of it.
std::vector<int> VariableBank::parseStepList(const std::string& text)
{
    std::vector<int> steps;
    if (text.empty())
        return steps;
    std::vector<std::string> pieces;
    splitString(text, pieces, "_", -1);
    steps.reserve(pieces.size());
    for (const std::string& piece : pieces)
        steps.push_back(tsParseInt(piece.c_str()));
    return steps;
}

// Writes the three files one after another, each as a whole. They are not tied together: if one
// write fails, the others still go ahead, and the files may then come from different saves.
void VariableBank::saveInfoToFile()
{
    const std::string folder = TSFileUtils::sharedFileUtils()->getWritablePath();
    auto* properties = new TSDictionary();
    for (const SavedProperty& property : savedProperties())
        properties->setObject(TSString::create(property.save(*this)), property.key);
    writeEnciphered(properties, folder + kVariableFileName);
    properties->release();
    writeEnciphered(m_levelScoreDict, folder + kLevelScoreFileName);
    writeEnciphered(m_levelStarDict, folder + kLevelStarFileName);
}

// The properties file decides whether there is a save at all: without it the two record files are
// not opened, even if they exist. If it is there but cannot be read, the properties keep their
// values in memory and the records are still loaded.
void VariableBank::resetInfoFromFile()
{
    TSFileUtils* utils = TSFileUtils::sharedFileUtils();
    const std::string folder = utils->getWritablePath();
    const std::string propertiesPath = folder + kVariableFileName;
    if (!utils->isFileExist(propertiesPath)) {
        // No save yet: the defaults stay and the records start empty.
        replaceRecords(m_levelScoreDict, nullptr);
        replaceRecords(m_levelStarDict, nullptr);
        return;
    }
    if (TSDictionary* properties = readEnciphered(propertiesPath)) {
        for (const SavedProperty& property : savedProperties()) {
            if (!property.restore)
                continue;
            // A key that is absent or not a string leaves its member as it was, so a save without
            // some of the keys still loads.
            if (const auto* text = dynamic_cast<const TSString*>(properties->objectForKey(property.key)))
                property.restore(*this, *text);
        }
    }
    // A record file that is missing or unreadable gives an empty dictionary, so records held
    // before the load do not survive it.
    replaceRecords(m_levelScoreDict, readEnciphered(folder + kLevelScoreFileName));
    replaceRecords(m_levelStarDict, readEnciphered(folder + kLevelStarFileName));
}
