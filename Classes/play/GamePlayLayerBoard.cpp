// The board: its generation, the group search, the taps that select, pop,
// bomb or recolour stars, and the level transitions.
#include <algorithm>
#include <string>

#include "actions/TSActionInterval.h"
#include "base/ShellOptions.h"
#include "board/ScoreLSprite.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "input/TSTouch.h"
#include "labels/TSLabelBMFont.h"
#include "play/GamePlayLayer.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/GameUtilities.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const int kColours = 5;
// Seconds between two generated rows.
const float kRowInterval = 0.1f;

bool onBoard(int row, int col)
{
    return row >= 0 && row < kBoardSize && col >= 0 && col < kBoardSize;
}

/** The direction the group search does not look back in after arriving from `from`. */
int oppositeOf(int from)
{
    switch (from) {
    case kToRight:
        return kToLeft;
    case kToLeft:
        return kToRight;
    case kToDown:
        return kToUp;
    case kToUp:
        return kToDown;
    default:
        return kFromNone;
    }
}

/** The praise a pop of `count` stars earns, and the coins that praise will bring. */
struct Praise {
    int minimum;
    EffectType type;
    int coins;
};

// Sorted from the largest minimum down because popSelection takes the first row that fits: 16
// stars fail 23 and 19 and get the 15 row, 16 coins. Below 7 stars no row fits.
const Praise kPraises[] = {
    {23, kEffectLevel5, 100}, {19, kEffectLevel4, 36}, {15, kEffectLevel3, 16},
    {11, kEffectLevel2, 8},   {7, kEffectLevel1, 4},
};

} // namespace

TSArray* GamePlayLayer::cells() const
{
    return VariableCell::sharedVariableCell()->getArrayCell();
}

// ---------------------------------------------------------------------------
// Generation

void GamePlayLayer::generateRow(float dt)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int row = bank->getGenerateRow();
    // Past the last row the counter still goes up on each call, without the wait, and no star is
    // made.
    if (row >= kBoardSize) {
        bank->addGenerateRow();
        return;
    }
    // The time is tested before dt is added, so the call that crosses the interval makes no row
    // yet. With steps of 0.03 s the fourth call reaches 0.12 and the fifth makes the row.
    if (bank->getFallControlKeepTime() <= kRowInterval) {
        bank->addFallControlKeepTime(dt);
        return;
    }
    VariableCell* board = VariableCell::sharedVariableCell();
    // A fixed board counts only when it lists exactly 100 colours, read from the bottom row up and
    // left to right within a row; otherwise the colours are drawn.
    const std::vector<int>& fixedColours = ShellOptions::current().boardColours;
    for (int col = 0; col < kBoardSize; ++col) {
        const int index = row * kBoardSize + col;
        m_visited[index] = false;
        // A star already in the array at this place (a replayed level) comes
        // back with its colour, tag and place in the array; only a missing
        // one is made, so the array never holds a place twice.
        if (CellSprite* cell = board->getCell(row, col)) {
            cell->init();
            cell->resetMotionInfo();
            cell->resetDicSteps();
            cell->setActionState(kActionDance);
            placeNewCell(cell, row, col);
            // replayLevel empties the cell layer but keeps the array, so the star has to be put
            // back on the layer here. A node can have one parent at a time, hence the removal from
            // another one first.
            if (cell->getParent() != m_cellLayer) {
                if (cell->getParent())
                    cell->removeFromParentAndCleanup(true);
                m_cellLayer->addChild(cell, 1, cell->getTag());
            }
            continue;
        }
        const CellType type = fixedColours.size() == static_cast<size_t>(kBoardSize * kBoardSize)
                                  ? static_cast<CellType>(fixedColours[index])
                                  : chooseCellType(row, col, kColours);
        CellSprite* cell = CellSprite::create(type);
        if (!cell)
            continue;
        placeNewCell(cell, row, col);
        cell->setTag(index);
        // The star joins the array before the next place is drawn, since chooseCellType looks up
        // the left and lower neighbours there.
        board->addCell(cell);
        m_cellLayer->addChild(cell, 1, index);
    }
    bank->addGenerateRow();
    bank->setFallControlKeepTime(0.0f);
}

