/*
 * Tests shader programs against a real GL context: the built-in programs found by key or by type,
 * their fixed attribute indices, the built-in uniforms, and the cache that holds back unchanged
 * uniform values. The fixture purges the shared shader cache around each test and sets a
 * projection in which one unit is one pixel, so drawing can be checked by reading single pixels. A
 * typical test fetches a program, calls use() and then setUniformsForBuiltins(), draws a rectangle
 * and reads back pixels or uniforms. Programs made by hand have to go through init, attribute
 * binding, link and updateUniforms in that order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GLTestFixture.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"

using namespace tessera;
using tessera_test::Pixel;

namespace {

class GLPrograms : public tessera_test::GLTestFixture {
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (IsSkipped())
            return;
        // Starts each test without programs from an earlier one, so the first request for the
        // shared cache builds them in the current context.
        TSShaderCache::purgeSharedShaderCache();
        // Pixels = points: projection over the 640 x 960 frame, identity model-view.
        mxMat4 ortho;
        mxMat4OrthographicProjection(&ortho, 0, kFrameWidth, 0, kFrameHeight, -1024, 1024);
        mxGLMatrixMode(MX_GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(MX_GL_MODELVIEW);
        mxGLLoadIdentity();
        // Opaque black is the background that the pixel checks expect wherever nothing was drawn.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        // Runs after a skipped SetUp too. The state cache is invalidated as well, since a
        // remembered program or binding would make the next test skip calls that GL still needs.
        TSShaderCache::purgeSharedShaderCache();
        tsGLInvalidateStateCache();
    }

    /** Draws the rectangle (0, 0)-(w, h) as a triangle strip; colours go to attribute 1 when given. */
    static void drawRect(float w, float h, const GLubyte* colours = nullptr)
    {
        // Corner order for a strip: bottom left, bottom right, top left, top right. With the
        // matrices of SetUp these numbers are pixels.
        const GLfloat vertices[] = {0, 0, w, 0, 0, h, w, h};
        unsigned int flags = kVertexAttribFlagPosition | (colours ? kVertexAttribFlagColor : 0);
        tsGLEnableVertexAttribs(flags);
        // No buffer is bound, so GL reads the arrays from client memory at the draw call. They
        // only have to live until glDrawArrays returns.
        glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        if (colours)
            glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Turns the arrays off again, because `vertices` goes out of scope here and an enabled
        // attribute would still point at it.
        tsGLEnableVertexAttribs(0);
    }
};

} // namespace

TEST_F(GLPrograms, AllNineBuiltInProgramsLinkWithTheirAttributesAtFixedIndices)
{
    // One row per program: its key, its type, and the index expected for each attribute.
    struct Case {
        const char* key;
        int type;
        int position, color, texCoord; // -1: the program has no such attribute
        // Kept per row because one program spells the attribute "a_texcoord", with a small c.
        // Asking it for "a_texCoord" would give -1 and look like a missing attribute.
        const char* texCoordName;
    } cases[] = {
        {kTSShader_PositionTextureColor, kTSShaderType_PositionTextureColor, 0, 1, 2, "a_texCoord"},
        {kTSShader_PositionTextureColorAlphaTest, kTSShaderType_PositionTextureColorAlphaTest, 0, 1, 2,
         "a_texCoord"},
        {kTSShader_PositionColor, kTSShaderType_PositionColor, 0, 1, -1, "a_texCoord"},
        {kTSShader_PositionTexture, kTSShaderType_PositionTexture, 0, -1, 2, "a_texCoord"},
        {kTSShader_PositionTexture_uColor, kTSShaderType_PositionTexture_uColor, 0, -1, 2, "a_texCoord"},
        {kTSShader_PositionTextureA8Color, kTSShaderType_PositionTextureA8Color, 0, 1, 2, "a_texCoord"},
        {kTSShader_Position_uColor, kTSShaderType_Position_uColor, 0, -1, -1, "a_texCoord"},
        {kTSShader_PositionLengthTexureColor, kTSShaderType_PositionLengthTexureColor, 0, 1, 2, "a_texcoord"},
        {kTSShader_ControlSwitch, kTSShaderType_ControlSwitch, 0, 1, 2, "a_texCoord"},
    };
    TSShaderCache* cache = TSShaderCache::sharedShaderCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TSGLProgram* program = cache->programForKey(c.key);
        ASSERT_NE(program, nullptr);
        // Key and type must lead to the same object, not to two builds of the same shaders.
        EXPECT_EQ(cache->programForType(c.type), program);
        GLuint name = program->getProgram();
        GLint linked = GL_FALSE;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Drawing code sets vertex pointers by fixed index without asking the program, so a
        // location chosen freely by the linker would feed data to the wrong attribute.
        EXPECT_EQ(glGetAttribLocation(name, "a_position"), c.position);
        EXPECT_EQ(glGetAttribLocation(name, "a_color"), c.color);
        EXPECT_EQ(glGetAttribLocation(name, c.texCoordName), c.texCoord);
        EXPECT_NE(program->getUniformLocation(kTSUniformMVPMatrix), -1);
        EXPECT_FALSE(program->usesTime());
    }
    EXPECT_EQ(cache->programForKey("NoSuchShader"), nullptr);
    EXPECT_EQ(cache->programForKey(nullptr), nullptr);
    // The two values just outside the range of types, one below the first and one past the last,
    // must give null rather than an access beyond the table.
    EXPECT_EQ(cache->programForType(-1), nullptr);
    EXPECT_EQ(cache->programForType(kTSShaderType_MAX), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLPrograms, BuiltInUniformsCarryTheMatrixStacksAndSamplerUnitZero)
{
    TSGLProgram* program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);

    // Moves the model-view away from identity, so that a program sent the projection alone would
    // fail the comparison.
    mxMat4 move;
    mxMat4Translation(&move, 10, 20, 0);
    mxGLMultMatrix(&move);
    program->use();
    program->setUniformsForBuiltins();

    mxMat4 p, mv, mvp;
    mxGLGetMatrix(MX_GL_PROJECTION, &p);
    mxGLGetMatrix(MX_GL_MODELVIEW, &mv);
    // Projection times model-view: vertices go through the model-view first. Swapping the operands
    // gives a different matrix as soon as the translation is not zero.
    mxMat4Multiply(&mvp, &p, &mv);
    GLfloat sent[16];
    // Reads the values from GL itself, so the check does not depend on what the program remembers
    // having sent.
    glGetUniformfv(program->getProgram(), program->getUniformLocation(kTSUniformMVPMatrix), sent);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(sent[i], mvp.m[i]) << i;

    // Starts at -1 so that a query that writes nothing cannot pass for unit 0.
    GLint sampler = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation(kTSUniformSampler), &sampler);
    EXPECT_EQ(sampler, 0);
}

