// The game in progress on disk, beside the state store: the board with every
// star's motion and undo history, and the scores still flying to the
// counter. Top-level keys are plain; every value is an enciphered dictionary.
// Both files carry, under "save", the number of the save that wrote them and
// the identity of their game; a continued game takes them only with the
// state store's number and game.
#include <algorithm>
#include <climits>
#include <functional>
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

const char kSaveKey[] = "save";
const char kSaveNumberKey[] = "number";
const char kSaveGameKey[] = "game";

/** Marks the file as one of save `number` of the state store's game. */
void stampSave(TSDictionary* file, int number)
{
    TSDictionary* stamp = TSDictionary::create();
    stamp->setObject(TSString::createWithFormat("%d", number), kSaveNumberKey);
    const std::string game = VariableBank::sharedVariableBank()->getGameIdentity();
    if (!game.empty())
        stamp->setObject(TSString::create(game), kSaveGameKey);
    file->setObject(encodeDictionary(stamp), kSaveKey);
}

/** The save a file carries. */
struct SaveStamp {
    /** 0 for a file from before the numbers, -1 when the stamp does not read. */
    int number = -1;
    /** Empty for a file from before the identities. */
    std::string game;
};

SaveStamp stampOf(TSDictionary* file)
{
    SaveStamp stamp;
    TSObject* entry = file->objectForKey(kSaveKey);
    if (!entry) {
        stamp.number = 0;
        return stamp;
    }
    auto* saved = dynamic_cast<TSDictionary*>(entry);
    TSDictionary* plain = saved ? decodeDictionary(saved) : nullptr;
    const auto* number = plain ? dynamic_cast<const TSString*>(plain->objectForKey(kSaveNumberKey)) : nullptr;
    if (!number || !readIntText(number->getString(), stamp.number) || stamp.number < 0) {
        stamp.number = -1;
        return stamp;
    }
    if (TSObject* game = plain->objectForKey(kSaveGameKey)) {
        const auto* text = dynamic_cast<const TSString*>(game);
        if (!text || text->getString().empty()) {
            stamp.number = -1;
            return stamp;
        }
        stamp.game = text->getString();
    }
    return stamp;
}

/**
 * Whether the file is one of the state's save: another save number is
 * refused (a save cut short before the state, or an older one); a stamp
 * that does not read, or another game's under the same number, is damage.
 */
SaveFiles::Verdict ofStateSave(TSDictionary* file)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const SaveStamp stamp = stampOf(file);
    if (stamp.number < 0)
        return SaveFiles::Verdict::kDamaged;
    if (stamp.number != bank->getSaveNumber())
        return SaveFiles::Verdict::kRefuse;
    return stamp.game == bank->getGameIdentity() ? SaveFiles::Verdict::kTake : SaveFiles::Verdict::kDamaged;
}

/** Writes the board or flying-score file `name` of save `number`, the file on disk becoming the backup. */
bool writeSaveFile(TSDictionary* file, const char* name, int number)
{
    stampSave(file, number);
    return SaveFiles::write(file, name);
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

/**
 * Reads the save file `name` through `parse`; with `damaged` given, whether
 * the file did not read or was damage is told there instead of journaled.
 */
bool readSaveFile(const char* name, const SaveFiles::Check& parse, bool* damaged)
{
    SaveFiles::Found found = SaveFiles::Found::kNone;
    SaveFiles::Damage damage;
    const bool read = SaveFiles::read(name, found, parse, damaged ? &damage : nullptr) != nullptr;
    if (damaged)
        *damaged = damage.file;
    // A file refused for its backup is of a save cut short before its state
    // (a damaged one is aside by now): the backup takes its place again, so
    // that the next save keeps the state's file as its backup, not that one.
    if (found == SaveFiles::Found::kBackup && SaveFiles::isThere(name))
        SaveFiles::putBackupInPlace(name);
    return read;
}

/** The save number the backup of the file `name` carries; -1 when it is not there, does not read or has none. */
int backupSaveNumber(const char* name)
{
    TSDictionary* file = SaveFiles::peek(name, true);
    return file ? stampOf(file).number : -1;
}

} // namespace

bool GamePlayLayer::saveCellsInfo()
{
    return writeCellsInfo(VariableBank::sharedVariableBank()->getSaveNumber());
}

bool GamePlayLayer::saveScoresInfo()
{
    return writeScoresInfo(m_cellLayer, VariableBank::sharedVariableBank()->getSaveNumber());
}

bool GamePlayLayer::saveGame()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    landFlyingCoins();
    // The board and the scores first: the state file names their number only
    // once both are written, so that it never runs ahead of them.
    const int number = bank->getSaveNumber() == INT_MAX ? 1 : bank->getSaveNumber() + 1;
    if (!writeCellsInfo(number) || !writeScoresInfo(m_cellLayer, number)) {
        SaveFiles::setLastSaveSucceeded(false);
        return false;
    }
    bank->setSaveNumber(number);
    return bank->saveInfoToFile();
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
    bool cellsDamaged = false;
    bool scoresDamaged = false;
    bool restored = readCellsInfo(m_cellLayer, &cellsDamaged);
    restored = readScoresInfo(m_cellLayer, &scoresDamaged) && restored;
    if (!restored && (cellsDamaged || scoresDamaged)) {
        // The previous save, whole: its state with the backups of the board
        // and the flying scores (the damaged files are aside by now).
        VariableBank* bank = VariableBank::sharedVariableBank();
        const int previous = VariableBank::saveNumberOfBackup();
        const int scores = backupSaveNumber(kScoresInfoFileName);
        const bool whole = previous >= 0 && previous != bank->getSaveNumber() &&
                           backupSaveNumber(kCellInfoFileName) == previous &&
                           (scores == previous || (scores < 0 && !SaveFiles::exists(kScoresInfoFileName)));
        const int lost = bank->getSaveNumber();
        if (whole && bank->resetInfoFromBackup()) {
            clearCellLayer();
            VariableCell::sharedVariableCell()->resetArrayCell();
            restored = bank->getGameState() == kGameStateIntro ||
                       (readCellsInfo(m_cellLayer) && readScoresInfo(m_cellLayer));
            updateLabels();
            // Saved again at once, under a number never used, so that the
            // files on disk make one whole save again.
            bank->setSaveNumber(std::max(lost, bank->getSaveNumber()));
            if (restored)
                saveGame();
        }
    }
    if (cellsDamaged)
        SaveFiles::journalDamaged(kCellInfoFileName, restored ? "backup" : "defaults");
    if (scoresDamaged)
        SaveFiles::journalDamaged(kScoresInfoFileName, restored ? "backup" : "defaults");
    return restored;
}

