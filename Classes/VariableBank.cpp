#include "VariableBank.h"

#include <climits>
#include <cstdio>

#include "GameUtilities.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "core/tsNumberParse.h"

using namespace tessera;

namespace {

/** a + b, held at the int range instead of overflowing. */
int saturatingAdd(int a, long long b)
{
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

const char kScoreRecordPrefix[] = "level_score_";
const char kStarRecordPrefix[] = "level_star_";

} // namespace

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

void VariableBank::addScore(int delta)
{
    setScore(saturatingAdd(getScore(), delta));
}

void VariableBank::addCoins(int delta)
{
    setCoins(saturatingAdd(getCoins(), delta));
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
    const double sum = static_cast<double>(m_levelPassTime) + static_cast<double>(dt);
    m_levelPassTime = sum >= INT_MAX ? INT_MAX : sum <= INT_MIN ? INT_MIN : static_cast<int>(sum);
}

void VariableBank::addScoreWillAdd(int value)
{
    m_scoreWillAdd = saturatingAdd(m_scoreWillAdd, value);
}

void VariableBank::minusScoreWillAdd(int value)
{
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
    m_countDown = saturatingAdd(m_countDown, -1);
}

void VariableBank::addEffectKeepTimeNow(int ms)
{
    m_effectKeepTimeNow = saturatingAdd(m_effectKeepTimeNow, ms);
}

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
    long long target;
    if (level >= 10 && level <= 60)
        target = 4000 * l - 16000;
    else if (level >= 61 && level <= 100)
        target = 3000 * l + 44000;
    else if (level >= 101 && level <= 130)
        target = 2000 * l + 144000;
    else
        target = 3000 * l + 14000;
    return saturatingAdd(0, target);
}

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
    char key[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, level);
    const auto* text = dynamic_cast<const TSString*>(records->objectForKey(key));
    return text ? text->intValue() : 0;
}

void VariableBank::storeRecord(TSDictionary*& records, const char* prefix, int level, int value)
{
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
    return trimStringBoth(text, "_");
}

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
