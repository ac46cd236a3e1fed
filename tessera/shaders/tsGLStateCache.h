#ifndef TESSERA_SHADERS_TSGLSTATECACHE_H
#define TESSERA_SHADERS_TSGLSTATECACHE_H

#include <GLES2/gl2.h>

namespace tessera {

/** Fixed attribute indices, bound before programs are linked. */
enum VertexAttrib {
    kVertexAttribPosition = 0,
    kVertexAttribColor = 1,
    kVertexAttribTexCoords = 2,
};

/** Bit flags of tsGLEnableVertexAttribs. */
enum VertexAttribFlag {
    kVertexAttribFlagNone = 0,
    kVertexAttribFlagPosition = 1 << 0,
    kVertexAttribFlagColor = 1 << 1,
    kVertexAttribFlagTexCoords = 1 << 2,
    kVertexAttribFlagPosColorTex = kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoords,
};

/*
 * The GL state cache. Every change of the current program, the blend
 * function, the bound 2D texture, the bound vertex array object or the
 * engine's vertex attribute arrays goes through these functions, which skip
 * the GL call when the requested value is already set. Code that changes
 * that state directly (or loses the context) calls tsGLInvalidateStateCache.
 * GL thread only.
 */

/** Forgets every remembered value and releases the matrix stacks; no GL call. */
void tsGLInvalidateStateCache();

/** glUseProgram when `program` is not the current one. */
void tsGLUseProgram(GLuint program);
/** Deletes the program, forgetting it when it is the current one. */
void tsGLDeleteProgram(GLuint program);

/** Applies the blend pair when it differs from the remembered one. */
void tsGLBlendFunc(GLenum sfactor, GLenum dfactor);
/** (GL_ONE, GL_ZERO) disables blending; any other pair enables it and sets the function. */
void tsGLApplyBlending(GLenum sfactor, GLenum dfactor);

/** Binds `textureId` on texture unit 0. */
void tsGLBindTexture2D(GLuint textureId);
/** Binds `textureId` on `textureUnit` (below 16) when it is not bound there yet. */
void tsGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
/** Deletes the texture, forgetting it when it is bound on unit 0. */
void tsGLDeleteTexture(GLuint textureId);

/** Binds a vertex array object when it is not the bound one. */
void tsGLBindVAO(GLuint vaoId);
/**
 * Enables the attribute arrays named by `flags` (VertexAttribFlag bits) and
 * disables the others; unbinds a bound vertex array object first.
 */
void tsGLEnableVertexAttribs(unsigned int flags);

/**
 * tsGLEnableVertexAttribs for a draw path that reads its vertices from
 * client memory at fixed addresses, the same from draw to draw (`owner`
 * names that memory). True when the caller must set its attribute pointers:
 * the first time, and again whenever another path may have set its own since
 * (every other path enables its arrays through tsGLEnableVertexAttribs or
 * binds a vertex array object first) or the cache was invalidated.
 */
bool tsGLEnableVertexAttribsFor(const void* owner, unsigned int flags);

/** Accepts a node's GL server-state flags; there is no cached server state. */
void tsGLEnable(int flags);
/** Called after the projection matrix was replaced; nothing is cached for it. */
void tsSetProjectionMatrixDirty();

/*
 * Frames that nobody sees. A program without a screen (a headless test run)
 * may discard what it draws into the window's framebuffer (0) on the frames
 * it neither shows nor reads back: the draw and clear calls below then
 * return at once, while every other GL call, and everything the nodes
 * compute to make their draws, happens as on any other frame. Drawing into
 * a framebuffer object (a render texture, a grid's grabber) is never
 * discarded, since what it makes may be shown later. Every draw and clear of
 * the engine goes through these functions, every framebuffer binding
 * through tsGLBindFramebuffer.
 */

/** Starts or stops discarding the draws and clears into the window's framebuffer. */
void tsGLSetScreenDrawsDiscarded(bool discarded);
bool tsGLScreenDrawsDiscarded();
/** glBindFramebuffer, remembering where the next draws go. */
void tsGLBindFramebuffer(GLuint framebuffer);
/** glDrawArrays, unless it would draw a discarded frame. */
void tsGLDrawArrays(GLenum mode, GLint first, GLsizei count);
/** glDrawElements, unless it would draw a discarded frame. */
void tsGLDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
/** glClear, unless it would clear a discarded frame. */
void tsGLClear(GLbitfield mask);

} // namespace tessera

#endif
