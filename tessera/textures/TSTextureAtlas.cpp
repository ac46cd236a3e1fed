/*
 * Keeps an array of textured quads in memory and draws ranges of it with as few indexed GL calls
 * as 16-bit indices allow. Edits change the memory copy; a draw uploads it from slot 0 when
 * m_dirty is set or the vertex buffer is too short, then binds the geometry and draws run by run.
 * The index buffer depends on the capacity alone and is rebuilt only on a resize. The methods here
 * keep m_totalQuads at or below m_capacity, and their range checks rely on that. A vertex array
 * object is used where the driver offers one.
 */
#include "textures/TSTextureAtlas.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "director/TSDirector.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"

namespace tessera {

namespace {

// Extension entry points (vertex array objects and buffer mapping), looked
// up once through EGL while a context is current.
struct GLExtensions {
    // Each pair is either complete or null after the lookup, so testing one member of a pair is
    // enough to use both.
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
};

const GLExtensions& extensions()
{
    static GLExtensions s_ext;
    static bool s_looked = false;
    if (!s_looked) {
        // The flag is set whatever the lookup finds, so it runs once; the first call therefore
        // needs a current context, or missing functions stay missing for good.
        s_looked = true;
        s_ext.genVertexArrays =
            reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
        s_ext.deleteVertexArrays =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
        s_ext.mapBuffer = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
        s_ext.unmapBuffer = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
        // Half a pair is useless: arrays that could be made but not deleted would leak, and a
        // buffer that stays mapped cannot be drawn from.
        if (!s_ext.genVertexArrays || !s_ext.deleteVertexArrays) {
            s_ext.genVertexArrays = nullptr;
            s_ext.deleteVertexArrays = nullptr;
        }
        if (!s_ext.mapBuffer || !s_ext.unmapBuffer) {
            s_ext.mapBuffer = nullptr;
            s_ext.unmapBuffer = nullptr;
        }
    }
    return s_ext;
}

constexpr GLsizei kQuadBytes = sizeof(tsTexturedQuad);
// Two triangles of three 16-bit indices, 12 bytes per quad.
constexpr GLsizei kIndexBytesPerQuad = 6 * sizeof(unsigned short);
// Attributes are read as one continuous row of vertices, so a quad has to be exactly four of these
// without padding, in line with the four vertices per quad that setupIndices assumes.
constexpr GLsizei kVertexStride = sizeof(tsTexturedVertex3D);

/** Attribute pointers into the bound array buffer, reading quads from slot `firstQuad` on. */
void setAttributePointers(unsigned int firstQuad = 0)
{
    // With a buffer bound, GL takes these pointers as byte offsets into it. Vertex 0 of the
    // indices then falls on the first corner of slot `firstQuad`.
    const uintptr_t base = static_cast<uintptr_t>(firstQuad) * kQuadBytes;
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(base + offsetof(tsTexturedVertex3D, vertices)));
    // Colour bytes are normalised, so the shader sees 0..255 as 0..1.
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(base + offsetof(tsTexturedVertex3D, colors)));
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(base + offsetof(tsTexturedVertex3D, texCoords)));
}

} // namespace

TSTextureAtlas::TSTextureAtlas()
    : m_indices(nullptr), m_vaoName(0), m_vertexBuffers{0, 0}, m_dirty(false), m_totalQuads(0), m_capacity(0),
      m_texture(nullptr), m_quads(nullptr), m_uploadedQuads(0), m_pointersMoved(false)
{
}

TSTextureAtlas::~TSTextureAtlas()
{
    // Freeing null is harmless, so an atlas whose initialisation failed can be destroyed as well.
    std::free(m_quads);
    std::free(m_indices);
    if (m_vertexBuffers[0] || m_vertexBuffers[1]) {
        glDeleteBuffers(2, m_vertexBuffers);
    }
    if (m_vaoName) {
        // The array is unbound first so that it is not current when it is deleted.
        tsGLBindVAO(0);
        if (extensions().deleteVertexArrays) {
            extensions().deleteVertexArrays(1, &m_vaoName);
        }
    }
    TS_SAFE_RELEASE(m_texture);
}

