#ifndef TESSERA_DRAW_TSDRAWNODE_H
#define TESSERA_DRAW_TSDRAWNODE_H

#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {

/**
 * One vertex of the draw node's triangles (20 bytes). The texture
 * coordinates carry an edge normal: the draw node's program draws a
 * fragment only where their interpolated length is at most 1.
 */
struct tsTexturedVertex2D {
    float x;
    float y;
    tsColorRGBA8 color;
    float u;
    float v;
};

/**
 * A node that keeps coloured triangles (filled polygons with their edges)
 * in a growing buffer, uploads it to a GL buffer object when it changed and
 * draws every triangle with one call. Triangles accumulate until clear.
 */
class TSDrawNode : public TSNode {
public:
    /** A new autoreleased node; null when init fails. */
    static TSDrawNode* create();

    TSDrawNode();
    ~TSDrawNode() override;

    bool init() override;
    void draw() override;

    /**
     * Appends a filled convex polygon: its fill and, with a border of
     * positive width and alpha, an outline of that width in the border
     * colour; without one, a half-point fringe in the fill colour. Fewer than
     * three points add nothing.
     */
    void drawPolygon(const TSPoint* points, unsigned int count, const tsColorRGBAF& fillColor, float borderWidth,
                     const tsColorRGBAF& borderColor);
    /** Empties the buffer, keeping its capacity. */
    void clear();

    _tsBlendFunc getBlendFunc() const { return m_blendFunc; }
    void setBlendFunc(const _tsBlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    /** Vertices in use, three per triangle. */
    unsigned int getVertexCount() const { return m_bufferCount; }
    const tsTexturedVertex2D* getVertices() const { return m_buffer; }

protected:
    /** Room for `count` more vertices; false when the memory cannot be had. */
    bool ensureCapacity(unsigned int count);
    void render();

    unsigned int m_vbo;
    unsigned int m_bufferCapacity;
    unsigned int m_bufferCount;
    tsTexturedVertex2D* m_buffer;
    _tsBlendFunc m_blendFunc;
    bool m_dirty;

private:
    TSDrawNode(const TSDrawNode&) = delete;
    TSDrawNode& operator=(const TSDrawNode&) = delete;
};

} // namespace tessera

#endif