void GamePlayLayer::placeNewCell(CellSprite* cell, int row, int col)
{
    cell->setVisible(true);
    // Row 10 lies outside the board's 0 to 9, so onBoard keeps the star out of the group search
    // while it has this row. The end row already names the place it falls to.
    cell->setRow(kBoardSize);
    cell->setEndRow(row);
    cell->setOriRow(row);
    if (row == 5 && col == 5)
        cell->setIsTen(true);
    cell->setCol(col);
    cell->setEndCol(col);
    cell->setOriCol(col);
    // The inner columns start up to 120 points higher, in steps of 20.
    const int lift = col == 0 || col == kBoardSize - 1 ? 0 : 5 * randomInt(0, 7);
    // The lift is multiplied by 4 here: a draw of 3 gives a lift of 15 and a start 60 points
    // higher. The outer columns start exactly 96 points above the frame.
    cell->setPosition(TSPoint(col * kCellSize + kBoardLeft, static_cast<float>(m_frameHeight + 96 + 4 * lift)));
    // Both arguments follow the row: -600 and 2.0 for row 0, -60 and 1.1 for row 9.
    cell->setStartSpeed(CellSprite::getFallStartSpeed(static_cast<float>((row - kBoardSize) * 60),
                                                      2.0f - 0.1f * static_cast<float>(row)));
    cell->changeActionState(kActionFall);
    // The history opens with step 0, the number resetLevelState gives a fresh level; recordStep
    // adds the later steps.
    cell->addSteps(row, col, 0);
}

CellType GamePlayLayer::chooseCellType(int row, int col, int colours)
{
    VariableCell* board = VariableCell::sharedVariableCell();
    // A place without a star counts as kCellNone, so a gap takes part in the comparisons below
    // like a colour of its own.
    auto typeAt = [board](int r, int c) {
        CellSprite* cell = board->getCell(r, c);
        return cell ? cell->getCellType() : kCellNone;
    };
    // The rate is set per level by updateLevelSameReplaceRate. pickCellType uses the bias built on
    // it from level 6 on and ignores it before.
    const float rate = VariableBank::sharedVariableBank()->getLevelSameReplaceRate();
    if (row == 0 && col == 0)
        return static_cast<CellType>(randomInt(0, colours));
    if (row == 1 && col == 0)
        return pickCellType(colours, typeAt(0, 0), rate);
    if (row <= 1 && col == 1)
        return pickCellType(colours, typeAt(row, 0), rate);
    if (row <= 1) {
        // The two lowest rows have no two stars below them, so the left neighbours decide. Two
        // alike there raise the bias by 0.2, which makes a third of that colour less likely;
        // otherwise it goes up by 0.1.
        const CellType left = typeAt(row, col - 1);
        return pickCellType(colours, left, rate + (left == typeAt(row, col - 2) ? 0.2f : 0.1f));
    }
    if (col <= 1) {
        const CellType below = typeAt(row - 1, 0);
        return pickCellType(colours, below, rate + (below == typeAt(row - 2, 0) ? 0.1f : 0.0f));
    }
    const CellType below1 = typeAt(row - 1, col);
    const CellType below2 = typeAt(row - 2, col);
    const CellType left1 = typeAt(row, col - 1);
    const CellType left2 = typeAt(row, col - 2);
    const bool belowPair = below1 == below2;
    const bool leftPair = left1 == left2;
    const bool same = below1 == left1;
    // Two pairs of different colours meet here and either could grow to three, but pickCellType
    // works against one reference, so one of the two is drawn evenly.
    if (belowPair && leftPair && !same) {
        const CellType reference = randomFraction() < 0.5f ? below1 : left1;
        return pickCellType(colours, reference, rate + 0.1f);
    }
    // Two pairs that get this far share one colour, since differing ones returned above. They add
    // 0.2; one pair whose colour is also the other neighbour's adds 0.1; anything else keeps the
    // plain rate.
    float bias = rate;
    if (belowPair && leftPair)
        bias += 0.2f;
    else if ((belowPair || leftPair) && same)
        bias += 0.1f;
    return pickCellType(colours, below1, bias);
}

