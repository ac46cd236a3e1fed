// Board and flying-score files of a continued game: any bytes (text, or the
// compact form a save stores a board in), taken as the board file of a save
// (with a whole board in play, and with some rows falling in) and as its
// flying-score file, the save's state naming them, are held by the launch
// and restored whole, or refused with nothing changed; a board restored
// holds only stars of the board's places, colours and motion states; what
// is restored saves to files that restore and save to the very same
// content. Stars are sprites: runs on a headless GL context of its own,
// with a frame of every colour cut from one small texture.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "board/CellSprite.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "play/GamePlayLayer.h"
#include "scene/TSLayer.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"
#include "textures/TSTexture2D.h"

using namespace tessera;

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

/** The star frames, each the whole of a 4 by 4 white texture. */
void addStarFrames()
{
    static const unsigned char s_white[4 * 4 * 4] = {
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    auto* texture = new TSTexture2D();
    texture->initWithData(s_white, kTexturePixelFormatRGBA8888, 4, 4, TSSize(4.0f, 4.0f));
    TSDictionary* frames = TSDictionary::create();
    for (const char* colour : {"yellow", "red", "green", "blue", "pink"}) {
        for (const char* look : {".png", "_on.png"}) {
            TSDictionary* frame = TSDictionary::create();
            for (const char* key : {"width", "height", "originalWidth", "originalHeight"})
                frame->setObject(TSString::create("4"), key);
            frames->setObject(frame, std::string(colour) + look);
        }
    }
    TSDictionary* sheet = TSDictionary::create();
    sheet->setObject(frames, "frames");
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(sheet, texture);
    texture->release();
}

TSLayer* setUp()
{
    fuzz::requireGLContext("fuzz_board_files");
    // Every save syncs the files it writes: on a memory file system, where
    // there is one, that costs nothing.
    std::error_code ec;
    TSFileUtilsLinux::setWritablePath(
        fuzz::scratchFolder("board_files", std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp"));
    addStarFrames();
    auto* cellLayer = new TSLayer();
    cellLayer->init();
    return cellLayer;
}

bool within(int value, int lowest, int highest)
{
    return value >= lowest && value <= highest;
}

/** Empties the board and the cell layer. */
void clear(TSLayer* cellLayer)
{
    VariableCell::sharedVariableCell()->resetArrayCell();
    cellLayer->removeAllChildrenWithCleanup(true);
}

/** The board holds `expected` stars (or 100, a replayed level's array), those below `placed` shown when visible. */
void checkBoard(TSLayer* cellLayer, unsigned int expected, unsigned int placed)
{
    TSArray* stars = VariableCell::sharedVariableCell()->getArrayCell();
    check(stars->count() == expected || stars->count() == 100u);
    expected = stars->count();
    unsigned int shown = 0;
    for (unsigned int i = 0; i < expected; ++i) {
        auto* star = static_cast<CellSprite*>(stars->objectAtIndex(i));
        check(star->getOriRow() * 10 + star->getOriCol() == static_cast<int>(i));
        check(within(star->getCol(), 0, 9) && within(star->getRow(), 0, 10));
        check(within(star->getEndCol(), 0, 9) && within(star->getEndRow(), 0, 9));
        check(within(star->getCellType(), kCellYellow, kCellPink));
        check(within(star->getOriCellType(), kCellYellow, kCellPink));
        check(within(star->getActionState(), kActionFall, kActionRemoved));
        shown += i < placed && star->isVisible();
    }
    check(cellLayer->getChildrenCount() == shown);
}

/**
 * A save of the shared store with `bytes` as its file `name` (the other
 * board-side file none), its state naming the file's digest, made the save
 * the game stands on.
 */
void saveWith(const char* name, const std::string& bytes)
{
    std::filesystem::remove_all(SaveGenerations::folder());
    SavedGame::forget();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // A stamp that reads names the game the state must be of.
    const std::string folder = SaveGenerations::folder();
    std::filesystem::create_directories(folder);
    fuzz::writeFile(folder + "input.plist", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    TSDictionary* input = SaveFiles::readAsItStands(folder + "input.plist");
    bank->setGameIdentity(input ? SavedGame::stampOf(input).game : std::string());
    check(SavedGame::save(*bank));
    const std::string save = SaveGenerations::folderOf(SaveGenerations::numbers().front());
    fuzz::writeFile(save + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string digest;
    if (!SaveFiles::readSound(save + name, &digest))
        digest = "not the file's";
    for (const std::string& holder : SaveGenerations::stateNames(VariableBank::kVariableFileName)) {
        TSDictionary* plain = decodeDictionary(SaveFiles::readAsItStands(save + holder));
        plain->setObject(TSString::create(digest), std::string("digest:") + name);
        TSDictionary* state = encodeDictionary(plain);
        SaveFiles::sign(state);
        check(state->writeToFile((save + holder).c_str()));
    }
    SavedGame::forget();
    VariableBank scratch;
    scratch.resetInfoFromFile();
}

/** The file as written by the engine, for comparing content. */
std::string bytesOf(TSDictionary* file)
{
    const std::string path = fuzz::scratchFolder("board_files") + "written.plist";
    check(file->writeToFile(path.c_str()));
    return fuzz::readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSLayer* const s_cellLayer = setUp();
    AutoreleasePoolManager::sharedPoolManager()->push();
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->setIsPlayingGame(true);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // A whole board in play; the rows generated so far while a board falls in.
    for (const int rows : {-1, static_cast<int>(size % 11)}) {
        auto setState = [bank, rows] {
            bank->setGameState(rows < 0 ? kGameStatePlaying : kGameStateGenerate);
            bank->setGenerateRow(rows < 0 ? 10 : rows);
        };
        setState();
        saveWith(GamePlayLayer::kCellInfoFileName, bytes);
        clear(s_cellLayer);
        setState();
        const unsigned int expected = rows < 0 ? 100u : 10u * static_cast<unsigned int>(rows);
        if (!GamePlayLayer::readCellsInfo(s_cellLayer)) {
            check(VariableCell::sharedVariableCell()->getArrayCell()->count() == 0);
            check(s_cellLayer->getChildrenCount() == 0);
            continue;
        }
        checkBoard(s_cellLayer, expected, expected);
        const std::string saved = bytesOf(GamePlayLayer::cellsInfo());
        saveWith(GamePlayLayer::kCellInfoFileName, saved);
        clear(s_cellLayer);
        setState();
        check(GamePlayLayer::readCellsInfo(s_cellLayer));
        checkBoard(s_cellLayer, expected, expected);
        check(bytesOf(GamePlayLayer::cellsInfo()) == saved);
    }
    clear(s_cellLayer);

    // Flying scores alone: a save whose game needs no board.
    bank->setIsPlayingGame(false);
    saveWith(GamePlayLayer::kScoresInfoFileName, bytes);
    bank->setIsBonusAdded(true);
    if (GamePlayLayer::readScoresInfo(s_cellLayer)) {
        const unsigned int flying = s_cellLayer->getChildrenCount();
        check(flying > 0 || !bank->getIsBonusAdded());
        const std::string saved = bytesOf(GamePlayLayer::scoresInfo(s_cellLayer));
        saveWith(GamePlayLayer::kScoresInfoFileName, saved);
        clear(s_cellLayer);
        check(GamePlayLayer::readScoresInfo(s_cellLayer));
        check(s_cellLayer->getChildrenCount() == flying);
        check(bytesOf(GamePlayLayer::scoresInfo(s_cellLayer)) == saved);
    } else {
        check(s_cellLayer->getChildrenCount() == 0);
        check(bank->getIsBonusAdded());
    }
    clear(s_cellLayer);
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
