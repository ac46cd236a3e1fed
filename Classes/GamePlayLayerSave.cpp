// The game in progress on disk, beside the state store: the board with every
// star's motion and undo history, and the scores still flying to the
// counter. Top-level keys are plain; every value is an enciphered dictionary.
#include <algorithm>
#include <string>
#include <vector>

#include "GamePlayLayer.h"
#include "GameUtilities.h"
#include "SaveDataCipher.h"
#include "ScoreSprite.h"
#include "VariableBank.h"
#include "VariableCell.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "platform/TSCommon.h"

using namespace tessera;

const char GamePlayLayer::kCellInfoFileName[] = "cell_info_file.plist";
const char GamePlayLayer::kScoresInfoFileName[] = "scores_info_file.plist";

namespace {

const char kStarKey[] = "cellsprite_";
const char kStepsKey[] = "steps_";
const char kScoreKey[] = "score_";

std::string numberedKey(const char* prefix, unsigned int n)
{
    return prefix + std::to_string(n);
}

std::string savePath(const char* name)
{
    return TSFileUtils::sharedFileUtils()->getWritablePath() + name;
}

/** Writes the file through the atomic replace: a failed write leaves the previous version. */
void writeSaveFile(TSDictionary* file, const char* name)
{
    const std::string path = savePath(name);
    if (!file->writeToFile(path.c_str()))
        tsLog("save data: %s could not be written; its previous version stays", path.c_str());
}

/** The file's dictionary (autoreleased); null when it is missing (`missing` set) or does not read as one. */
TSDictionary* readSaveFile(const char* name, bool& missing)
{
    const std::string path = savePath(name);
    missing = !TSFileUtils::sharedFileUtils()->isFileExist(path);
    return missing ? nullptr : TSDictionary::createWithContentsOfFile(path.c_str());
}

/**
 * The star saved as the array's `index`th, with its history (`steps` null:
 * none saved); null when the entry is not a sound star of that place.
 */
CellSprite* restoreStar(TSObject* entry, TSObject* steps, int index)
{
    auto* saved = dynamic_cast<TSDictionary*>(entry);
    if (!saved)
        return nullptr;
    // Any colour: the restore gives it the saved one.
    CellSprite* star = CellSprite::create(kCellNone);
    if (!star || !star->resetInfoFromDictionary(decodeDictionary(saved)))
        return nullptr;
    // The array keeps the stars in the order of the places they were made on.
    if (star->getOriRow() * kBoardSize + star->getOriCol() != index)
        return nullptr;
    TSDictionary* history = TSDictionary::create();
    if (steps) {
        auto* savedSteps = dynamic_cast<TSDictionary*>(steps);
        if (!savedSteps)
            return nullptr;
        history = decodeDictionary(savedSteps);
    }
    if (!star->isValidHistory(history))
        return nullptr;
    star->setDicSteps(history);
    return star;
}

} // namespace

void GamePlayLayer::saveCellsInfo()
{
    writeCellsInfo();
}

void GamePlayLayer::saveScoresInfo()
{
    writeScoresInfo(m_cellLayer);
}

bool GamePlayLayer::resetCellsInfo()
{
    return readCellsInfo(m_cellLayer);
}

bool GamePlayLayer::resetScoresInfo()
{
    return readScoresInfo(m_cellLayer);
}

void GamePlayLayer::writeCellsInfo()
{
    TSDictionary* file = TSDictionary::create();
    if (TSArray* all = VariableCell::sharedVariableCell()->getArrayCell()) {
        unsigned int index = 0;
        for (TSObject* object : *all) {
            auto* star = static_cast<CellSprite*>(object);
            file->setObject(encodeDictionary(star->saveInfoToDictionary()), numberedKey(kStarKey, index));
            file->setObject(encodeDictionary(star->getDicSteps()), numberedKey(kStepsKey, index));
            ++index;
        }
    }
    writeSaveFile(file, kCellInfoFileName);
}

void GamePlayLayer::writeScoresInfo(TSNode* cellLayer)
{
    TSDictionary* file = TSDictionary::create();
    unsigned int count = 0;
    if (TSArray* children = cellLayer->getChildren()) {
        for (TSObject* child : *children) {
            if (auto* flying = dynamic_cast<ScoreSprite*>(child))
                file->setObject(encodeDictionary(flying->saveInfoToDictionary()), numberedKey(kScoreKey, count++));
        }
    }
    writeSaveFile(file, kScoresInfoFileName);
}

bool GamePlayLayer::readCellsInfo(TSNode* cellLayer)
{
    bool missing = false;
    TSDictionary* file = readSaveFile(kCellInfoFileName, missing);
    if (!file)
        return false;

    // A whole board, or the rows generated so far while it falls in.
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int places = kBoardSize * kBoardSize;
    const int expected = bank->getGameState() == kGameStateGenerate
                             ? kBoardSize * std::clamp(bank->getGenerateRow(), 0, kBoardSize)
                             : places;
    std::vector<CellSprite*> stars;
    stars.reserve(static_cast<size_t>(expected));
    // Entries from index 100 on are not looked at.
    for (int index = 0; index < places; ++index) {
        const auto key = static_cast<unsigned int>(index);
        TSObject* entry = file->objectForKey(numberedKey(kStarKey, key));
        if (index >= expected) {
            if (entry)
                return false;
            continue;
        }
        CellSprite* star = restoreStar(entry, file->objectForKey(numberedKey(kStepsKey, key)), index);
        if (!star)
            return false;
        stars.push_back(star);
    }

    VariableCell* board = VariableCell::sharedVariableCell();
    board->resetArrayCell();
    // At the level's end the stars live in the array only.
    const bool shown = bank->getGameState() != kGameStateLevelEnd;
    for (CellSprite* star : stars) {
        board->addCell(star);
        if (shown && star->isVisible())
            cellLayer->addChild(star, 1, star->getTag());
    }
    return true;
}

bool GamePlayLayer::readScoresInfo(TSNode* cellLayer)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    bool missing = false;
    TSDictionary* file = readSaveFile(kScoresInfoFileName, missing);
    if (!file && !missing)
        return false;

    std::vector<ScoreSprite*> flying;
    TSDICT_FOREACH(file, element)
    {
        auto* saved = dynamic_cast<TSDictionary*>(element->getObject());
        if (!saved)
            return false;
        TSDictionary* info = decodeDictionary(saved);
        const auto* bonusText = dynamic_cast<const TSString*>(info->objectForKey("isBonus"));
        bool isBonus = false;
        if (!bonusText || !readBoolText(bonusText->getString(), isBonus))
            return false;
        ScoreSprite* sprite = ScoreSprite::create(isBonus);
        if (!sprite || !sprite->resetInfoFromDictionary(info))
            return false;
        flying.push_back(sprite);
    }

    for (ScoreSprite* sprite : flying) {
        sprite->scheduleUpdate();
        cellLayer->addChild(sprite, 3);
    }
    // No bonus is on its way.
    if (flying.empty())
        bank->setIsBonusAdded(false);
    return true;
}