CellType GamePlayLayer::pickCellType(int colours, CellType reference, float bias)
{
    // The upper bound of randomInt is not drawn itself: 0 and 5 give a colour from 0 to 4.
    int colour = randomInt(0, colours);
    // At level 1 with 5 colours the second draw lifts the chance of matching the reference from
    // 0.2 to 0.2 + 0.8 * 0.8 * 0.2 = 0.328, so early boards hold more groups.
    const int level = VariableBank::sharedVariableBank()->getLevel();
    if (level >= 6) {
        // From level 6 a repeat of the reference is often replaced by one of
        // the other colours, each as likely.
        if (colour == reference && randomFraction() < bias) {
            // One colour fewer is drawn and the reference is stepped over. With 5 colours and
            // reference 2 the draw is 0 to 3: 0 and 1 stay, 2 becomes 3 and 3 becomes 4.
            const int other = randomInt(0, colours - 1);
            colour = other >= reference ? other + 1 : other;
        }
    } else if (colour != reference && randomFraction() < 1.0f - 0.2f * static_cast<float>(level)) {
        // Up to level 5 a mismatch is often drawn once more.
        colour = randomInt(0, colours);
    }
    return static_cast<CellType>(colour);
}

// ---------------------------------------------------------------------------
// Groups

bool GamePlayLayer::floodFill(CellSprite* cell, int from, bool probeOnly)
{
    const int row = cell->getRow();
    const int col = cell->getCol();
    // This test has to come before the index is formed, as a star still above the board has row 10
    // and would point past m_visited.
    if (!onBoard(row, col))
        return false;
    const int index = row * kBoardSize + col;
    if (m_visited[index])
        return false;
    // Marking the place before the neighbours are looked at ends the recursion where a group
    // closes on itself. The marks are shared by both kinds of search, so selectOrPop and
    // probeGroups clear them first.
    m_visited[index] = true;

    struct Neighbour {
        int rowStep;
        int colStep;
        int direction;
    };
    static const Neighbour kNeighbours[] = {{-1, 0, kToDown}, {1, 0, kToUp}, {0, 1, kToRight}, {0, -1, kToLeft}};
    VariableCell* board = VariableCell::sharedVariableCell();
    const int back = oppositeOf(from);
    for (const Neighbour& neighbour : kNeighbours) {
        const int r = row + neighbour.rowStep;
        const int c = col + neighbour.colStep;
        if (neighbour.direction == back || !onBoard(r, c))
            continue;
        // A probe stops at the first match and returns true. When a group is collected,
        // visitNeighbour recurses, all directions are followed and the result is false whatever
        // was found.
        if (visitNeighbour(board->getStaticCell(r, c), cell->getCellType(), neighbour.direction, probeOnly) &&
            probeOnly)
            return true;
    }
    return false;
}

bool GamePlayLayer::visitNeighbour(CellSprite* neighbour, CellType type, int direction, bool probeOnly)
{
    if (!neighbour || neighbour->getCellType() != type)
        return false;
    // A probe does not go on from the neighbour: two stars are enough to prove a group.
    if (probeOnly) {
        m_probeGroup->addObject(neighbour);
        return true;
    }
    // The list of places keeps a star from being added twice. In a two by two square tapped at its
    // top left, the search goes down, right, up and then left onto the tapped star again, which
    // must therefore be listed before floodFill starts.
    const int index = neighbour->getEndRow() * kBoardSize + neighbour->getEndCol();
    if (std::find(m_groupIndices.begin(), m_groupIndices.end(), index) != m_groupIndices.end())
        return false;
    m_selection->addObject(neighbour);
    m_groupIndices.push_back(index);
    floodFill(neighbour, direction, false);
    return true;
}

