#include "textures/TSTextureAtlas.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/TSDirector.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"

namespace tessera {

namespace {

// Extension entry points (vertex array objects and buffer mapping), looked
// up once through EGL while a context is current.
struct GLExtensions {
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
        s_looked = true;
        s_ext.genVertexArrays = 
            reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
        s_ext.deleteVertexArrays =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
        s_ext.mapBuffer = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
        s_ext.unmapBuffer = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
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
constexpr GLsizei kIndexBytesPerQuad = 6 * sizeof(unsigned short);
constexpr GLsizei kVertexStride = sizeof(tsTexturedVertex3D);

void setAttributePointers()
{
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(tsTexturedVertex3D, vertices)));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(tsTexturedVertex3D, colors)));
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(tsTexturedVertex3D, texCoords)));
}

} // namespace

TSTextureAtlas::TSTextureAtlas()
    : m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0}, m_bDirty(false), m_uTotalQuads(0),
      m_uCapacity(0), m_pTexture(nullptr), m_pQuads(nullptr), m_uUploadedQuads(0)
{
}

TSTextureAtlas::~TSTextureAtlas()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname) {
        tsGLBindVAO(0);
        if (extensions().deleteVertexArrays) {
            extensions().deleteVertexArrays(1, &m_uVAOname);
        }
    }
    TS_SAFE_RELEASE(m_pTexture);
}

TSTextureAtlas* TSTextureAtlas::createWithTexture(TSTexture2D* texture, unsigned int capacity)
{
    TSTextureAtlas* atlas = new TSTextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

bool TSTextureAtlas::initWithTexture(TSTexture2D* texture, unsigned int capacity)
{
    if (capacity > kTextureAtlasMaxCapacity) {
        return false;
    }
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    m_pTexture = texture;
    TS_SAFE_RETAIN(m_pTexture);

    m_pQuads = static_cast<tsTexturedQuad*>(std::malloc(static_cast<size_t>(capacity) * kQuadBytes));
    m_pIndices = static_cast<unsigned short*>(std::malloc(static_cast<size_t>(capacity) * kIndexBytesPerQuad));
    if (capacity != 0 && (!m_pQuads || !m_pIndices)) {
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        TS_SAFE_RELEASE_NULL(m_pTexture);
        m_uCapacity = 0;
        return false;
    }
    if (capacity != 0) {
        std::memset(m_pQuads, 0, static_cast<size_t>(capacity) * kQuadBytes);
        std::memset(m_pIndices, 0, static_cast<size_t>(capacity) * kIndexBytesPerQuad);
    }
    setupIndices();
    setupBuffers();
    m_bDirty = true;
    return true;
}

void TSTextureAtlas::setTexture(TSTexture2D* texture)
{
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

tsTexturedQuad* TSTextureAtlas::getQuads()
{
    m_bDirty = true;
    return m_pQuads;
}

void TSTextureAtlas::setupIndices()
{
    for (unsigned int i = 0; i < m_uCapacity; ++i) {
        unsigned short* entry = m_pIndices + i * 6;
        const unsigned short base = static_cast<unsigned short>(i * 4);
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
    glGenBuffers(2, m_pBuffersVBO);
    if (ext.genVertexArrays) {
        ext.genVertexArrays(1, &m_uVAOname);
        tsGLBindVAO(m_uVAOname);
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity) * kQuadBytes, m_pQuads,
                 GL_DYNAMIC_DRAW);
    m_uUploadedQuads = m_uCapacity;
    if (m_uVAOname) {
        glEnableVertexAttribArray(kVertexAttribPosition);
        glEnableVertexAttribArray(kVertexAttribColor);
        glEnableVertexAttribArray(kVertexAttribTexCoords);
        setAttributePointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity) * kIndexBytesPerQuad,
                 m_pIndices, GL_STATIC_DRAW);
    if (m_uVAOname) {
        tsGLBindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TSTextureAtlas::mapBuffers()
{
    tsGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity) * kQuadBytes, m_pQuads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity) * kIndexBytesPerQuad,
                 m_pIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TSTextureAtlas::updateQuad(const tsTexturedQuad* quad, unsigned int index)
{
    if (index >= m_uCapacity) {
        return;
    }
    m_uTotalQuads = index + 1 > m_uTotalQuads ? index + 1 : m_uTotalQuads;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void TSTextureAtlas::insertQuad(const tsTexturedQuad* quad, unsigned int index)
{
    if (index > m_uTotalQuads || m_uTotalQuads >= m_uCapacity) {
        return;
    }
    const unsigned int oldTotal = m_uTotalQuads;
    ++m_uTotalQuads;
    if (index != oldTotal) {
        std::memmove(m_pQuads + index + 1, m_pQuads + index,
                     static_cast<size_t>(oldTotal - index) * kQuadBytes);
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void TSTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    if (index >= m_uTotalQuads) {
        return;
    }
    const unsigned int after = m_uTotalQuads - index - 1;
    if (after != 0) {
        std::memmove(m_pQuads + index, m_pQuads + index + 1, static_cast<size_t>(after) * kQuadBytes);
    }
    --m_uTotalQuads;
    m_bDirty = true;
}

void TSTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount)
{
    if (index > m_uTotalQuads || amount > m_uTotalQuads - index) {
        return;
    }
    const unsigned int oldTotal = m_uTotalQuads;
    m_uTotalQuads -= amount;
    if (index + amount != oldTotal) {
        std::memmove(m_pQuads + index, m_pQuads + index + amount,
                     static_cast<size_t>(oldTotal - index - amount) * kQuadBytes);
    }
    m_bDirty = true;
}

void TSTextureAtlas::removeAllQuads()
{
    m_uTotalQuads = 0;
}

void TSTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    // More quads in use than slots would send the edits past the arrays.
    if (amount > m_uCapacity - m_uTotalQuads) {
        return;
    }
    m_uTotalQuads += amount;
}

void TSTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    if (oldIndex == newIndex || amount == 0) {
        return;
    }
    if (oldIndex >= m_uTotalQuads || newIndex > m_uTotalQuads || amount > m_uTotalQuads - newIndex ||
        amount > m_uTotalQuads - oldIndex) {
        return;
    }
    const size_t blockBytes = static_cast<size_t>(amount) * kQuadBytes;
    tsTexturedQuad* block = static_cast<tsTexturedQuad*>(std::malloc(blockBytes));
    if (!block) {
        return;
    }
    std::memcpy(block, m_pQuads + oldIndex, blockBytes);
    if (newIndex < oldIndex) {
        std::memmove(m_pQuads + newIndex + amount, m_pQuads + newIndex,
                     static_cast<size_t>(oldIndex - newIndex) * kQuadBytes);
    } else {
        std::memmove(m_pQuads + oldIndex, m_pQuads + oldIndex + amount,
                     static_cast<size_t>(newIndex - oldIndex) * kQuadBytes);
    }
    std::memcpy(m_pQuads + newIndex, block, blockBytes);
    std::free(block);
    m_bDirty = true;
}

void TSTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    if (index > m_uTotalQuads || newIndex > m_uCapacity || m_uTotalQuads - index > m_uCapacity - newIndex) {
        return;
    }
    std::memmove(m_pQuads + newIndex, m_pQuads + index,
                 static_cast<size_t>(m_uTotalQuads - index) * kQuadBytes);
}

void TSTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    if (index > m_uCapacity || amount > m_uCapacity - index) {
        return;
    }
    std::memset(m_pQuads + index, 0, static_cast<size_t>(amount) * kQuadBytes);
}

bool TSTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_uCapacity) {
        return true;
    }
    const unsigned int oldCapacity = m_uCapacity;
    tsTexturedQuad* quads = nullptr;
    unsigned short* indices = nullptr;
    bool ok = newCapacity <= kTextureAtlasMaxCapacity;
    if (ok) {
        const size_t quadBytes = static_cast<size_t>(newCapacity) * kQuadBytes;
        const size_t indexBytes = static_cast<size_t>(newCapacity) * kIndexBytesPerQuad;
        // A block that realloc moved replaces the old pointer at once, so
        // that each block is freed exactly once on any path below.
        if (!m_pQuads) {
            quads = static_cast<tsTexturedQuad*>(std::calloc(newCapacity ? newCapacity : 1, kQuadBytes));
        } else {
            quads = static_cast<tsTexturedQuad*>(std::realloc(m_pQuads, quadBytes ? quadBytes : 1));
            if (quads) {
                m_pQuads = nullptr;
                if (newCapacity > oldCapacity) {
                    std::memset(quads + oldCapacity, 0,
                                static_cast<size_t>(newCapacity - oldCapacity) * kQuadBytes);
                }
            }
        }
        if (!m_pIndices) {
            indices = static_cast<unsigned short*>(std::calloc(newCapacity ? newCapacity : 1, kIndexBytesPerQuad));
        } else {
            indices = static_cast<unsigned short*>(std::realloc(m_pIndices, indexBytes ? indexBytes : 1));
            if (indices) {
                m_pIndices = nullptr;
            }
        }
        ok = quads && indices;
    }
    if (!ok) {
        std::free(quads);
        std::free(indices);
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        m_uCapacity = 0;
        m_uTotalQuads = 0;
        m_uUploadedQuads = 0;
        return false;
    }
    m_pQuads = quads;
    m_pIndices = indices;
    m_uCapacity = newCapacity;
    if (m_uTotalQuads > newCapacity) {
        m_uTotalQuads = newCapacity;
    }
    setupIndices();
    mapBuffers();
    m_bDirty = true;
    return true;
}

void TSTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void TSTextureAtlas::uploadQuads(unsigned int count)
{
    const GLExtensions& ext = extensions();
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * kQuadBytes;
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Orphan the old storage, which the previous frame may still read.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    void* mapped = ext.mapBuffer ? ext.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
    if (mapped) {
        std::memcpy(mapped, m_pQuads, static_cast<size_t>(bytes));
        ext.unmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_pQuads);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploadedQuads = count;
}

void TSTextureAtlas::bindGeometry()
{
    if (m_uVAOname) {
        tsGLBindVAO(m_uVAOname);
        return;
    }
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    setAttributePointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
}

void TSTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    if (n == 0 || start >= m_uCapacity) {
        return;
    }
    if (n > m_uCapacity - start) {
        n = m_uCapacity - start;
    }
    tsGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);

    // Upload every quad the draw reads (slots 0 .. start + n - 1) when the
    // memory copy changed or the buffer does not reach that far yet.
    const unsigned int needed = start + n;
    if (m_bDirty || needed > m_uUploadedQuads) {
        uploadQuads(needed);
        m_bDirty = false;
    }

    bindGeometry();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(start) * kIndexBytesPerQuad));
    if (!m_uVAOname) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ++tsDrawCallCounter;
}

} // namespace tessera
