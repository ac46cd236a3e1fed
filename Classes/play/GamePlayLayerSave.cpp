// The game in progress in a save, beside the state store: the board with
// every star's motion and undo history, and the scores still flying to the
// counter. Top-level keys are plain; every value is an enciphered dictionary.
// Both are files of a save (state/SavedGame.h), whose stamp names the game
// they are of; the game holds them in memory across the main menu.
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/CoinSprite.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "files/TSFileUtils.h"
#include "platform/TSCommon.h"
#include "play/GamePlayLayer.h"
#include "scene/TSScene.h"
#include "state/GameUtilities.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kStarKey[] = "cellsprite_";
const char kStepsKey[] = "steps_";
const char kScoreKey[] = "score_";

std::string numberedKey(const char* prefix, unsigned int n)
{
    return prefix + std::to_string(n);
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

/** The places of the board generated so far: all 100, or while it falls in ten per generated row. */
int placedStars(const VariableBank& state)
{
    const int places = kBoardSize * kBoardSize;
    return state.getGameState() == kGameStateGenerate
               ? kBoardSize * std::clamp(state.getGenerateRow(), 0, kBoardSize)
               : places;
}

/**
 * Reads a board file of the save whose state is `state` into `stars`: a
 * whole board, or while it falls in, the stars of the rows generated so
 * far only, or of a replayed level all 100, the rows still to come waiting
 * in the array for their places.
 */
SavedGame::Verdict parseBoard(TSDictionary* file, const VariableBank& state, std::vector<CellSprite*>& stars)
{
    stars.clear();
    const int places = kBoardSize * kBoardSize;
    const int placed = placedStars(state);
    const bool whole = state.getGameState() == kGameStateGenerate &&
                       file->objectForKey(numberedKey(kStarKey, static_cast<unsigned int>(placed)));
    const int expected = whole ? places : placed;
    stars.reserve(static_cast<size_t>(expected));
    // Entries from index 100 on are not looked at.
    for (int index = 0; index < places; ++index) {
        const auto key = static_cast<unsigned int>(index);
        TSObject* entry = file->objectForKey(numberedKey(kStarKey, key));
        if (index >= expected) {
            if (entry)
                return SavedGame::Verdict::kDamaged;
            continue;
        }
        CellSprite* star = restoreStar(entry, file->objectForKey(numberedKey(kStepsKey, key)), index);
        if (!star)
            return SavedGame::Verdict::kDamaged;
        stars.push_back(star);
    }
    return SavedGame::Verdict::kTake;
}

/** Reads a flying-score file into `flying`. */
SavedGame::Verdict parseScores(TSDictionary* file, std::vector<ScoreSprite*>& flying)
{
    flying.clear();
    TSDICT_FOREACH(file, element)
    {
        if (element->getStrKey() == std::string(SavedGame::kStampKey))
            continue;
        auto* saved = dynamic_cast<TSDictionary*>(element->getObject());
        if (!saved)
            return SavedGame::Verdict::kDamaged;
        TSDictionary* info = decodeDictionary(saved);
        const auto* bonusText = dynamic_cast<const TSString*>(info->objectForKey("isBonus"));
        bool isBonus = false;
        if (!bonusText || !readBoolText(bonusText->getString(), isBonus))
            return SavedGame::Verdict::kDamaged;
        ScoreSprite* sprite = ScoreSprite::create(isBonus);
        if (!sprite || !sprite->resetInfoFromDictionary(info))
            return SavedGame::Verdict::kDamaged;
        flying.push_back(sprite);
    }
    return SavedGame::Verdict::kTake;
}

SavedGame::Part boardPart(std::vector<CellSprite*>& stars)
{
    return {SaveFiles::kBoardFileName,
            [&stars](TSDictionary* file, const VariableBank& state) { return parseBoard(file, state, stars); }};
}

SavedGame::Part scoresPart(std::vector<ScoreSprite*>& flying)
{
    // No file at all: nothing was flying (a save from before the file).
    return {SaveFiles::kFlyingScoresFileName,
            [&flying](TSDictionary* file, const VariableBank&) { return parseScores(file, flying); }, true};
}

/**
 * The stars read become the board's array, in their order; the visible ones
 * of the places generated so far go on the cell layer unless the level's
 * end was reached (then the stars live in the array only).
 */
void installBoard(TSNode* cellLayer, const std::vector<CellSprite*>& stars)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    VariableCell* board = VariableCell::sharedVariableCell();
    board->resetArrayCell();
    const int placed = placedStars(*bank);
    const bool shown = bank->getGameState() != kGameStateLevelEnd;
    for (int index = 0; index < static_cast<int>(stars.size()); ++index) {
        CellSprite* star = stars[static_cast<size_t>(index)];
        board->addCell(star);
        if (shown && index < placed && star->isVisible())
            cellLayer->addChild(star, 1, star->getTag());
    }
}