int GamePlayLayer::probeGroups()
{
    m_visited.fill(false);
    // The result is not a group's size: 2 means some pair was found, 1 that the stars tested had
    // no partner, 0 that there was no star at rest to test.
    int count = 0;
    TSArray* all = cells();
    if (!all)
        return 0;
    for (TSObject* object : *all) {
        auto* cell = static_cast<CellSprite*>(object);
        // Stars in motion are passed over, so a pair that is still falling does not count until it
        // rests.
        if (!cell->getIsStatic() || !onBoard(cell->getRow(), cell->getCol()) ||
            m_visited[cell->getRow() * kBoardSize + cell->getCol()])
            continue;
        m_probeGroup->removeAllObjects();
        m_probeGroup->addObject(cell);
        floodFill(cell, kFromNone, true);
        count = static_cast<int>(m_probeGroup->count());
        if (count > 1)
            break;
    }
    m_probeGroup->removeAllObjects();
    return count;
}

bool GamePlayLayer::hasGroupLeft(int cellCount)
{
    return cellCount != 0 && probeGroups() > 1;
}

void GamePlayLayer::clearSelection()
{
    // The marks come off before the list is emptied, because the list tells which stars to unmark.
    for (TSObject* object : *m_selection)
        static_cast<CellSprite*>(object)->setSelected(false);
    m_selection->removeAllObjects();
}

// ---------------------------------------------------------------------------
// Taps

CellSprite* GamePlayLayer::findTouchedCell() const
{
    TSArray* all = cells();
    if (!all)
        return nullptr;
    for (TSObject* object : *all) {
        auto* cell = static_cast<CellSprite*>(object);
        if (cell->getIsStatic() && cell->containsTouchPoint(m_touchPoint))
            return cell;
    }
    return nullptr;
}

bool GamePlayLayer::pickTouchedCell()
{
    CellSprite* cell = findTouchedCell();
    if (!cell)
        return false;
    // The neighbours are not searched, since the bomb and the colour change act on one star. After
    // a miss the old selection is left to tsTouchBegan, which empties it.
    clearSelection();
    m_groupIndices.clear();
    m_selection->addObject(cell);
    m_groupIndices.push_back(cell->getEndRow() * kBoardSize + cell->getEndCol());
    return true;
}

bool GamePlayLayer::tsTouchBegan(TSTouch* touch, TSEvent*)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getGameState() != kGameStatePlaying)
        return true;
    m_touchPoint = touch->getLocation();
    TapResult result = kTapNothing;
    // An armed bomb goes before the picker, and an open picker without a chosen colour leaves taps
    // to select and pop as usual. A recolouring stays kTapNothing, because it moves no star and
    // records its own step.
    if (bank->getIsBomb())
        result = bombTap() ? kTapPopped : kTapNothing;
    else if (bank->getIsChangeColor() && bank->getColorTag() != kCellNone)
        changeColorTap();
    else
        result = selectOrPop();
    // settleBoard reads the popped stars from m_selection, so it has to run before the list is
    // emptied below.
    if (result == kTapPopped)
        settleBoard();
    if (result != kTapSelected) {
        m_selection->removeAllObjects();
        m_groupIndices.clear();
    }
    return true;
}

GamePlayLayer::TapResult GamePlayLayer::selectOrPop()
{
    CellSprite* tapped = findTouchedCell();
    if (!tapped)
        return kTapNothing;
    m_visited.fill(false);
    m_groupIndices.clear();
    // The mark is read before clearSelection takes it off; it tells a first tap from the second
    // one that pops.
    const bool wasSelected = tapped->isSelected();
    clearSelection();
    m_selection->addObject(tapped);
    m_groupIndices.push_back(tapped->getEndRow() * kBoardSize + tapped->getEndCol());
    floodFill(tapped, kFromNone, false);

    if (wasSelected)
        return popSelection(static_cast<int>(m_selection->count())) ? kTapPopped : kTapNothing;

    // A tap that hits no star empties m_selection but leaves the marks on, so the list alone
    // cannot tell which stars are marked. All stars are unmarked before the new group is marked.
    for (TSObject* object : *cells())
        static_cast<CellSprite*>(object)->setSelected(false);
    const int count = static_cast<int>(m_groupIndices.size());
    // A lone star is not marked, so tapping it again selects anew instead of trying to pop it.
    if (count >= 2) {
        PlatformBridge::playEffect("select");
        m_selectionLabel->stopAllActions();
        // The points shown use the same formula as popSelection: 4 stars give 5 * 4 * 4 = 80.
        m_selectionLabel->setString(formatLocalizedString("Blocks", {count, 5 * count * count}).c_str());
        m_selectionLabel->setOpacity(255);
        m_selectionLabel->setScale(0.1f);
        m_selectionLabel->runAction(
            TSSequence::create(TSScaleTo::create(0.2f, 0.8f), TSDelayTime::create(2.0f), TSFadeOut::create(1.0f)));
        for (TSObject* object : *m_selection)
            static_cast<CellSprite*>(object)->setSelected(true);
    }
    return kTapSelected;
}

