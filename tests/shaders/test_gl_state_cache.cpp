/*
 * Tests the layer that remembers GL state in order to leave out redundant calls: textures,
 * blending, the program in use, vertex attributes, vertex array objects and discarded screen
 * draws. A test sets a state through the cache, changes it directly in GL, repeats the request and
 * then queries GL, so a surviving foreign value proves a skipped call. The remembered state
 * outlives a single test while each test has its own context, so the fixture invalidates it before
 * and after. Deleting an object through the cache has to forget it as well, because GL may hand
 * out its name again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <EGL/egl.h>

#include "GLTestContext.h"
#include "math/GL/matrix.h"
#include "shaders/tsGLStateCache.h"
#include <GLES2/gl2ext.h>

using namespace tessera;
using tessera_test::GLTestContext;

namespace {

// Each test checks the cache by changing GL state behind its back: a request
// that the cache skips leaves that foreign state in place, a request that
// reaches GL replaces it.
class GLStateCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        TS_REQUIRE_GL(m_gl);
        tsGLInvalidateStateCache();
        glGenTextures(2, m_textures);
    }
    void TearDown() override
    {
        // Without a usable context there are no textures to delete and no GL to call.
        if (m_gl.ok()) {
            glDeleteTextures(2, m_textures);
            tsGLInvalidateStateCache();
        }
    }

    static GLint boundTexture()
    {
        // Starts at -1, which no texture name equals, so a query that fails cannot look like a
        // match.
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }
    static GLint integer(GLenum what)
    {
        GLint v = -1;
        glGetIntegerv(what, &v);
        return v;
    }
    static bool attribEnabled(GLuint index)
    {
        GLint v = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v);
        return v != 0;
    }

    // As a member, the context exists before SetUp and until after TearDown, so GL calls are
    // possible in both.
    GLTestContext m_gl;
    GLuint m_textures[2] = {0, 0};
};

// Builds a minimal program that passes positions through unchanged, as clip coordinates, and
// paints white. The caller owns the name and deletes it.
GLuint makeProgram()
{
    const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
    GLuint v = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glCompileShader(v);
    GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Has to come before the link, which is when attribute indices are settled.
    glBindAttribLocation(p, kVertexAttribPosition, "a_position");
    glLinkProgram(p);
    // Attached shaders are just marked for deletion here and go away together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

} // namespace

TEST_F(GLStateCache, BindTextureSkipsRepeatsUntilDeletedOrInvalidated)
{
    tsGLBindTexture2D(m_textures[0]);
    EXPECT_EQ(boundTexture(), GLint(m_textures[0]));

    glBindTexture(GL_TEXTURE_2D, m_textures[1]);
    tsGLBindTexture2D(m_textures[0]); // remembered: no GL call
    EXPECT_EQ(boundTexture(), GLint(m_textures[1]));

    tsGLInvalidateStateCache();
    tsGLBindTexture2D(m_textures[0]);
    EXPECT_EQ(boundTexture(), GLint(m_textures[0]));

    // Deleting the bound name forgets it: binding a name again reaches GL.
    GLuint extra = 0;
    glGenTextures(1, &extra);
    tsGLBindTexture2D(extra);
    tsGLDeleteTexture(extra);
    // GL binds 0 when the bound texture is deleted. Another texture is put there so that a skipped
    // request would show as m_textures[1].
    glBindTexture(GL_TEXTURE_2D, m_textures[1]);
    // OpenGL ES 2 accepts a deleted name and creates a new texture for it, so the binding can be
    // queried.
    tsGLBindTexture2D(extra);
    EXPECT_EQ(boundTexture(), GLint(extra));
    glBindTexture(GL_TEXTURE_2D, 0);

    // Units are remembered separately, and the active unit is left alone when skipped.
    tsGLBindTexture2DN(1, m_textures[1]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // Moves the active unit behind the cache's back. Unit 1 already has this texture, so the
    // repeated request must not switch units.
    glActiveTexture(GL_TEXTURE0);
    tsGLBindTexture2DN(1, m_textures[1]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    tsGLBindTexture2DN(16, m_textures[0]); // out of range: ignored
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLStateCache, BlendFunc)
{
    tsGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

    // A foreign pair that the tests below look for: as long as GL_DST_COLOR is the source factor,
    // no new function has reached GL.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    tsGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // same pair: skipped
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_DST_COLOR);

    // (GL_ONE, GL_ZERO) disables blending without touching the function.
    tsGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_DST_COLOR);

    // Has to do two things after blending was switched off: enable it again and send the new pair.
    tsGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    // The request below repeats the remembered pair, so only the invalidation can make it reach
    // GL.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    tsGLInvalidateStateCache();
    tsGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
}

TEST_F(GLStateCache, UseAndDeleteProgram)
{
    GLuint a = makeProgram();
    GLuint b = makeProgram();
    tsGLUseProgram(a);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(a));
    glUseProgram(b);
    tsGLUseProgram(a);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(b));

    // Deleting a program that is not current keeps the remembered one.
    glUseProgram(a);
    tsGLDeleteProgram(b);
    // With 0 set directly, a skipped tsGLUseProgram(a) leaves 0 in place. That is the proof that
    // deleting b did not make the cache forget a.
    glUseProgram(0);
    tsGLUseProgram(a);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);

    // Deleting the current program forgets it.
    tsGLInvalidateStateCache();
    tsGLUseProgram(a);
    tsGLDeleteProgram(a);
    // The new program may be given the name just freed by a. If the cache still remembered that
    // name, it would skip the request and leave program 0 in use.
    GLuint c = makeProgram();
    glUseProgram(0);
    tsGLUseProgram(c);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(c));
    // A program in use is merely marked for deletion, so it is taken out of use first.
    tsGLUseProgram(0);
    tsGLDeleteProgram(c);
}

TEST_F(GLStateCache, VertexAttribsAndVertexArrayObjects)
{
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    // The flags are the full set wanted, not an addition: attribute 1 is missing from them and has
    // to be switched off.
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagTexCoords);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    glDisableVertexAttribArray(0);
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagTexCoords);
    EXPECT_FALSE(attribEnabled(0)); // remembered as enabled: skipped
    tsGLInvalidateStateCache();
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));

    auto genVertexArrays =
        reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
    auto deleteVertexArrays =
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
    // The entry points come from an optional extension, and eglGetProcAddress may return an
    // address for a function the context does not support. The extension list therefore has to
    // name it too.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!genVertexArrays || !extensions || !strstr(extensions, "GL_OES_vertex_array_object")) {
        GTEST_SKIP() << "no vertex array objects";
    }
    GLuint vao = 0;
    genVertexArrays(1, &vao);
    tsGLBindVAO(vao);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), GLint(vao));
    // Which arrays are enabled is part of the bound vertex array object, so the default object has
    // to be bound first or the change would go into `vao`.
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    // Reaches GL only if the cache noticed that the call above unbound the object.
    tsGLBindVAO(vao);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), GLint(vao));
    tsGLBindVAO(0);
    deleteVertexArrays(1, &vao);
}

// A path whose client arrays stay in place sets its pointers once, and again
// after anything that may have moved them.
TEST_F(GLStateCache, VertexAttribsForAnOwnerKeepItsPointers)
{
    // The addresses serve as two distinct owners. A true result tells the caller to set its vertex
    // pointers; false means that the earlier ones still hold.
    int own = 0, other = 0;
    EXPECT_TRUE(tsGLEnableVertexAttribsFor(&own, kVertexAttribFlagPosColorTex));
    EXPECT_TRUE(attribEnabled(0) && attribEnabled(1) && attribEnabled(2));
    EXPECT_FALSE(tsGLEnableVertexAttribsFor(&own, kVertexAttribFlagPosColorTex));
    EXPECT_TRUE(tsGLEnableVertexAttribsFor(&other, kVertexAttribFlagPosColorTex));
    // Asks for a smaller set after `other` took over, so the pointers count as lost and attributes
    // 1 and 2 have to go off.
    EXPECT_TRUE(tsGLEnableVertexAttribsFor(&own, kVertexAttribFlagPosition));
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1) || attribEnabled(2));

    // The lambdas capture nothing, so they convert to plain function pointers.
    const struct {
        const char* what;
        void (*change)();
    } movers[] = {
        {"another path's arrays", [] { tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex); }},
        {"a vertex array object binding", [] { tsGLBindVAO(0); }},
        {"invalidation", [] { tsGLInvalidateStateCache(); }},
    };
    for (const auto& m : movers) {
        // Makes `own` the current owner again, whatever the previous round left behind. A true
        // result below can then come only from the change in between. The first mover even uses
        // the same flags, so the set of enabled arrays alone cannot decide it.
        tsGLEnableVertexAttribsFor(&own, kVertexAttribFlagPosColorTex);
        m.change();
        EXPECT_TRUE(tsGLEnableVertexAttribsFor(&own, kVertexAttribFlagPosColorTex)) << m.what;
        EXPECT_TRUE(attribEnabled(0) && attribEnabled(1) && attribEnabled(2)) << m.what;
    }
}

TEST_F(GLStateCache, InvalidateReleasesMatrixStacks)
{
    mxMat4 t, out;
    mxMat4Translation(&t, 3, 0, 0);
    mxGLMultMatrix(&t);
    tsGLInvalidateStateCache();
    mxGLGetMatrix(MX_GL_MODELVIEW, &out);
    // Element 12 is the x translation of a column-major matrix. It would still be 3 if the stack
    // had survived.
    EXPECT_EQ(out.m[12], 0.0f);
}

TEST_F(GLStateCache, DrawsThroughCachedState)
{
    // One quad drawn with state set through the cache ends up on screen.
    GLuint program = makeProgram();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    tsGLUseProgram(program);
    tsGLBlendFunc(GL_ONE, GL_ZERO);
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition);
    // Covers the middle half of clip space in both directions, so the centre pixel is inside and
    // pixel (1, 1) is outside.
    const GLfloat quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Pixels are packed with red in the highest byte and alpha in the lowest: 0xffffffff is white
    // and 0x000000ff opaque black.
    EXPECT_EQ(m_gl.pixel(m_gl.width() / 2, m_gl.height() / 2), 0xffffffffu);
    EXPECT_EQ(m_gl.pixel(1, 1), 0x000000ffu);
    tsGLUseProgram(0);
    tsGLDeleteProgram(program);
}

TEST_F(GLStateCache, DiscardedFramesLeaveTheWindowAloneButStillDrawIntoFramebufferObjects)
{
    GLuint program = makeProgram();
    tsGLUseProgram(program);
    tsGLBlendFunc(GL_ONE, GL_ZERO);
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition);
    // Fills all of clip space, so any pixel can tell whether a draw arrived. The array must
    // outlive the draws below, which read it from client memory.
    const GLfloat quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glClearColor(0, 0, 1, 1);
    tsGLClear(GL_COLOR_BUFFER_BIT);
    // Blue is the reference colour: the later clears are red and the quad is white, so each kind
    // of leak into the window would be recognisable.
    ASSERT_EQ(m_gl.pixel(1, 1), 0x0000ffffu);

    // A frame nobody sees: neither the clear nor the draw reaches the window.
    tsGLSetScreenDrawsDiscarded(true);
    glClearColor(1, 0, 0, 1);
    tsGLClear(GL_COLOR_BUFFER_BIT);
    tsGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const GLushort indices[] = {0, 1, 2, 3};
    tsGLDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, indices);
    EXPECT_EQ(m_gl.pixel(1, 1), 0x0000ffffu);

    // What is drawn into a texture may be shown later: it is drawn.
    GLuint target = 0;
    glGenTextures(1, &target);
    tsGLBindTexture2D(target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    tsGLBindFramebuffer(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    // The viewport does not follow the framebuffer, so it is set to the 4 x 4 texture here and
    // back to the window size afterwards.
    glViewport(0, 0, 4, 4);
    tsGLClear(GL_COLOR_BUFFER_BIT);
    unsigned char texel[4] = {0, 0, 0, 0};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Red without blue shows that the clear ran, although the texture was created with undefined
    // contents.
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[2], 0);
    tsGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Green was 0 after the red clear, so 255 can come only from the white quad.
    EXPECT_EQ(texel[1], 255) << "the quad is white";
    tsGLBindFramebuffer(0);
    glViewport(0, 0, m_gl.width(), m_gl.height());
    // Drawing into the texture has not ended the discarding for the window, which is still blue.
    EXPECT_EQ(m_gl.pixel(1, 1), 0x0000ffffu);

    // Seen again: the window is drawn.
    tsGLSetScreenDrawsDiscarded(false);
    EXPECT_FALSE(tsGLScreenDrawsDiscarded());
    tsGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(m_gl.pixel(1, 1), 0xffffffffu);

    glDeleteFramebuffers(1, &framebuffer);
    tsGLDeleteTexture(target);
    tsGLUseProgram(0);
    tsGLDeleteProgram(program);
}