/** The flying scores read go back on the cell layer, flying on; with none no bonus is on its way. */
void installScores(TSNode* cellLayer, const std::vector<ScoreSprite*>& flying)
{
    for (ScoreSprite* sprite : flying) {
        sprite->scheduleUpdate();
        cellLayer->addChild(sprite, 3);
    }
    if (flying.empty())
        VariableBank::sharedVariableBank()->setIsBonusAdded(false);
}

} // namespace

bool GamePlayLayer::saveCellsInfo()
{
    return SavedGame::save(*VariableBank::sharedVariableBank(), cellsInfo());
}

bool GamePlayLayer::saveScoresInfo()
{
    return SavedGame::save(*VariableBank::sharedVariableBank(), nullptr, scoresInfo(m_cellLayer));
}

bool GamePlayLayer::saveGame()
{
    landFlyingCoins();
    return SavedGame::save(*VariableBank::sharedVariableBank(), cellsInfo(), scoresInfo(m_cellLayer));
}

GamePlayLayer* GamePlayLayer::running()
{
    TSScene* scene = TSDirector::sharedDirector()->getRunningScene();
    return scene ? dynamic_cast<GamePlayLayer*>(scene->getChildByTag(kTagGamePlay)) : nullptr;
}

bool GamePlayLayer::saveRunningGame()
{
    // A state saved alone would name the number of an older board and pair
    // the two after a kill: the board goes with it whenever there is one.
    if (GamePlayLayer* play = running())
        return play->saveGame();
    return VariableBank::sharedVariableBank()->saveInfoToFile();
}

bool GamePlayLayer::resetCellsInfo()
{
    return readCellsInfo(m_cellLayer);
}

bool GamePlayLayer::resetScoresInfo()
{
    return readScoresInfo(m_cellLayer);
}

bool GamePlayLayer::restoreSavedGame()
{
    std::vector<CellSprite*> stars;
    std::vector<ScoreSprite*> flying;
    if (!SavedGame::restore({boardPart(stars), scoresPart(flying)}))
        return false;
    installBoard(m_cellLayer, stars);
    installScores(m_cellLayer, flying);
    return true;
}

std::vector<SavedGame::Part> GamePlayLayer::judgedParts()
{
    auto stars = std::make_shared<std::vector<CellSprite*>>();
    auto flying = std::make_shared<std::vector<ScoreSprite*>>();
    SavedGame::Part board = boardPart(*stars);
    SavedGame::Part scores = scoresPart(*flying);
    // The parts hold the hands they read into for as long as they live.
    board.parse = [stars, parse = board.parse](TSDictionary* file, const VariableBank& state) {
        return parse(file, state);
    };
    scores.parse = [flying, parse = scores.parse](TSDictionary* file, const VariableBank& state) {
        return parse(file, state);
    };
    return {board, scores};
}

TSDictionary* GamePlayLayer::cellsInfo()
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
    return file;
}

TSDictionary* GamePlayLayer::scoresInfo(TSNode* cellLayer)
{
    TSDictionary* file = TSDictionary::create();
    unsigned int count = 0;
    if (TSArray* children = cellLayer->getChildren()) {
        for (TSObject* child : *children) {
            if (auto* flying = dynamic_cast<ScoreSprite*>(child))
                file->setObject(encodeDictionary(flying->saveInfoToDictionary()), numberedKey(kScoreKey, count++));
        }
    }
    return file;
}

bool GamePlayLayer::readCellsInfo(TSNode* cellLayer, bool* damaged)
{
    std::vector<CellSprite*> stars;
    if (!SavedGame::readPart(boardPart(stars), damaged))
        return false;
    installBoard(cellLayer, stars);
    return true;
}

bool GamePlayLayer::readScoresInfo(TSNode* cellLayer, bool* damaged)
{
    std::vector<ScoreSprite*> flying;
    if (!SavedGame::readPart(scoresPart(flying), damaged))
        return false;
    installScores(cellLayer, flying);
    return true;
}

void GamePlayLayer::landFlyingCoins()
{
    // Coins still on their way to the counter are saved as coins still to add.
    std::vector<CoinSprite*> coins;
    if (TSArray* children = getChildren()) {
        for (TSObject* child : *children)
            if (auto* coin = dynamic_cast<CoinSprite*>(child))
                coins.push_back(coin);
    }
    VariableBank* bank = VariableBank::sharedVariableBank();
    for (CoinSprite* coin : coins) {
        bank->addCoinsWillAdd(coin->getCoins());
        coin->removeFromParentAndCleanup(true);
    }
}

void GamePlayLayer::creditPendingCoins()
{
    landFlyingCoins();
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getCoinsWillAdd() <= 0)
        return;
    const int pending = bank->getCoinsWillAdd();
    bank->setCoinsWillAdd(0);
    creditCoins(pending);
    updateCoinsLabel();
}