TSTextureAtlas* TSTextureAtlas::createWithTexture(TSTexture2D* texture, unsigned int capacity,
                                                  unsigned int capacityLimit)
{
    TSTextureAtlas* atlas = new TSTextureAtlas();
    if (atlas->initWithTexture(texture, capacity, capacityLimit)) {
        // The caller gets an autoreleased atlas and must retain it to keep it. A failed one was
        // never handed out and is deleted directly.
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

bool TSTextureAtlas::initWithTexture(TSTexture2D* texture, unsigned int capacity, unsigned int capacityLimit)
{
    // Refused before anything is allocated or retained, so there is nothing to undo.
    if (capacity > capacityLimit) {
        return false;
    }
    m_capacity = capacity;
    m_totalQuads = 0;
    m_texture = texture;
    TS_SAFE_RETAIN(m_texture);

    m_quads = static_cast<tsTexturedQuad*>(std::malloc(static_cast<size_t>(capacity) * kQuadBytes));
    m_indices = static_cast<unsigned short*>(std::malloc(static_cast<size_t>(capacity) * kIndexBytesPerQuad));
    // With a capacity of 0 malloc may rightly return null, so that case is not a failure;
    // resizeCapacity can add slots later.
    if (capacity != 0 && (!m_quads || !m_indices)) {
        std::free(m_quads);
        std::free(m_indices);
        m_quads = nullptr;
        m_indices = nullptr;
        // Undoing everything and clearing the pointers keeps the destructor from freeing or
        // releasing a second time.
        TS_SAFE_RELEASE_NULL(m_texture);
        m_capacity = 0;
        return false;
    }
    if (capacity != 0) {
        // In a zeroed quad all four corners coincide, so a slot drawn before it is filled covers
        // no area.
        std::memset(m_quads, 0, static_cast<size_t>(capacity) * kQuadBytes);
        std::memset(m_indices, 0, static_cast<size_t>(capacity) * kIndexBytesPerQuad);
    }
    // The indices have to be written before setupBuffers, which uploads them.
    setupIndices();
    setupBuffers();
    m_dirty = true;
    return true;
}

void TSTextureAtlas::setTexture(TSTexture2D* texture)
{
    // Retained before the old one is released, in case both are the same texture.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_texture);
    m_texture = texture;
}

tsTexturedQuad* TSTextureAtlas::getQuads()
{
    // The caller may write through the pointer, so the quads count as changed. The mark is made at
    // the call and cleared by a draw: ask again before writing after a draw, and also after
    // resizeCapacity, which frees the old array.
    m_dirty = true;
    return m_quads;
}

void TSTextureAtlas::setupIndices()
{
    // 16-bit indices reach kTextureAtlasQuadsPerDraw quads: the pattern
    // starts again for every such run, which is drawn from its own base.
    for (unsigned int i = 0; i < m_capacity; ++i) {
        unsigned short* entry = m_indices + i * 6;
        // The modulo keeps the base within 16 bits; the first quad of every run starts at vertex 0
        // again.
        const unsigned short base = static_cast<unsigned short>((i % kTextureAtlasQuadsPerDraw) * 4);
        // The triangles are 0, 1, 2 and 3, 2, 1 from the base, sharing the edge between corners 1
        // and 2. Quad 2 of a run has base 8 and gives 8, 9, 10 and 11, 10, 9.
        entry[0] = base;
        entry[1] = static_cast<unsigned short>(base + 1);
        entry[2] = static_cast<unsigned short>(base + 2);
        entry[3] = static_cast<unsigned short>(base + 3);
        entry[4] = static_cast<unsigned short>(base + 2);
        entry[5] = static_cast<unsigned short>(base + 1);
    }
}

void TSTextureAtlas::setupBuffers()
{
    const GLExtensions& ext = extensions();
    glGenBuffers(2, m_vertexBuffers);
    // Without vertex array support m_vaoName stays 0, and the rest of the class takes that as the
    // sign to set the attributes up at each draw.
    if (ext.genVertexArrays) {
        ext.genVertexArrays(1, &m_vaoName);
        tsGLBindVAO(m_vaoName);
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity) * kQuadBytes, m_quads, GL_DYNAMIC_DRAW);
    m_uploadedQuads = m_capacity;
    if (m_vaoName) {
        glEnableVertexAttribArray(kVertexAttribPosition);
        glEnableVertexAttribArray(kVertexAttribColor);
        glEnableVertexAttribArray(kVertexAttribTexCoords);
        // The pointers remember the array buffer bound at this moment, so the vertex buffer must
        // be bound before this.
        setAttributePointers();
    }
    // Bound while the vertex array is current, so the array keeps this index buffer and
    // bindGeometry need not bind it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_vertexBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity) * kIndexBytesPerQuad, m_indices,
                 GL_STATIC_DRAW);
    if (m_vaoName) {
        // The index buffer binding is part of the vertex array, so the array is unbound first;
        // clearing the binding below while it is current would take its indices away.
        tsGLBindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TSTextureAtlas::mapBuffers()
{
    // Binding the index buffer below would otherwise alter whichever vertex array is current. The
    // buffer names stay the same and only their storage is replaced, so the atlas's own array
    // remains valid.
    tsGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity) * kQuadBytes, m_quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uploadedQuads = m_capacity;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_vertexBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity) * kIndexBytesPerQuad, m_indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TSTextureAtlas::updateQuad(const tsTexturedQuad* quad, unsigned int index)
{
    if (index >= m_capacity) {
        return;
    }
    // Writing past the quads in use raises the count: index 5 with 3 in use makes it 6, and slots
    // 3 and 4 then count with whatever they hold.
    m_totalQuads = index + 1 > m_totalQuads ? index + 1 : m_totalQuads;
    m_quads[index] = *quad;
    m_dirty = true;
}

void TSTextureAtlas::insertQuad(const tsTexturedQuad* quad, unsigned int index)
{
    // An index equal to the count appends. A full atlas ignores the call, so the caller has to
    // grow it first.
    if (index > m_totalQuads || m_totalQuads >= m_capacity) {
        return;
    }
    const unsigned int oldTotal = m_totalQuads;
    ++m_totalQuads;
    if (index != oldTotal) {
        // The ranges overlap, which memmove allows. Inserting at 1 with 4 quads in use shifts
        // slots 1 to 3 to 2 to 4.
        std::memmove(m_quads + index + 1, m_quads + index, static_cast<size_t>(oldTotal - index) * kQuadBytes);
    }
    m_quads[index] = *quad;
    m_dirty = true;
}

void TSTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    if (index >= m_totalQuads) {
        return;
    }
    // Removing index 1 of 5 leaves 3 quads behind it, which move down from slots 2 to 4 so that
    // the drawing order is kept.
    const unsigned int after = m_totalQuads - index - 1;
    if (after != 0) {
        std::memmove(m_quads + index, m_quads + index + 1, static_cast<size_t>(after) * kQuadBytes);
    }
    --m_totalQuads;
    m_dirty = true;
}

void TSTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount)
{
    // Written as a subtraction because index + amount could wrap; the first test makes sure the
    // difference does not.
    if (index > m_totalQuads || amount > m_totalQuads - index) {
        return;
    }
    const unsigned int oldTotal = m_totalQuads;
    m_totalQuads -= amount;
    if (index + amount != oldTotal) {
        // Removing 3 quads at index 2 of 10 moves slots 5 to 9 down to 2 to 6 and leaves 7 in use.
        std::memmove(m_quads + index, m_quads + index + amount,
                     static_cast<size_t>(oldTotal - index - amount) * kQuadBytes);
    }
    m_dirty = true;
}

void TSTextureAtlas::removeAllQuads()
{
    // The slots keep their contents; with a count of 0 drawQuads draws nothing, so no upload is
    // needed.
    m_totalQuads = 0;
}

void TSTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    // More quads in use than slots would send the edits past the arrays.
    if (amount > m_capacity - m_totalQuads) {
        return;
    }
    // Only the count changes; the added slots show what they already hold until they are written.
    m_totalQuads += amount;
}

void TSTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    if (oldIndex == newIndex || amount == 0) {
        return;
    }
    // Source and target must both lie within the quads in use. `newIndex` is where the block
    // starts once the move is done.
    if (oldIndex >= m_totalQuads || newIndex > m_totalQuads || amount > m_totalQuads - newIndex ||
        amount > m_totalQuads - oldIndex) {
        return;
    }
    const size_t blockBytes = static_cast<size_t>(amount) * kQuadBytes;
    tsTexturedQuad* block = static_cast<tsTexturedQuad*>(std::malloc(blockBytes));
    if (!block) {
        return;
    }
    // The block is set aside because the shift below overwrites its slots.
    std::memcpy(block, m_quads + oldIndex, blockBytes);
    if (newIndex < oldIndex) {
        // Moving 2 quads from 5 to 1 shifts slots 1 to 4 up to 3 to 6, and the block then goes
        // into 1 and 2.
        std::memmove(m_quads + newIndex + amount, m_quads + newIndex,
                     static_cast<size_t>(oldIndex - newIndex) * kQuadBytes);
    } else {
        // Moving 2 quads from 1 to 4 shifts slots 3 to 5 down to 1 to 3, and the block then goes
        // into 4 and 5.
        std::memmove(m_quads + oldIndex, m_quads + oldIndex + amount,
                     static_cast<size_t>(newIndex - oldIndex) * kQuadBytes);
    }
    std::memcpy(m_quads + newIndex, block, blockBytes);
    std::free(block);
    m_dirty = true;
}

void TSTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    // The target is limited by the capacity, not by the count, so the tail may land past the quads
    // in use. With 10 in use and 16 slots, moving from 4 to 8 fills slots 8 to 13.
    if (index > m_totalQuads || newIndex > m_capacity || m_totalQuads - index > m_capacity - newIndex) {
        return;
    }
    std::memmove(m_quads + newIndex, m_quads + index, static_cast<size_t>(m_totalQuads - index) * kQuadBytes);
}

void TSTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    // Limited by the capacity, so slots beyond the quads in use can be cleared too.
    if (index > m_capacity || amount > m_capacity - index) {
        return;
    }
    std::memset(m_quads + index, 0, static_cast<size_t>(amount) * kQuadBytes);
}

bool TSTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_capacity) {
        return true;
    }
    if (newCapacity > kTextureAtlasMaxCapacity) {
        return false;
    }
    // New blocks first: when either cannot be had the atlas keeps its
    // slots and quads as they were, and nothing is freed twice.
    const size_t slots = newCapacity ? newCapacity : 1;
    auto* quads = static_cast<tsTexturedQuad*>(std::calloc(slots, kQuadBytes));
    auto* indices = static_cast<unsigned short*>(std::calloc(slots, kIndexBytesPerQuad));
    if (!quads || !indices) {
        std::free(quads);
        std::free(indices);
        return false;
    }
    // Shrinking from 10 slots to 4 keeps the first four quads; when growing, the added slots stay
    // zero from calloc.
    const unsigned int kept = m_capacity < newCapacity ? m_capacity : newCapacity;
    if (kept) {
        std::memcpy(quads, m_quads, static_cast<size_t>(kept) * kQuadBytes);
    }
    std::free(m_quads);
    std::free(m_indices);
    m_quads = quads;
    m_indices = indices;
    m_capacity = newCapacity;
    if (m_totalQuads > newCapacity) {
        m_totalQuads = newCapacity;
    }
    // Comes after the new capacity is stored, which it loops over, and before mapBuffers, which
    // uploads the result.
    setupIndices();
    mapBuffers();
    m_dirty = true;
    return true;
}

void TSTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_totalQuads, 0);
}

void TSTextureAtlas::uploadQuads(unsigned int count)
{
    const GLExtensions& ext = extensions();
    // The buffer is made just large enough for `count` quads, so it may end up shorter than the
    // capacity; m_uploadedQuads tells later draws how far it reaches.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * kQuadBytes;
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[0]);
    // Orphan the old storage, which the previous frame may still read.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    // Mapping is optional and may fail even where it exists; in both cases the quads go up through
    // glBufferSubData.
    void* mapped = ext.mapBuffer ? ext.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
    if (mapped) {
        std::memcpy(mapped, m_quads, static_cast<size_t>(bytes));
        ext.unmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_quads);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uploadedQuads = count;
}

void TSTextureAtlas::bindGeometry(unsigned int firstQuad)
{
    if (m_vaoName) {
        tsGLBindVAO(m_vaoName);
        // The pointers stored in the array already start at slot 0, so the common case needs
        // nothing more.
        if (firstQuad == 0 && !m_pointersMoved) {
            return;
        }
        // Runs past the first are read through pointers moved to their base.
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[0]);
        setAttributePointers(firstQuad);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Remembers that the array now points elsewhere, so the next draw from slot 0 restores it.
        m_pointersMoved = firstQuad != 0;
        return;
    }
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[0]);
    setAttributePointers(firstQuad);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_vertexBuffers[1]);
}

void TSTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    if (n == 0 || start >= m_capacity) {
        return;
    }
    // With 10 slots, a request for 5 quads from slot 7 is cut to 3. The limit is the capacity, so
    // quads past the count can be drawn on request.
    if (n > m_capacity - start) {
        n = m_capacity - start;
    }
    tsGLBindTexture2D(m_texture ? m_texture->getName() : 0);

    // Upload every quad the draw reads (slots 0 .. start + n - 1) when the
    // memory copy changed or the buffer does not reach that far yet.
    const unsigned int needed = start + n;
    if (m_dirty || needed > m_uploadedQuads) {
        uploadQuads(needed);
        m_dirty = false;
    }

    // One call per run of quads that 16-bit indices reach (one call for
    // every atlas of up to kTextureAtlasQuadsPerDraw quads).
    unsigned int first = start;
    while (first < needed) {
        // With runs of 100 quads, drawing 30 from slot 90 takes two calls: 10 quads from base 0 at
        // index byte 1080, then 20 from base 100 at index byte 0.
        const unsigned int base = first - first % kTextureAtlasQuadsPerDraw;
        const unsigned int end =
            base + kTextureAtlasQuadsPerDraw < needed ? base + kTextureAtlasQuadsPerDraw : needed;
        bindGeometry(base);
        tsGLDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>((end - first) * 6), GL_UNSIGNED_SHORT,
            reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(first - base) * kIndexBytesPerQuad));
        ++tsDrawCallCounter;
        first = end;
    }
    if (!m_vaoName) {
        // Without a vertex array these bindings are global, and GL would read later client-memory
        // pointers as offsets into them.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

} // namespace tessera
