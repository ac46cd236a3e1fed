/*
 * Turns polygons into a flat list of triangles in memory and draws that list with a single GL
 * call. drawPolygon reserves room through ensureCapacity, writes the fill and then the edge band
 * behind the vertices already there, and marks the buffer dirty. The next render uploads the used
 * part only if it is dirty, so an unchanged node is redrawn from the buffer object. init must have
 * succeeded before drawing, and a GL context must be current for init, drawing and destruction.
 */
#include "draw/TSDrawNode.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdlib>

#include "director/TSDirector.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

namespace {

constexpr unsigned int kInitialCapacity = 512;
/** Most points of one polygon: its 9n - 6 vertices stay well within the buffer's reach. */
constexpr unsigned int kMaxPolygonPoints = 1u << 20;

// The negated test sends NaN to 0 along with negative values, and clamping before the cast keeps
// the value within a byte. Fractions are cut off, not rounded: 0.5 gives 127.5 and is stored as
// 127.
unsigned char colorByte(float channel)
{
    const float value = channel * 255.0f;
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<unsigned char>(value);
}

tsColorRGBA8 colorBytes(const tsColorRGBAF& color)
{
    return tsColorRGBA8{colorByte(color.r), colorByte(color.g), colorByte(color.b), colorByte(color.a)};
}

TSPoint perp(const TSPoint& p)
{
    return TSPoint(-p.y, p.x);
}

float dot(const TSPoint& a, const TSPoint& b)
{
    return a.x * b.x + a.y * b.y;
}

tsTexturedVertex2D vertex(const TSPoint& position, const tsColorRGBA8& color, const TSPoint& texCoord)
{
    return tsTexturedVertex2D{position.x, position.y, color, texCoord.x, texCoord.y};
}

} // namespace

TSDrawNode* TSDrawNode::create()
{
    auto* node = new TSDrawNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

TSDrawNode::TSDrawNode()
    : m_vbo(0), m_bufferCapacity(0), m_bufferCount(0),
      m_buffer(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_dirty(false)
{
}

TSDrawNode::~TSDrawNode()
{
    std::free(m_buffer);
    m_buffer = nullptr;
    if (m_vbo) {
        glDeleteBuffers(1, &m_vbo);
        m_vbo = 0;
    }
}

bool TSDrawNode::init()
{
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionLengthTexureColor));
    if (!ensureCapacity(kInitialCapacity)) {
        return false;
    }
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(tsTexturedVertex2D) * m_bufferCapacity), m_buffer,
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_dirty = true;
    return true;
}

bool TSDrawNode::ensureCapacity(unsigned int count)
{
    // The count in use stays at or below the capacity, so this unsigned difference cannot wrap.
    // With 512 slots and 500 in use, a request for 30 finds 12 free and grows the buffer to 1024;
    // a request for 600 grows it to 1112.
    if (count <= m_bufferCapacity - m_bufferCount) {
        return true;
    }
    // At least doubling, and at least what is asked.
    const size_t grown =
        static_cast<size_t>(m_bufferCapacity) + (m_bufferCapacity > count ? m_bufferCapacity : count);
    // Keeps the size in bytes within 32 bits, so neither the multiplication below nor the cast of
    // the new capacity can overflow.
    if (grown > 0xFFFFFFFFu / sizeof(tsTexturedVertex2D)) {
        return false;
    }
    auto* buffer = static_cast<tsTexturedVertex2D*>(std::realloc(m_buffer, grown * sizeof(tsTexturedVertex2D)));
    if (!buffer) {
        return false;
    }
    // A failed realloc leaves the old block valid, so the member changes only after success and
    // the earlier vertices survive.
    m_buffer = buffer;
    m_bufferCapacity = static_cast<unsigned int>(grown);
    return true;
}

void TSDrawNode::draw()
{
    tsGLEnable(m_glServerState);
    if (m_shaderProgram) {
        m_shaderProgram->use();
        m_shaderProgram->setUniformsForBuiltins();
    }
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    render();
}

