/*
 * Holds the shared cell array and builds the resource file names behind a single instance. The
 * array is filled through addCell and read in two ways: getCell computes an index and so relies on
 * the order of insertion, while getStaticCell asks each cell for its own row and column and works
 * in any order. The name getters all go through resourceName, which puts the suffix between name
 * and extension.
 */
#include "board/VariableCell.h"

#include "board/CellSprite.h"
#include "core/TSArray.h"
#include "core/TSString.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

const unsigned int kBoardCells = kBoardSize * kBoardSize;

} // namespace

VariableCell* VariableCell::sharedVariableCell()
{
    // Lives until the process ends.
    static VariableCell* s_sharedCell = new VariableCell();
    return s_sharedCell;
}

VariableCell::VariableCell()
{
    resetArrayCell();
    m_dance = {-3, 0, 3, 0};
    // The size is stored apart from the vector and setDance leaves it alone, so whoever changes
    // the dance must set the size too.
    setDanceSize(static_cast<int>(m_dance.size()));
}

VariableCell::~VariableCell()
{
    TS_SAFE_RELEASE(m_arrayCell);
}

void VariableCell::setArrayCell(TSArray* cells)
{
    if (cells == m_arrayCell)
        return;
    TS_SAFE_RETAIN(cells);
    TS_SAFE_RELEASE(m_arrayCell);
    m_arrayCell = cells;
}

void VariableCell::resetArrayCell()
{
    // An existing array is emptied in place, so pointers obtained from getArrayCell still refer to
    // the current array.
    if (m_arrayCell) {
        m_arrayCell->removeAllObjects();
        return;
    }
    m_arrayCell = new TSArray();
    m_arrayCell->initWithCapacity(kBoardCells);
}

void VariableCell::addCell(CellSprite* cell)
{
    if (cell)
        m_arrayCell->addObject(cell);
}

CellSprite* VariableCell::getCell(int row, int col) const
{
    if (row < 0 || row >= kBoardSize || col < 0 || col >= kBoardSize)
        return nullptr;
    // Row 2, column 3 gives 2 * 10 + 3 = 23. Without the column check above, column 10 of row 2
    // would yield the first cell of row 3.
    const auto index = static_cast<unsigned int>(row * kBoardSize + col);
    if (!m_arrayCell || index >= m_arrayCell->count())
        return nullptr;
    return static_cast<CellSprite*>(m_arrayCell->objectAtIndex(index));
}

CellSprite* VariableCell::getStaticCell(int row, int col) const
{
    if (!m_arrayCell)
        return nullptr;
    for (TSObject* object : *m_arrayCell) {
        auto* cell = static_cast<CellSprite*>(object);
        if (cell->getIsStatic() && cell->getCol() == col && cell->getRow() == row)
            return cell;
    }
    return nullptr;
}

int VariableCell::updateCells(float dt)
{
    if (!m_arrayCell)
        return 0;
    int updated = 0;
    // The count is read at every step, so an update that empties the array
    // ends the walk.
    for (unsigned int i = 0; i < m_arrayCell->count(); ++i) {
        auto* cell = static_cast<TSNode*>(m_arrayCell->objectAtIndex(i));
        if (!cell->isVisible())
            continue;
        cell->update(dt);
        ++updated;
    }
    return updated;
}

const char* VariableCell::resourceName(const std::string& name, const char* extension) const
{
    // With the suffix "-hd", the name "star" and ".png" give "star-hd.png".
    return TSString::create(name + m_resPrefix + extension)->getCString();
}

const char* VariableCell::getPrefixPlist() const
{
    return resourceName("", ".plist");
}

const char* VariableCell::getPlistName(const std::string& name) const
{
    return resourceName(name, ".plist");
}

const char* VariableCell::getPngName(const std::string& name) const
{
    return resourceName(name, ".png");
}

const char* VariableCell::getFntName(const std::string& name) const
{
    return resourceName(name, ".fnt");
}