TEST_F(GLPrograms, UniformColourProgramDrawsWhereTheMatricesPutIt)
{
    TSGLProgram* program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_Position_uColor);
    ASSERT_NE(program, nullptr);
    mxMat4 move;
    mxMat4Translation(&move, 100, 200, 0);
    mxGLMultMatrix(&move);

    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), 1, 0, 0, 1);
    program->setUniformLocationWith1f(program->getUniformLocationForName("u_pointSize"), 1);
    drawRect(50, 60);

    // The 50 x 60 rectangle moved by (100, 200) covers x from 100 to 149 and y from 200 to 259.
    // The first two pixels are its opposite inner corners; the next two lie one pixel to the left
    // and one pixel diagonally beyond.
    EXPECT_EQ(readPixel(100, 200), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(149, 259), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(99, 200), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(readPixel(150, 260), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLPrograms, ColourFedAtIndexOneReachesTheColourAttribute)
{
    TSGLProgram* program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionColor);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins();
    // Four RGBA vertices in bytes. The pointer is set as normalized, so 255 arrives in the shader
    // as 1.0.
    const GLubyte green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    drawRect(kFrameWidth, kFrameHeight, green);
    EXPECT_EQ(readPixel(320, 480), (Pixel{0, 255, 0, 255}));
}

TEST_F(GLPrograms, UnchangedUniformValuesMakeNoGLCall)
{
    TSGLProgram* program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_Position_uColor);
    ASSERT_NE(program, nullptr);
    // glUniform4f writes to the program in use, so the direct call below would miss this program
    // without it.
    program->use();
    GLint color = program->getUniformLocationForName("u_color");
    ASSERT_NE(color, -1);
    GLfloat value[4];

    program->setUniformLocationWith4f(color, 0.25f, 0.5f, 0.75f, 1);
    // Changed behind the cache's back: an equal value must not be sent again...
    glUniform4f(color, 9, 9, 9, 9);
    program->setUniformLocationWith4f(color, 0.25f, 0.5f, 0.75f, 1);
    glGetUniformfv(program->getProgram(), color, value);
    // Still 9: the second 0.25 matched the remembered value, so the foreign one was left in place.
    EXPECT_FLOAT_EQ(value[0], 9);
    // ...while a different one is.
    program->setUniformLocationWith4f(color, 0.5f, 0.5f, 0.75f, 1);
    glGetUniformfv(program->getProgram(), color, value);
    EXPECT_FLOAT_EQ(value[0], 0.5f);

    // The sampler was set to 0 by updateUniforms: setting 0 again sends nothing.
    GLint sampler = TSShaderCache::sharedShaderCache()
                        ->programForKey(kTSShader_PositionTexture)
                        ->getUniformLocation(kTSUniformSampler);
    TSGLProgram* textured = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTexture);
    // Four zero bytes equal a GLint of 0 in either byte order. False means that there is nothing
    // to send.
    EXPECT_FALSE(textured->updateUniformLocation(sampler, "\0\0\0\0", 4));

    // No location, no cache entry, no call.
    GLfloat one = 1;
    // Asked twice, because an entry stored for location -1 would show as a true result the first
    // time, as for a value not seen before.
    EXPECT_FALSE(program->updateUniformLocation(-1, &one, sizeof one));
    EXPECT_FALSE(program->updateUniformLocation(-1, &one, sizeof one));
}