bool GamePlayLayer::popSelection(int count)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getBestPopLevel() < count)
        bank->setBestPopLevel(count);
    if (count <= 1)
        return false;

    // The step number goes up before settleBoard, whose recordStep files the new places under it.
    bank->addSteps();
    const int keepTime = 100 * count - 40;
    m_popOrder->removeAllObjects();
    // The stars burst 100 ms apart in a random order that ends with the last one of the group.
    float delay = 30.0f;
    int order = 0;
    while (m_selection->count() > 0) {
        delay += 100.0f;
        const int remaining = static_cast<int>(m_selection->count());
        // The upper bound is not drawn, so the last star of the list is not picked until it is
        // alone.
        const auto pick = static_cast<unsigned int>(randomInt(0, remaining - 1));
        auto* cell = static_cast<CellSprite*>(m_selection->objectAtIndex(pick));
        m_popOrder->addObject(cell);
        m_selection->removeObjectAtIndex(pick);
        // The last argument grows by 10 per star and its sum is the group's total: 4 stars carry 5
        // + 15 + 25 + 35 = 80, which is 5 * 4 * 4.
        cell->startDisappear(delay, order, static_cast<float>(keepTime), 10 * order + 5);
        ++order;
    }
    // The loop has emptied m_selection, yet showGroupScore and settleBoard still need the group,
    // so it is put back in pop order.
    m_selection->addObjectsFromArray(m_popOrder);
    m_popOrder->removeAllObjects();

    const int total = 5 * count * count;
    bank->setScoreWillAddFrameNow(0);
    bank->setScoreWillAddFrame(0);
    bank->addScoreLevel(total);
    bank->scoreStepsLevel().push_back(total);
    showGroupScore(total, count);

    int praiseCoins = 0;
    for (const Praise& praise : kPraises) {
        if (count >= praise.minimum) {
            // A praise still waiting for its turn is not lost to this one.
            settlePraise();
            bank->setEffectType(praise.type);
            bank->setEffectKeepTimeNow(0);
            // The smallest praised pop, 7 stars, has a keepTime of 660 and waits 460, so the wait
            // stays above 0.
            bank->setEffectKeepTime(keepTime - 200);
            praiseCoins = praise.coins;
            break;
        }
    }
    // A pop without praise still pushes a 0, so the points and coins lists each gain one entry per
    // step and stay in line with the step number.
    bank->coinsStepsLevel().push_back(praiseCoins);
    return true;
}

