#ifndef TESSERA_ACTIONS_TSACTIONGRID_H
#define TESSERA_ACTIONS_TSACTIONGRID_H

#include "actions/TSActionInterval.h"
#include "core/TSGeometry.h"
#include "effects/TSGrid.h"

namespace tessera {

/**
 * An action that draws its target through an off-screen grid: starting it
 * gives the node an active grid of the action's size (or lets the node's
 * grid take its current tiles as the new originals, when that grid is
 * marked for reuse), and every update moves the grid's tiles. Stopping the
 * action leaves the grid active, in the state of the last update.
 */
class TSGridAction : public TSActionInterval {
public:
    TSGridAction();

    using TSActionInterval::initWithDuration;
    virtual bool initWithDuration(float duration, const TSSize& gridSize);
    /** A new grid to install on the target; null in this class. */
    virtual TSGridBase* getGrid();

    const TSSize& getGridSize() const { return m_gridSize; }

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    /** This same action played with time 1 - t. */
    TSFiniteTimeAction* reverse() override;

protected:
    /** Tiles across (width) and up (height). */
    TSSize m_gridSize;
};

/** A grid action on the independent tiles of a TSTiledGrid3D. */
class TSTiledGrid3DAction : public TSGridAction {
public:
    /** A new autoreleased tiled grid of the action's size. */
    TSGridBase* getGrid() override;

    /** The undeformed corners of a tile of the target's grid. */
    tsQuad3D originalTile(const TSPoint& position);
    /** Sets the corners of a tile of the target's grid. */
    void setTile(const TSPoint& position, const tsQuad3D& quad);

protected:
    TSTiledGrid3DAction() = default;

    /** The target's grid as a tiled grid; null when it has none. */
    TSTiledGrid3D* targetGrid();
};

/**
 * Tiles fade out by their distance from a moving edge: every update
 * computes each tile's distance (testFunc); 0 switches the tile off, a
 * distance below 1 transforms it, 1 or more shows it whole.
 */
class TSFadeOutTRTiles : public TSTiledGrid3DAction {
public:
    /** The distance of the tile at `position` (column, row) at time `time`. */
    virtual float testFunc(const TSSize& position, float time) = 0;
    /** Shapes a tile for a distance in (0, 1). */
    virtual void transformTile(const TSPoint& position, float distance) = 0;

    void update(float time) override;

    /** The tile's corners become its originals. */
    void turnOnTile(const TSPoint& position);
    /** Every corner of the tile goes to (0, 0, 0): nothing of it is drawn. */
    void turnOffTile(const TSPoint& position);

protected:
    TSFadeOutTRTiles() = default;
};

/**
 * Squeezes the tiles row by row from the bottom up: at time t a tile in row
 * j keeps (j / (rows x t))^6 of its height, about its horizontal centre
 * line; row 0 is off as soon as t > 0. At t = 0 every tile is whole.
 */
class TSFadeOutUpTiles : public TSFadeOutTRTiles {
public:
    static TSFadeOutUpTiles* create(float duration, const TSSize& gridSize);

    TSObject* copyWithZone(CopyZone* zone) override;
    float testFunc(const TSSize& position, float time) override;
    void transformTile(const TSPoint& position, float distance) override;
};

} // namespace tessera

#endif