bool GamePlayLayer::writeCellsInfo(int number)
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
    return writeSaveFile(file, kCellInfoFileName, number);
}

bool GamePlayLayer::writeScoresInfo(TSNode* cellLayer, int number)
{
    TSDictionary* file = TSDictionary::create();
    unsigned int count = 0;
    if (TSArray* children = cellLayer->getChildren()) {
        for (TSObject* child : *children) {
            if (auto* flying = dynamic_cast<ScoreSprite*>(child))
                file->setObject(encodeDictionary(flying->saveInfoToDictionary()), numberedKey(kScoreKey, count++));
        }
    }
    return writeSaveFile(file, kScoresInfoFileName, number);
}

bool GamePlayLayer::readCellsInfo(TSNode* cellLayer, bool* damaged)
{
    // A whole board, or while it falls in, the rows generated so far: the
    // stars of those rows only, or of a replayed level all 100, the rows
    // still to come waiting in the array for their places.
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int places = kBoardSize * kBoardSize;
    const bool generating = bank->getGameState() == kGameStateGenerate;
    const int placed = generating ? kBoardSize * std::clamp(bank->getGenerateRow(), 0, kBoardSize) : places;
    std::vector<CellSprite*> stars;
    auto parse = [&](TSDictionary* file) {
        stars.clear();
        const SaveFiles::Verdict save = ofStateSave(file);
        if (save != SaveFiles::Verdict::kTake)
            return save;
        // Of the state's save, so any fault from here on is damage.
        const bool whole =
            generating && file->objectForKey(numberedKey(kStarKey, static_cast<unsigned int>(placed)));
        const int expected = whole ? places : placed;
        stars.reserve(static_cast<size_t>(expected));
        // Entries from index 100 on are not looked at.
        for (int index = 0; index < places; ++index) {
            const auto key = static_cast<unsigned int>(index);
            TSObject* entry = file->objectForKey(numberedKey(kStarKey, key));
            if (index >= expected) {
                if (entry)
                    return SaveFiles::Verdict::kDamaged;
                continue;
            }
            CellSprite* star = restoreStar(entry, file->objectForKey(numberedKey(kStepsKey, key)), index);
            if (!star)
                return SaveFiles::Verdict::kDamaged;
            stars.push_back(star);
        }
        return SaveFiles::Verdict::kTake;
    };
    if (!readSaveFile(kCellInfoFileName, parse, damaged))
        return false;

    VariableCell* board = VariableCell::sharedVariableCell();
    board->resetArrayCell();
    // At the level's end the stars live in the array only.
    const bool shown = bank->getGameState() != kGameStateLevelEnd;
    for (int index = 0; index < static_cast<int>(stars.size()); ++index) {
        CellSprite* star = stars[static_cast<size_t>(index)];
        board->addCell(star);
        if (shown && index < placed && star->isVisible())
            cellLayer->addChild(star, 1, star->getTag());
    }
    return true;
}

bool GamePlayLayer::readScoresInfo(TSNode* cellLayer, bool* damaged)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    std::vector<ScoreSprite*> flying;
    auto parse = [&](TSDictionary* file) {
        flying.clear();
        const SaveFiles::Verdict save = ofStateSave(file);
        if (save != SaveFiles::Verdict::kTake)
            return save;
        TSDICT_FOREACH(file, element)
        {
            if (element->getStrKey() == std::string(kSaveKey))
                continue;
            auto* saved = dynamic_cast<TSDictionary*>(element->getObject());
            if (!saved)
                return SaveFiles::Verdict::kDamaged;
            TSDictionary* info = decodeDictionary(saved);
            const auto* bonusText = dynamic_cast<const TSString*>(info->objectForKey("isBonus"));
            bool isBonus = false;
            if (!bonusText || !readBoolText(bonusText->getString(), isBonus))
                return SaveFiles::Verdict::kDamaged;
            ScoreSprite* sprite = ScoreSprite::create(isBonus);
            if (!sprite || !sprite->resetInfoFromDictionary(info))
                return SaveFiles::Verdict::kDamaged;
            flying.push_back(sprite);
        }
        return SaveFiles::Verdict::kTake;
    };
    // No file at all: nothing was flying (a save from before the file).
    const bool there = SaveFiles::exists(kScoresInfoFileName);
    if (!readSaveFile(kScoresInfoFileName, parse, damaged) && there)
        return false;

    for (ScoreSprite* sprite : flying) {
        sprite->scheduleUpdate();
        cellLayer->addChild(sprite, 3);
    }
    // No bonus is on its way.
    if (flying.empty())
        bank->setIsBonusAdded(false);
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