void GamePlayLayer::showGroupScore(int total, int count)
{
    // Over the group: the mean x of its columns and the mean y of its rows,
    // each column and row counted once by its first star.
    std::vector<int> columnsSeen;
    std::vector<int> rowsSeen;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (TSObject* object : *m_selection) {
        auto* cell = static_cast<CellSprite*>(object);
        if (std::find(columnsSeen.begin(), columnsSeen.end(), cell->getCol()) == columnsSeen.end()) {
            columnsSeen.push_back(cell->getCol());
            sumX += cell->getPositionX();
        }
        if (std::find(rowsSeen.begin(), rowsSeen.end(), cell->getRow()) == rowsSeen.end()) {
            rowsSeen.push_back(cell->getRow());
            sumY += cell->getPositionY();
        }
    }
    if (columnsSeen.empty())
        return;
    // A star either adds its column and row or finds them listed, so with a column seen there is a
    // row too and neither division is by zero. Three stars in column 2 and one in column 3 still
    // give the midpoint of the two columns.
    const float x = sumX / static_cast<float>(columnsSeen.size());
    const float y = sumY / static_cast<float>(rowsSeen.size());
    ScoreLSprite* label = ScoreLSprite::create();
    if (!label)
        return;
    // The last argument is 100 more than the delay of the last star to burst: 530 against 430 for
    // 4 stars.
    label->setupScoreText(std::to_string(total), TSPoint(x, y + 32.0f), y + 82.0f,
                          static_cast<float>(130 + 100 * count));
    label->scheduleUpdate();
    addChild(label, 6);
}

void GamePlayLayer::settleBoard()
{
    // The popped stars by the column they stand in.
    m_poppedByColumn->removeAllObjects();
    // m_poppedColumns and m_poppedByColumn run in parallel: entry i of one is the column of the
    // stars in entry i of the other.
    m_poppedColumns.clear();
    for (TSObject* object : *m_selection) {
        auto* cell = static_cast<CellSprite*>(object);
        const auto found = std::find(m_poppedColumns.begin(), m_poppedColumns.end(), cell->getEndCol());
        TSArray* group = nullptr;
        if (found == m_poppedColumns.end()) {
            m_poppedColumns.push_back(cell->getEndCol());
            group = TSArray::create();
            m_poppedByColumn->addObject(group);
        } else {
            group = static_cast<TSArray*>(
                m_poppedByColumn->objectAtIndex(static_cast<unsigned int>(found - m_poppedColumns.begin())));
        }
        group->addObject(cell);
    }

    TSArray* all = cells();
    // Each star falls by the number of popped stars below it in its column.
    for (size_t i = 0; i < m_poppedColumns.size(); ++i) {
        const int col = m_poppedColumns[i];
        auto* group = static_cast<TSArray*>(m_poppedByColumn->objectAtIndex(static_cast<unsigned int>(i)));
        for (TSObject* object : *all) {
            auto* cell = static_cast<CellSprite*>(object);
            if (cell->getEndCol() != col || cell->getIsDispearing())
                continue;
            // End rows are compared, not present ones, so a tap during an earlier fall still
            // counts right. With rows 1 and 2 of a column popped, the star of row 3 goes to 1,
            // that of row 4 to 2, and row 0 stays.
            int below = 0;
            for (TSObject* popped : *group)
                if (static_cast<CellSprite*>(popped)->getEndRow() < cell->getEndRow())
                    ++below;
            cell->setEndRow(cell->getEndRow() - below);
            cell->resetTargetPositionY();
        }
    }

    // Emptied columns close up, the right-most first, so a star moves left
    // by the number of emptied columns to its left.
    bubbleSort(m_poppedColumns, kSortDescending);
    // With columns 3 and 5 emptied, closing 5 and then 3 takes a star from column 7 to 6 and then
    // 5. Closing 3 first would shift stars into column 5, which would then no longer look empty.
    for (const int col : m_poppedColumns) {
        bool empty = true;
        for (TSObject* object : *all) {
            auto* cell = static_cast<CellSprite*>(object);
            // The order of the action states matters: from kActionPop on, a star no longer holds
            // its column open.
            if (cell->getEndCol() == col && cell->getActionState() < kActionPop) {
                empty = false;
                break;
            }
        }
        if (!empty)
            continue;
        for (TSObject* object : *all) {
            auto* cell = static_cast<CellSprite*>(object);
            if (cell->getEndCol() > col && cell->getActionState() < kActionPop)
                cell->minusEndCol();
        }
    }
    // The step is recorded last so that the histories hold the places after both the falls and the
    // slides.
    recordStep();
}

