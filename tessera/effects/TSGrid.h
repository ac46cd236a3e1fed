#ifndef TESSERA_EFFECTS_TSGRID_H
#define TESSERA_EFFECTS_TSGRID_H

#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "director/TSDirector.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

class TSGLProgram;
class TSGrabber;
class TSNode;
class TSTexture2D;

/** The corners of one grid tile: bottom-left, bottom-right, top-left, top-right. */
struct tsQuad3D {
    tsVertex3F bl;
    tsVertex3F br;
    tsVertex3F tl;
    tsVertex3F tr;
};

/**
 * An off-screen grid effect of a node. While it is active the node and its
 * children are drawn into the grid's texture (between beforeDraw and
 * afterDraw, with one texture pixel per point), and the grid then draws that
 * texture as a mesh of tiles whose corners grid actions move. The texture
 * covers the window; the grid size counts tiles across and up.
 */
class TSGridBase : public TSObject {
public:
    ~TSGridBase() override;

    /**
     * A window-sized texture (power-of-two sides) made for the grid; false
     * when its memory cannot be had.
     */
    bool initWithSize(const TSSize& gridSize);
    /** Draws through `texture`, whose rows run top-down when `flipped`. */
    bool initWithSize(const TSSize& gridSize, TSTexture2D* texture, bool flipped);

    /** While true the grid replaces the node's normal drawing. */
    bool isActive() const { return m_active; }
    /** Turning the grid off applies the director's projection again. */
    void setActive(bool active);
    int getReuseGrid() const { return m_reuseGrid; }
    void setReuseGrid(int reuseGrid) { m_reuseGrid = reuseGrid; }
    const TSSize& getGridSize() const { return m_gridSize; }
    void setGridSize(const TSSize& gridSize) { m_gridSize = gridSize; }
    TSTexture2D* getTexture() const { return m_texture; }
    /** The size of one tile in points. */
    const TSPoint& getStep() const { return m_step; }
    void setStep(const TSPoint& step) { m_step = step; }
    bool isTextureFlipped() const { return m_textureFlipped; }
    void setTextureFlipped(bool flipped) { m_textureFlipped = flipped; }

    /** Window pixels as the projection, identity model-view: points land 1:1 on texture pixels. */
    void set2DProjection();
    /** Redirects drawing into the texture. */
    void beforeDraw();
    /** Ends the capture and draws the texture as tiles for `target`. */
    void afterDraw(TSNode* target);

    /** Draws the tiles with the bound texture. */
    virtual void blit() {}
    /** Takes the current tiles as the originals while reuses are left. */
    virtual void reuse() {}
    /** Lays the tiles out in rows and columns, undeformed. */
    virtual void calculateVertexPoints() {}

protected:
    TSGridBase();

    bool m_active;
    int m_reuseGrid;
    TSSize m_gridSize;
    TSTexture2D* m_texture;
    TSPoint m_step;
    TSGrabber* m_grabber;
    bool m_textureFlipped;
    TSGLProgram* m_shaderProgram;
    DirectorProjection m_directorProjection;

private:
    TSGridBase(const TSGridBase&) = delete;
    TSGridBase& operator=(const TSGridBase&) = delete;
};

/**
 * A grid of independent tiles: each tile is a quad of its own, drawn from
 * its current corners, with its undeformed corners kept as the originals.
 * Tile (x, y) is entry x * height + y (column by column). At most
 * kTiledGridMaxTiles tiles, which 16-bit indices reach.
 */
class TSTiledGrid3D : public TSGridBase {
public:
    /** Null when the size has no tile or too many, or the memory cannot be had. */
    static TSTiledGrid3D* create(const TSSize& gridSize);

    ~TSTiledGrid3D() override;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    /** The current corners of a tile. */
    tsQuad3D tile(const TSPoint& position) const;
    /** The undeformed corners of a tile. */
    tsQuad3D originalTile(const TSPoint& position) const;
    /** Replaces the current corners of a tile; a position outside the grid does nothing. */
    void setTile(const TSPoint& position, const tsQuad3D& quad);

protected:
    TSTiledGrid3D();

private:
    /** The entry of a tile, or -1 outside the grid. */
    long tileIndex(const TSPoint& position) const;
    void freeArrays();

    tsVertex2F* m_texCoordinates;
    tsQuad3D* m_vertices;
    tsQuad3D* m_originalVertices;
    unsigned short* m_indices;
    unsigned int m_tileCount;
};

/** Tiles one grid draws with 16-bit indices. */
constexpr unsigned int kTiledGridMaxTiles = 16384;

} // namespace tessera

#endif
