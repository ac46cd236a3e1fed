/*
 * Remembers the GL state last set through these functions and skips calls that would set it again.
 * The remembered values are file-level variables describing one context, so they hold only while
 * changes to that state come through here or are followed by tsGLInvalidateStateCache. Vertex
 * arrays get an extra layer: besides the enabled flags, the cache tracks whose client memory the
 * attribute pointers refer to. A separate switch drops draws and clears aimed at framebuffer 0,
 * which is why framebuffer bindings are recorded as well.
 */
#include "shaders/tsGLStateCache.h"

#include <EGL/egl.h>

#include "math/GL/matrix.h"

namespace tessera {

namespace {

constexpr GLuint kMaxActiveTextures = 16;
// Marks a value as unknown. Zero would not do, since binding 0 is a real request that must reach
// GL when the current state is unknown.
constexpr GLuint kNone = static_cast<GLuint>(-1);

GLuint s_currentProgram = kNone;
GLenum s_blendSource = static_cast<GLenum>(-1);
GLenum s_blendDest = static_cast<GLenum>(-1);
// Needs one kNone per unit: entries left out would be zero and read as "texture 0 is already
// bound".
GLuint s_currentBoundTexture[kMaxActiveTextures] = {
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
};
// Zero and the false flags below match a fresh context, which has no vertex array object bound and
// its attribute arrays disabled.
GLuint s_currentVAO = 0;
bool s_positionEnabled = false;
bool s_colorEnabled = false;
bool s_texCoordsEnabled = false;
// The client memory the attribute pointers were last set to through
// tsGLEnableVertexAttribsFor; null when some other path may have moved them.
const void* s_attribPointersOwner = nullptr;
// Where draws go (0: the window), and whether those into the window are discarded.
GLuint s_boundFramebuffer = 0;
bool s_screenDrawsDiscarded = false;

// Evaluated at each draw, so a frame can mix both kinds: with discarding on, draws into
// framebuffer 3 go ahead, and they stop once 0 is bound again.
bool drawIsDiscarded()
{
    return s_screenDrawsDiscarded && s_boundFramebuffer == 0;
}

typedef void (*BindVertexArrayFn)(GLuint);

// The vertex-array-object entry point is an extension: it is looked up
// through EGL the first time it is needed (a context is current by then).
void bindVertexArray(GLuint vao)
{
    static BindVertexArrayFn s_bind = nullptr;
    // Kept apart from s_bind so that a failed lookup is not repeated on each call.
    static bool s_looked = false;
    if (!s_looked) {
        s_looked = true;
        s_bind = reinterpret_cast<BindVertexArrayFn>(eglGetProcAddress("glBindVertexArrayOES"));
        if (!s_bind) {
            s_bind = reinterpret_cast<BindVertexArrayFn>(eglGetProcAddress("glBindVertexArray"));
        }
    }
    if (s_bind) {
        s_bind(vao);
    }
}

// `enabled` is a reference to the remembered flag, updated together with the GL call so the two
// stay in step.
void setAttribArray(bool wanted, bool& enabled, GLuint index)
{
    if (wanted == enabled) {
        return;
    }
    if (wanted) {
        glEnableVertexAttribArray(index);
    } else {
        glDisableVertexAttribArray(index);
    }
    enabled = wanted;
}

void enableVertexAttribs(unsigned int flags)
{
    // Must come first: array enables belong to the bound vertex array object, and the remembered
    // flags describe object 0. Toggling earlier would alter the caller's object instead. Going
    // from flags 7 to 5 (position and texture coordinates) then costs one call, disabling colour.
    if (s_currentVAO != 0) {
        s_currentVAO = 0;
        bindVertexArray(0);
    }
    setAttribArray((flags & kVertexAttribFlagPosition) != 0, s_positionEnabled, kVertexAttribPosition);
    setAttribArray((flags & kVertexAttribFlagColor) != 0, s_colorEnabled, kVertexAttribColor);
    setAttribArray((flags & kVertexAttribFlagTexCoords) != 0, s_texCoordsEnabled, kVertexAttribTexCoords);
}

} // namespace

// The discard switch is left as it was, because it is the program's choice and not context state.
void tsGLInvalidateStateCache()
{
    mxGLFreeAll();
    s_positionEnabled = false;
    s_colorEnabled = false;
    s_texCoordsEnabled = false;
    s_currentProgram = kNone;
    for (GLuint i = 0; i < kMaxActiveTextures; ++i) {
        s_currentBoundTexture[i] = kNone;
    }
    s_blendSource = static_cast<GLenum>(-1);
    s_blendDest = static_cast<GLenum>(-1);
    s_currentVAO = 0;
    s_attribPointersOwner = nullptr;
    s_boundFramebuffer = 0; // a new context draws into its window
}

void tsGLUseProgram(GLuint program)
{
    if (program != s_currentProgram) {
        s_currentProgram = program;
        glUseProgram(program);
    }
}

void tsGLDeleteProgram(GLuint program)
{
    if (program == s_currentProgram) {
        // GL may hand the same name to a later program; were it still remembered, tsGLUseProgram
        // would skip making the new one current.
        s_currentProgram = kNone;
    }
    glDeleteProgram(program);
}

void tsGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor != s_blendSource || dfactor != s_blendDest) {
        s_blendSource = sfactor;
        s_blendDest = dfactor;
        tsGLApplyBlending(sfactor, dfactor);
    }
}