void GamePlayLayer::recordStep()
{
    const int step = VariableBank::sharedVariableBank()->getSteps();
    for (TSObject* object : *cells()) {
        auto* cell = static_cast<CellSprite*>(object);
        // A popped star gets no entry for this step, so its history ends with an earlier one.
        if (!cell->getIsDispearing())
            cell->addSteps(cell->getEndRow(), cell->getEndCol(), step);
    }
}

bool GamePlayLayer::bombTap()
{
    // A tap that misses costs nothing and returns before the step number or any coin changes.
    if (!pickTouchedCell())
        return false;
    VariableBank* bank = VariableBank::sharedVariableBank();
    // The price depends on how often the bomb was used, so it is read before addBombTimes and the
    // same figure is checked, charged, shown and journaled.
    const int price = bombPrice();
    // The coins may have dropped since the bomb was armed (another bomb, an undo).
    if (bank->getCoins() < price) {
        cancelBombMode();
        openNoCoinDialog(kNoCoinsBomb, price);
        return false;
    }
    bank->addSteps();
    auto* cell = static_cast<CellSprite*>(m_selection->objectAtIndex(0));
    cell->setIsBomb(true);
    cell->startDisappear(300.0f, -2, 300.0f, 0);
    bank->addBombTimes();
    // A bombed star brings no points or coins, but both lists need their entry for the step.
    bank->scoreStepsLevel().push_back(0);
    bank->coinsStepsLevel().push_back(0);
    bank->changeCoins(-price, "bomb");
    showCoinsSpent(price);
    updateScoreAndCoinsLabels();
    recordItem("bomb", price);
    throwBomb(cell);
    return true;
}

void GamePlayLayer::changeColorTap()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const CellType colour = bank->getColorTag();
    if (!pickTouchedCell())
        return;
    auto* cell = static_cast<CellSprite*>(m_selection->objectAtIndex(0));
    // Choosing the colour the star already has ends here, with no coins spent and no step made.
    if (cell->getCellType() == colour)
        return;
    const int price = changeColorPrice();
    // A colour chosen earlier may no longer be covered (after an undo, a bomb).
    if (bank->getCoins() < price) {
        hideColorPicker();
        openNoCoinDialog(kNoCoinsChangeColor, price);
        return;
    }
    cell->changeCellType(colour);
    bank->addSteps();
    bank->setChangeColorTimes(bank->getChangeColorTimes() + 1);
    bank->scoreStepsLevel().push_back(0);
    bank->coinsStepsLevel().push_back(0);
    bank->changeCoins(-price, "color");
    showCoinsSpent(price);
    PlatformBridge::playEffect("changecolor");
    updateScoreAndCoinsLabels();
    recordItem("color", price);
    // Putting the picker away also unchooses the colour, so the next recolouring needs a new
    // choice.
    hideColorPicker();
    showTwinkles(cell->getPosition());
    // settleBoard does not run for a recolouring, so the step is recorded here; undo needs it in
    // the stars' histories.
    recordStep();
}

// ---------------------------------------------------------------------------
// Level transitions

void GamePlayLayer::parkTargetClear()
{
    for (TSSprite* sprite : {m_targetClearText, m_targetClearLight, m_targetClearBubble}) {
        // Running actions are stopped first, as they would go on changing the position and scale
        // set below.
        sprite->stopAllActions();
        sprite->setPosition(TSPoint(1000.0f, 1000.0f));
        sprite->setScale(0.3f);
    }
}

void GamePlayLayer::parkLevelEndMarks()
{
    parkTargetClear();
    m_bonusLabel->setOpacity(0);
    m_remainLabel->setOpacity(0);
}

