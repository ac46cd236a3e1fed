// Board and flying-score files of a continued game: any bytes, taken as the
// board file (with a whole board in play, and with some rows falling in) and
// as the flying-score file, are restored whole or refused with nothing
// changed; a board restored holds only stars of the board's places, colours
// and motion states; what is restored saves to files that restore and save
// to the very same bytes. Stars are sprites: runs on a headless GL context
// of its own, with a frame of every colour cut from one small texture.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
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
    TSFileUtilsLinux::setWritablePath(fuzz::scratchFolder("board_files"));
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSLayer* const s_cellLayer = setUp();
    const std::string folder = fuzz::scratchFolder("board_files");
    const std::string boardPath = folder + GamePlayLayer::kCellInfoFileName;
    const std::string scoresPath = folder + GamePlayLayer::kScoresInfoFileName;
    AutoreleasePoolManager::sharedPoolManager()->push();
    VariableBank* bank = VariableBank::sharedVariableBank();

    // A whole board in play; the rows generated so far while a board falls in.
    for (const int rows : {-1, static_cast<int>(size % 11)}) {
        // Only the file itself: no backup to fall back on.
        std::remove((boardPath + ".bak").c_str());
        if (!fuzz::writeFile(boardPath, data, size))
            break;
        clear(s_cellLayer);
        bank->setGameState(rows < 0 ? kGameStatePlaying : kGameStateGenerate);
        bank->setGenerateRow(rows < 0 ? 10 : rows);
        const unsigned int expected = rows < 0 ? 100u : 10u * static_cast<unsigned int>(rows);
        if (!GamePlayLayer::readCellsInfo(s_cellLayer)) {
            check(VariableCell::sharedVariableCell()->getArrayCell()->count() == 0);
            check(s_cellLayer->getChildrenCount() == 0);
            continue;
        }
        checkBoard(s_cellLayer, expected, expected);
        GamePlayLayer::writeCellsInfo(bank->getSaveNumber());
        const std::string saved = fuzz::readFile(boardPath);
        clear(s_cellLayer);
        check(GamePlayLayer::readCellsInfo(s_cellLayer));
        checkBoard(s_cellLayer, expected, expected);
        GamePlayLayer::writeCellsInfo(bank->getSaveNumber());
        check(fuzz::readFile(boardPath) == saved);
    }
    clear(s_cellLayer);

    std::remove((scoresPath + ".bak").c_str());
    if (fuzz::writeFile(scoresPath, data, size)) {
        bank->setIsBonusAdded(true);
        if (GamePlayLayer::readScoresInfo(s_cellLayer)) {
            const unsigned int flying = s_cellLayer->getChildrenCount();
            check(flying > 0 || !bank->getIsBonusAdded());
            GamePlayLayer::writeScoresInfo(s_cellLayer, bank->getSaveNumber());
            const std::string saved = fuzz::readFile(scoresPath);
            clear(s_cellLayer);
            check(GamePlayLayer::readScoresInfo(s_cellLayer));
            check(s_cellLayer->getChildrenCount() == flying);
            GamePlayLayer::writeScoresInfo(s_cellLayer, bank->getSaveNumber());
            check(fuzz::readFile(scoresPath) == saved);
        } else {
            check(s_cellLayer->getChildrenCount() == 0);
            check(bank->getIsBonusAdded());
        }
        clear(s_cellLayer);
    }
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
