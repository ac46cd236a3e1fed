/*
 * Keeps one process-wide object that owns an array of scene nodes, steps the visible ones and
 * builds resource file names. resetArrayCell() makes or empties the array, setArrayCell() swaps it
 * and updateCells() walks it. The name getters all go through resourceName() and differ in the
 * extension alone.
 */
#include "VariableCell.h"

#include "core/TSArray.h"
#include "core/TSString.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

const unsigned int kBoardCells = 100;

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
    // Retained before the old array is released, in case the old one holds the last reference to
    // the new.
    TS_SAFE_RETAIN(cells);
    TS_SAFE_RELEASE(m_arrayCell);
    m_arrayCell = cells;
}

void VariableCell::resetArrayCell()
{
    if (m_arrayCell) {
        // Emptied in place, so whoever else holds this array sees it emptied too.
        m_arrayCell->removeAllObjects();
        return;
    }
    m_arrayCell = new TSArray();
    m_arrayCell->initWithCapacity(kBoardCells);
}

int VariableCell::updateCells(float dt)
{
    if (!m_arrayCell)
        return 0;
    int updated = 0;
    // The count is read at every step, so an update that empties the array
    // ends the walk.
    for (unsigned int i = 0; i < m_arrayCell->count(); ++i) {
        // The cast is unchecked: whatever is put in the array must be a TSNode.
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
    // The prefix goes after the name: "a" with prefix "b" and ".png" gives "ab.png".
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