void GamePlayLayer::resetLevelState()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->setSteps(0);
    // The rate and the target score belong to the level, so callers set the level number before
    // this method runs.
    bank->updateLevelSameReplaceRate();
    bank->setBestPopLevel(0);
    bank->setIsTargetCleared(false);
    bank->setEffectType(kEffectNone);
    bank->setEffectKeepTimeNow(0);
    bank->setEffectKeepTime(0);
    bank->updateLevelTargetScore();
    bank->setScoreWillAdd(0);
    bank->setScoreLevel(0);
    bank->setCoinsLevel(0);
    // The present score becomes the level's start, so replayLevel takes the old points back before
    // it calls this.
    bank->setLevelStartScore(bank->getScore());
    bank->setGameState(kGameStateIntro);
    bank->setIsHandledClear(false);
    m_selection->removeAllObjects();
    m_probeGroup->removeAllObjects();
    bank->setBonus(2000);
    bank->setIsBonusAdded(false);
    bank->setLevelPassTime(0);
    bank->setRoundyRemain(0);
    bank->setColorRemainLevel(0);
    bank->setBigWin(0);
}

void GamePlayLayer::nextLevel()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    parkLevelEndMarks();
    bank->addLevel();
    bank->setIsLevelInited(false);
    bank->setGenerateRow(0);
    // With the array emptied, generateRow makes new stars; replayLevel leaves it filled and so
    // brings the same ones back.
    VariableCell::sharedVariableCell()->resetArrayCell();
    bank->scoreStepsLevel().clear();
    bank->coinsStepsLevel().clear();
    resetLevelState();
    if (bank->getLevel() > bank->getMaxLevel())
        bank->setMaxLevel(bank->getLevel());
    updateLabels();
    disarmItems();
    m_selectionLabel->setOpacity(0);
}

void GamePlayLayer::restartUnsavedLevel()
{
    // The board cannot be restored: the level starts again, its intro and a
    // new board following. The score goes back to where it stood when the
    // level began; the coins lose what the level has counted into them, as
    // in a replay (coins spent on items stay spent). Points and coins still
    // counting up, flying or in stars not yet burst were never added, so
    // they are not taken back.
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int score = bank->getScore();
    const int startScore = bank->getLevelStartScore();
    // Points of the level that still wait to be added are not in the score yet. With 700 for the
    // level and 200 waiting, 500 were counted in; the wider type keeps the subtraction from
    // overflowing.
    const long long counted =
        std::max(0LL, static_cast<long long>(bank->getScoreLevel()) - bank->getScoreWillAdd());
    // A negative start score means none is known, and the counted points are subtracted instead:
    // 1500 less 500 leaves 1000. A known start score can lower the score but not raise it.
    const int kept = startScore >= 0 ? std::min(score, startScore)
                                     : static_cast<int>(std::max(0LL, static_cast<long long>(score) - counted));
    bank->setScore(std::max(0, kept));
    // replayLevel subtracts the level's points itself, so they are set to 0 here or they would be
    // taken off twice.
    bank->setScoreLevel(0);
    // The coins are left to replayLevel, which takes back what stands here: of 120 for the level
    // with 20 still waiting, 100.
    bank->setCoinsLevel(
        static_cast<int>(std::max(0LL, static_cast<long long>(bank->getCoinsLevel()) - bank->getCoinsWillAdd())));
    bank->setScoreWillAdd(0);
    bank->setCoinsWillAdd(0);
    // Without this replayLevel would bring back whatever stars the array still holds instead of a
    // new board.
    VariableCell::sharedVariableCell()->resetArrayCell();
    replayLevel();
}

void GamePlayLayer::replayLevel()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    clearCellLayer();
    bank->setGameState(kGameStateIntro);
    // The level's points and coins are taken back, never below 0.
    bank->setScore(bank->getScore() < bank->getScoreLevel() ? 0 : bank->getScore() - bank->getScoreLevel());
    // No more is taken than there is: if the level brought 50 and 30 are left, 30 go, and a count
    // below 0 loses nothing.
    bank->changeCoins(-std::min(bank->getCoinsLevel(), std::max(bank->getCoins(), 0)), "replay");
    bank->setFromType(kEnterReplay);
    // The steps taken back go, as at the next level.
    bank->scoreStepsLevel().clear();
    bank->coinsStepsLevel().clear();
    bank->setGenerateRow(0);
    bank->setIsLevelInited(false);
    parkLevelEndMarks();
    // This has to follow the two subtractions, since it sets the level's points and coins to 0 and
    // takes the reduced score as the new start.
    resetLevelState();
    updateLabels();
}