void TSDrawNode::render()
{
    if (m_bufferCount == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    if (m_dirty) {
        // Only the vertices in use are sent, and the buffer object is resized to them on each
        // upload.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(tsTexturedVertex2D) * m_bufferCount),
                     m_buffer, GL_STREAM_DRAW);
        m_dirty = false;
    }
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);
    constexpr GLsizei stride = sizeof(tsTexturedVertex2D);
    // With a buffer object bound, the pointer arguments are byte offsets into it, not addresses.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(tsTexturedVertex2D, x)));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(tsTexturedVertex2D, color)));
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(tsTexturedVertex2D, u)));
    tsGLDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_bufferCount));
    // Left bound, the buffer would make later code that passes client memory pointers have them
    // read as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++tsDrawCallCounter;
}

void TSDrawNode::drawPolygon(const TSPoint* points, unsigned int count, const tsColorRGBAF& fillColor,
                             float borderWidth, const tsColorRGBAF& borderColor)
{
    if (!points || count < 3 || count > kMaxPolygonPoints) {
        return;
    }
    struct Extrusion {
        TSPoint offset;
        TSPoint normal;
    };
    auto* extrusions = static_cast<Extrusion*>(std::calloc(count, sizeof(Extrusion)));
    // The fill takes n - 2 triangles and the band two per side: 3(n - 2) + 6n = 9n - 6 vertices. A
    // square needs 6 + 24 = 30.
    const unsigned int added = 9 * count - 6;
    if (!extrusions || !ensureCapacity(added)) {
        std::free(extrusions);
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const TSPoint& a = points[(i + count - 1) % count];
        const TSPoint& b = points[i];
        const TSPoint& c = points[(i + 1) % count];
        const TSPoint na = tsPointNormalize(perp(b - a));
        const TSPoint nb = tsPointNormalize(perp(c - b));
        // Scaling the sum of the two unit normals this way moves both adjoining sides by exactly
        // one unit when the corner moves by the offset. At a right angle with normals (1, 0) and
        // (0, 1) the dot product is 0, the factor 1 and the offset (1, 1).
        const float factor = static_cast<float>(1.0 / (static_cast<double>(dot(na, nb)) + 1.0));
        extrusions[i] = Extrusion{(na + nb) * factor, nb};
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const tsColorRGBA8 fill = colorBytes(fillColor);
    const tsColorRGBA8 border = colorBytes(borderColor);
    const TSPoint none(0, 0);
    // Taken after ensureCapacity, because growing may move the buffer.
    tsTexturedVertex2D* out = m_buffer + m_bufferCount;

    // The fill: a fan from the first point, drawn a half point wider
    // without an outline (the fringe then blends into the edges).
    const float inset = outline ? 0.0f : 0.5f;
    // Without an outline these corners equal the inner corners of the band below, so fill and
    // fringe meet without a gap. With one, the fill ends at the polygon itself and the band,
    // written later, covers its rim.
    const TSPoint first = points[0] - extrusions[0].offset * inset;
    for (unsigned int i = 0; i + 2 < count; ++i) {
        *out++ = vertex(first, fill, none);
        *out++ = vertex(points[i + 1] - extrusions[i + 1].offset * inset, fill, none);
        *out++ = vertex(points[i + 2] - extrusions[i + 2].offset * inset, fill, none);
    }

    // The edges: a band along every side.
    const float width = outline ? borderWidth : 0.5f;
    const tsColorRGBA8 edgeColor = outline ? border : fill;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        const TSPoint& normal = extrusions[i].normal;
        // An outline runs from -normal to normal, so the interpolated length is 0 along its middle
        // and 1 at both rims. The fringe runs from 0 on one rim to 1 on the other.
        const TSPoint innerTex = outline ? -normal : none;
        const TSPoint innerI = points[i] - extrusions[i].offset * width;
        const TSPoint innerJ = points[j] - extrusions[j].offset * width;
        const TSPoint outerI = points[i] + extrusions[i].offset * width;
        const TSPoint outerJ = points[j] + extrusions[j].offset * width;
        *out++ = vertex(innerI, edgeColor, innerTex);
        *out++ = vertex(innerJ, edgeColor, innerTex);
        *out++ = vertex(outerJ, edgeColor, normal);
        *out++ = vertex(innerI, edgeColor, innerTex);
        *out++ = vertex(outerI, edgeColor, normal);
        *out++ = vertex(outerJ, edgeColor, normal);
    }
    m_bufferCount += added;
    m_dirty = true;
    std::free(extrusions);
}

void TSDrawNode::clear()
{
    m_bufferCount = 0;
    // render returns early while the count is 0, so the flag waits for the next polygon.
    m_dirty = true;
}

} // namespace tessera