// One location is given 16 bytes, then 128, then 16 again. A change of size has to count as a new
// value, and the stored copy has to follow the size, or comparing and storing would run past its
// end.
TEST(GLProgramCache, ValuesOfAnotherSizeForOneLocationAreNotOverrun)
{
    TSGLProgram program; // the cache needs no GL
    GLfloat small[4] = {1, 2, 3, 4};
    GLfloat large[32] = {};
    large[31] = 5;
    EXPECT_TRUE(program.updateUniformLocation(3, small, sizeof small));
    EXPECT_FALSE(program.updateUniformLocation(3, small, sizeof small));
    EXPECT_TRUE(program.updateUniformLocation(3, large, sizeof large));
    EXPECT_FALSE(program.updateUniformLocation(3, large, sizeof large));
    // Changes just the last of the 32 floats, from 5 to 6. A comparison limited to the first 16
    // bytes would miss it.
    large[31] = 6;
    EXPECT_TRUE(program.updateUniformLocation(3, large, sizeof large));
    // These four floats were sent before, but the larger value has replaced them since, so they
    // count as changed.
    EXPECT_TRUE(program.updateUniformLocation(3, small, sizeof small));
}

TEST_F(GLPrograms, PurgeThenSharedCacheBuildsNewPrograms)
{
    TSShaderCache* cache = TSShaderCache::sharedShaderCache();
    TSGLProgram* first = cache->programForKey(kTSShader_PositionTextureColor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->programForKey(kTSShader_PositionTextureColor), first);
    first->retain(); // kept alive so that its address cannot be reused

    TSShaderCache::purgeSharedShaderCache();
    // The one reference left is the test's own, so the cache has let go of the program under its
    // key and under its type.
    EXPECT_EQ(first->retainCount(), 1u);
    TSGLProgram* second = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // GL names differ too, since the retained first program still holds its name.
    EXPECT_NE(second->getProgram(), first->getProgram());
    EXPECT_EQ(TSShaderCache::sharedShaderCache()->programForType(kTSShaderType_PositionTextureColor), second);
    first->release();

    // Loading the built-in programs again replaces them under both their keys and their types.
    second->retain();
    TSShaderCache::sharedShaderCache()->loadDefaultShaders();
    TSGLProgram* third = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor);
    // The extra reference keeps the second program alive, so a new object at the same address
    // cannot hide a missing replacement.
    EXPECT_NE(third, second);
    EXPECT_EQ(TSShaderCache::sharedShaderCache()->programForType(kTSShaderType_PositionTextureColor), third);
    second->release();
}

TEST_F(GLPrograms, ShaderThatDoesNotCompileIsReportedNotFatal)
{
    auto* program = new TSGLProgram();
    // The vertex shader uses an undeclared name, while the fragment shader has no such mistake.
    // Failure has to come back as false, and the object must still accept a release.
    EXPECT_FALSE(program->initWithShaderSources("void main() { gl_Position = undefined_thing; }",
                                                "void main() { gl_FragColor = vec4(1.0); }"));
    program->release();
    // Empties the GL error queue, so that errors raised by the failed build do not show up in a
    // later check.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLPrograms, ProgramUsingTimeUniformsIsMarked)
{
    auto* program = new TSGLProgram();
    // The source uses TS_MVPMatrix and TS_SinTime without declaring them, so it compiles only if
    // the declarations are added for it.
    ASSERT_TRUE(program->initWithShaderSources(
        "attribute vec4 a_position;\nvoid main() { gl_Position = TS_MVPMatrix * a_position + TS_SinTime; }",
        "void main() { gl_FragColor = vec4(1.0); }"));
    // An attribute index takes effect at the next link, so this has to come before link(). Uniform
    // locations exist only after linking, which is why updateUniforms() comes last.
    program->addAttribute("a_position", kVertexAttribPosition);
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_TRUE(program->usesTime());
    // The source uses the sine uniform and not the plain time, so the latter has no location. One
    // time uniform is enough to mark the program, and setting the built-ins has to cope with the
    // missing one.
    EXPECT_EQ(program->getUniformLocation(kTSUniformTime), -1);
    EXPECT_NE(program->getUniformLocation(kTSUniformSinTime), -1);
    program->setUniformsForBuiltins();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program->release();
}
