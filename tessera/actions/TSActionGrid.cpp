/*
 * Bends the tiles of a node's grid as a function of normalised time. Starting an action asks the
 * virtual getGrid for a new grid and installs it on the target, unless the grid already there is
 * marked for reuse. Updates then look up the target's current grid again instead of keeping a
 * pointer to it. The fade base class walks the tiles and sorts them by testFunc, while the
 * concrete class supplies the distance and the shape of a partly faded tile. Tiles are computed
 * from their originals, so the result of an update depends on its time and not on earlier updates.
 */
#include "actions/TSActionGrid.h"

#include <cmath>

#include "scene/TSNode.h"

namespace tessera {

// ---------------------------------------------------------------------------
// TSGridAction

TSGridAction::TSGridAction() : m_gridSize() {}

bool TSGridAction::initWithDuration(float duration, const TSSize& gridSize)
{
    TSActionInterval::initWithDuration(duration);
    m_gridSize = gridSize;
    return true;
}

TSGridBase* TSGridAction::getGrid()
{
    return nullptr;
}

TSObject* TSGridAction::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSGridAction* copy = tsActionCopyTarget<TSGridAction>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_gridSize);
    return copy;
}

void TSGridAction::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    TSGridBase* newGrid = getGrid();
    TSGridBase* current = target->getGrid();
    // A grid marked for reuse stays on the node, and the new one is not installed. It takes its
    // tiles as originals when it is active and both sizes agree, for example 16 x 12 on both
    // sides.
    if (current && current->getReuseGrid() > 0) {
        if (current->isActive() && current->getGridSize().width == m_gridSize.width &&
            current->getGridSize().height == m_gridSize.height) {
            current->reuse();
        }
        return;
    }
    // No grid could be made (too many tiles, no memory): the node goes on
    // drawing as it is, and the updates find no grid to change.
    if (!newGrid) {
        return;
    }
    if (current && current->isActive()) {
        current->setActive(false);
    }
    target->setGrid(newGrid);
    target->getGrid()->setActive(true);
}

TSFiniteTimeAction* TSGridAction::reverse()
{
    // The wrapper holds this very action, not a copy, so the action and its reverse share one
    // target and one run state and cannot run side by side.
    return TSReverseTime::create(this);
}

// ---------------------------------------------------------------------------
// TSTiledGrid3DAction

TSGridBase* TSTiledGrid3DAction::getGrid()
{
    return TSTiledGrid3D::create(m_gridSize);
}

TSTiledGrid3D* TSTiledGrid3DAction::targetGrid()
{
    // The cast gives null for a grid of another kind too, so callers need one test for no target,
    // no grid and the wrong grid.
    return m_target ? dynamic_cast<TSTiledGrid3D*>(m_target->getGrid()) : nullptr;
}

tsQuad3D TSTiledGrid3DAction::originalTile(const TSPoint& position)
{
    TSTiledGrid3D* grid = targetGrid();
    return grid ? grid->originalTile(position) : tsQuad3D{};
}

void TSTiledGrid3DAction::setTile(const TSPoint& position, const tsQuad3D& quad)
{
    if (TSTiledGrid3D* grid = targetGrid()) {
        grid->setTile(position, quad);
    }
}

// ---------------------------------------------------------------------------
// TSFadeOutTRTiles

void TSFadeOutTRTiles::update(float time)
{
    if (!targetGrid()) {
        return;
    }
    for (int i = 0; static_cast<float>(i) < m_gridSize.width; ++i) {
        for (int j = 0; static_cast<float>(j) < m_gridSize.height; ++j) {
            const TSPoint position(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(TSSize(position.x, position.y), time);
            // The exact comparison works because row 0 gives 0 / rows, which is exactly 0, and its
            // sixth power is 0 as well.
            if (distance == 0) {
                turnOffTile(position);
            } else if (distance < 1) {
                transformTile(position, distance);
            } else {
                turnOnTile(position);
            }
        }
    }
}

void TSFadeOutTRTiles::turnOnTile(const TSPoint& position)
{
    setTile(position, originalTile(position));
}

void TSFadeOutTRTiles::turnOffTile(const TSPoint& position)
{
    setTile(position, tsQuad3D{});
}

// ---------------------------------------------------------------------------
// TSFadeOutUpTiles

TSFadeOutUpTiles* TSFadeOutUpTiles::create(float duration, const TSSize& gridSize)
{
    auto* action = new TSFadeOutUpTiles();
    if (!action->initWithDuration(duration, gridSize)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

TSObject* TSFadeOutUpTiles::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSFadeOutUpTiles* copy = tsActionCopyTarget<TSFadeOutUpTiles>(zone, scratch);
    TSGridAction::copyWithZone(zone);
    return copy;
}

float TSFadeOutUpTiles::testFunc(const TSSize& position, float time)
{
    const float rows = m_gridSize.height * time;
    // At time 0 the division below would be 0 / 0 for row 0. With 10 rows and time 0.5 the edge is
    // at 5: row 4 gets 0.8^6, about 0.26, and row 5 gets 1 and is whole.
    if (rows == 0) {
        return 1;
    }
    return std::pow(position.height / rows, 6.0f);
}

void TSFadeOutUpTiles::transformTile(const TSPoint& position, float distance)
{
    tsQuad3D quad = originalTile(position);
    TSTiledGrid3D* grid = targetGrid();
    const float step = grid ? grid->getStep().y : 0;
    // Both edges move inward by the same amount. With a step of 20 and distance 0.25 the shift is
    // 7.5, which leaves a height of 5, a quarter of the tile.
    const float shift = (step / 2) * (1 - distance);
    quad.bl.y += shift;
    quad.br.y += shift;
    quad.tl.y -= shift;
    quad.tr.y -= shift;
    setTile(position, quad);
}

} // namespace tessera