// Does not touch the remembered pair; only tsGLBlendFunc records it.
void tsGLApplyBlending(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void tsGLBindTexture2D(GLuint textureId)
{
    tsGLBindTexture2DN(0, textureId);
}

void tsGLBindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    if (textureUnit >= kMaxActiveTextures) {
        return;
    }
    if (s_currentBoundTexture[textureUnit] != textureId) {
        s_currentBoundTexture[textureUnit] = textureId;
        // glBindTexture acts on the active unit, so the unit is selected first; the unit stays
        // active afterwards.
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void tsGLDeleteTexture(GLuint textureId)
{
    if (s_currentBoundTexture[0] == textureId) {
        s_currentBoundTexture[0] = kNone;
    }
    glDeleteTextures(1, &textureId);
}

void tsGLBindVAO(GLuint vaoId)
{
    // Cleared even when the bind below is skipped, since the caller may go on to set pointers of
    // its own.
    s_attribPointersOwner = nullptr;
    if (s_currentVAO != vaoId) {
        s_currentVAO = vaoId;
        bindVertexArray(vaoId);
    }
}

void tsGLEnableVertexAttribs(unsigned int flags)
{
    s_attribPointersOwner = nullptr;
    enableVertexAttribs(flags);
}

// For owner A, the calls A, A, tsGLEnableVertexAttribs, A return true, false and, after the plain
// call, true. `owner` must not be null, because null stands for "nobody" and could match at once.
// On true the caller has to set its pointers before drawing, as A is already recorded as their
// owner.
bool tsGLEnableVertexAttribsFor(const void* owner, unsigned int flags)
{
    enableVertexAttribs(flags);
    if (owner == s_attribPointersOwner) {
        return false;
    }
    s_attribPointersOwner = owner;
    return true;
}

void tsGLEnable(int flags)
{
    (void)flags;
}

void tsSetProjectionMatrixDirty() {}

void tsGLSetScreenDrawsDiscarded(bool discarded)
{
    s_screenDrawsDiscarded = discarded;
}

bool tsGLScreenDrawsDiscarded()
{
    return s_screenDrawsDiscarded;
}

void tsGLBindFramebuffer(GLuint framebuffer)
{
    s_boundFramebuffer = framebuffer;
    // Sent each time, without comparing to the remembered name, which serves only the discard
    // test.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void tsGLDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (!drawIsDiscarded()) {
        glDrawArrays(mode, first, count);
    }
}

void tsGLDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (!drawIsDiscarded()) {
        glDrawElements(mode, count, type, indices);
    }
}

void tsGLClear(GLbitfield mask)
{
    if (!drawIsDiscarded()) {
        glClear(mask);
    }
}

} // namespace tessera
