#ifndef TESSERA_TEXTURES_TSTEXTUREATLAS_H
#define TESSERA_TEXTURES_TSTEXTUREATLAS_H

#include "core/TSObject.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

class TSTexture2D;

/** Quads one draw call reaches with 16-bit indices. */
constexpr unsigned int kTextureAtlasQuadsPerDraw = 16384;
/** Most quad slots an atlas takes (6 MiB of quads). */
constexpr unsigned int kTextureAtlasMaxCapacity = 4 * kTextureAtlasQuadsPerDraw;

/**
 * Many textured quads sharing one texture, drawn with a single indexed draw
 * call. The quads live in memory and are mirrored in a GL array buffer
 * (uploaded at the next draw after an edit), with a static index buffer of
 * six indices per slot, both recorded in one vertex array object. 16-bit
 * indices reach kTextureAtlasQuadsPerDraw quads: an atlas holding more
 * draws each such run with a call of its own. GL thread only.
 */
class TSTextureAtlas : public TSObject {
public:
    TSTextureAtlas();
    ~TSTextureAtlas() override;

    /** A new autoreleased atlas, or null when init fails. */
    static TSTextureAtlas* createWithTexture(TSTexture2D* texture, unsigned int capacity,
                                             unsigned int capacityLimit = kTextureAtlasMaxCapacity);
    /**
     * False when the memory cannot be allocated or the capacity is above
     * `capacityLimit`. An owner that charged the quads of a larger atlas to
     * a budget of its own (a tile layer, to its map's) gives a higher limit;
     * the atlas never grows past kTextureAtlasMaxCapacity (resizeCapacity).
     */
    bool initWithTexture(TSTexture2D* texture, unsigned int capacity,
                         unsigned int capacityLimit = kTextureAtlasMaxCapacity);

    virtual unsigned int getTotalQuads() { return m_totalQuads; }
    virtual unsigned int getCapacity() { return m_capacity; }
    virtual TSTexture2D* getTexture() { return m_texture; }
    /** Retains the new texture, then releases the old one. */
    virtual void setTexture(TSTexture2D* texture);
    /** The quad array; marks the atlas dirty (the caller is presumed to edit it). */
    virtual tsTexturedQuad* getQuads();
    /** Replaces the array pointer (not marked dirty). */
    virtual void setQuads(tsTexturedQuad* quads) { m_quads = quads; }

    /** Copies `quad` into slot `index` (< capacity); total grows to cover it. */
    void updateQuad(const tsTexturedQuad* quad, unsigned int index);
    /** Inserts at `index` (<= total < capacity), moving later quads up. */
    void insertQuad(const tsTexturedQuad* quad, unsigned int index);
    /** Removes quad `index` (< total), moving later quads down. */
    void removeQuadAtIndex(unsigned int index);
    /** Removes `amount` quads from `index` (index + amount <= total). */
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    /** Total becomes 0; nothing is drawn until quads are added again. */
    void removeAllQuads();
    /** Total grows by `amount`; the caller fills the quads. */
    void increaseTotalQuadsWith(unsigned int amount);
    /** Relocates `amount` quads from `oldIndex` to `newIndex`, others keeping their order. */
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    /** Moves the quads index..total-1 so that they start at `newIndex`; total unchanged. */
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    /** Zeroes `amount` quads from `index`. */
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);
    /**
     * Grows or shrinks the slots (total clipped to the new capacity, new
     * slots zeroed). False, with the atlas unchanged, when the memory cannot
     * be had or the capacity is above kTextureAtlasMaxCapacity.
     */
    bool resizeCapacity(unsigned int newCapacity);

    /** Draws the quads in use. */
    void drawQuads();
    /**
     * Draws `n` quads from slot `start` with one call, uploading first what
     * the draw reads when it changed. The caller has made its program
     * current and set the built-in uniforms and the blend function.
     */
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    /** Rewrites the index pattern of every slot. */
    void setupIndices();
    /** Uploads every slot's quad and the indices again. */
    void mapBuffers();

private:
    TSTextureAtlas(const TSTextureAtlas&) = delete;
    TSTextureAtlas& operator=(const TSTextureAtlas&) = delete;

    void setupBuffers();
    /** Binds the buffers and the attribute layout (VAO or, without one, directly) reading from `firstQuad`. */
    void bindGeometry(unsigned int firstQuad);
    void uploadQuads(unsigned int count);

    unsigned short* m_indices;
    unsigned int m_vaoName;
    unsigned int m_vertexBuffers[2];
    bool m_dirty;
    unsigned int m_totalQuads;
    unsigned int m_capacity;
    TSTexture2D* m_texture;
    tsTexturedQuad* m_quads;
    /** Quads from slot 0 that the array buffer holds up to date. */
    unsigned int m_uploadedQuads;
    /** The vertex array object's pointers read from a later run than the first. */
    bool m_pointersMoved;
};

} // namespace tessera

#endif
