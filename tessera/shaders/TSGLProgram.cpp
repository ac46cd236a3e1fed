/*
 * Builds a GL program from shader sources and sends uniform values to it, skipping those that
 * equal the last value sent. The calls go in order: initWithShaderSources, addAttribute, link,
 * updateUniforms, then use and the setters. Each typed setter asks updateUniformLocation, which
 * keeps a copy per location, whether the GL call is needed. GL writes uniforms to the current
 * program, so this one must be in use before a setter runs.
 */
#include "shaders/TSGLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <uthash.h>

#include "director/TSDirector.h"
#include "math/GL/matrix.h"
#include "platform/TSCommon.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

/** The last value sent to one uniform location. */
struct _hashUniformEntry {
    // Heap copy owned by the entry, holding as many bytes as the next field says.
    GLvoid* value;
    unsigned int bytes;
    GLint location;
    UT_hash_handle hh;
};

namespace {

// Compiled in front of every shader source, so shaders use these names without declaring them. A
// uniform that the linked program does not use has location -1.
const char* const kBuiltinPrologue = "uniform mat4 TS_PMatrix;\n"
                                     "uniform mat4 TS_MVMatrix;\n"
                                     "uniform mat4 TS_MVPMatrix;\n"
                                     "uniform vec4 TS_Time;\n"
                                     "uniform vec4 TS_SinTime;\n"
                                     "uniform vec4 TS_CosTime;\n"
                                     "uniform vec4 TS_Random01;\n"
                                     "//TS INCLUDES END\n\n";

/** Seconds of animation for the time uniforms: frames drawn x animation interval. */
double shaderTime()
{
    // For example, 300 frames at an interval of 1/60 give 5 seconds, however long those frames
    // really took.
    TSDirector* director = TSDirector::sharedDirector();
    return static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval();
}

void logInfoLog(const char* what, GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating null, so 1 or less means there is no text to add.
    if (length <= 1) {
        tsLog("%s", what);
        return;
    }
    char* log = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (!log) {
        tsLog("%s", what);
        return;
    }
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log);
    else
        glGetShaderInfoLog(object, length, nullptr, log);
    tsLog("%s: %s", what, log);
    std::free(log);
}

} // namespace

TSGLProgram::TSGLProgram()
    : m_program(0), m_vertShader(0), m_fragShader(0), m_hashForUniforms(nullptr), m_usesTime(false),
      m_positionOnlyThroughMVP(false)
{
    // Zero can be a real location, so these entries mean nothing until updateUniforms has filled
    // them.
    std::memset(m_uniforms, 0, sizeof m_uniforms);
}

TSGLProgram::~TSGLProgram()
{
    // Non-zero only when link has not run since the shader was compiled, as link deletes both
    // shaders and clears the ids.
    if (m_vertShader)
        glDeleteShader(m_vertShader);
    if (m_fragShader)
        glDeleteShader(m_fragShader);
    if (m_program)
        tsGLDeleteProgram(m_program);

    _hashUniformEntry* entry = nullptr;
    _hashUniformEntry* tmp = nullptr;
    // The iteration keeps the following entry in tmp, which is what allows the current one to be
    // freed inside the loop.
    HASH_ITER(hh, m_hashForUniforms, entry, tmp)
    {
        HASH_DEL(m_hashForUniforms, entry);
        std::free(entry->value);
        std::free(entry);
    }
}

// A null source skips that stage. When a stage fails to compile, the program and any shader
// already compiled stay in their fields, and the destructor deletes them.
bool TSGLProgram::initWithShaderSources(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    m_program = glCreateProgram();
    m_vertShader = m_fragShader = 0;

    if (vShaderByteArray && !compileShader(&m_vertShader, GL_VERTEX_SHADER, vShaderByteArray))
        return false;
    if (fShaderByteArray && !compileShader(&m_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
        return false;

    if (m_vertShader)
        glAttachShader(m_program, m_vertShader);
    if (m_fragShader)
        glAttachShader(m_program, m_fragShader);
    m_hashForUniforms = nullptr;
    return true;
}

bool TSGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (!source)
        return false;

    // GL joins the three strings in this order. The default float precision has to come first
    // because the prologue already declares float matrices and vectors.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n",
        kBuiltinPrologue,
        source,
    };
    *shader = glCreateShader(type);
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        logInfoLog(type == GL_VERTEX_SHADER ? "vertex shader does not compile"
                                            : "fragment shader does not compile",
                   *shader, false);
        // The id is cleared along with the shader, so the destructor does not delete it a second
        // time.
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

// The binding takes effect at the next link, so this has to be called before link.
void TSGLProgram::addAttribute(const char* attributeName, GLuint index)
{
    glBindAttribLocation(m_program, index, attributeName);
}

bool TSGLProgram::link()
{
    glLinkProgram(m_program);

    // Shaders still attached are only marked for deletion here; GL frees them when the program
    // goes. Their ids are therefore dropped whether or not the link succeeded.
    if (m_vertShader)
        glDeleteShader(m_vertShader);
    if (m_fragShader)
        glDeleteShader(m_fragShader);
    m_vertShader = m_fragShader = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        logInfoLog("program does not link", m_program, true);
        return false;
    }
    return true;
}

// Needs a linked program, since locations are assigned by the link.
void TSGLProgram::updateUniforms()
{
    m_uniforms[kTSUniformPMatrix] = glGetUniformLocation(m_program, kTSUniformPMatrix_s);
    m_uniforms[kTSUniformMVMatrix] = glGetUniformLocation(m_program, kTSUniformMVMatrix_s);
    m_uniforms[kTSUniformMVPMatrix] = glGetUniformLocation(m_program, kTSUniformMVPMatrix_s);
    m_uniforms[kTSUniformTime] = glGetUniformLocation(m_program, kTSUniformTime_s);
    m_uniforms[kTSUniformSinTime] = glGetUniformLocation(m_program, kTSUniformSinTime_s);
    m_uniforms[kTSUniformCosTime] = glGetUniformLocation(m_program, kTSUniformCosTime_s);

    // With all three absent, sendBuiltins can skip the time calculation for this program.
    m_usesTime = m_uniforms[kTSUniformTime] != -1 || m_uniforms[kTSUniformSinTime] != -1 ||
                 m_uniforms[kTSUniformCosTime] != -1;

    m_uniforms[kTSUniformRandom01] = glGetUniformLocation(m_program, kTSUniformRandom01_s);
    m_uniforms[kTSUniformSampler] = glGetUniformLocation(m_program, kTSUniformSampler_s);

    // The sampler value set next goes to whichever program is current, so this one must be made
    // current first.
    use();
    // Samplers read texture unit 0.
    setUniformLocationWith1i(m_uniforms[kTSUniformSampler], 0);
}

void TSGLProgram::use()
{
    tsGLUseProgram(m_program);
}

GLint TSGLProgram::getUniformLocationForName(const char* name) const
{
    if (!name || !m_program)
        return -1;
    return glGetUniformLocation(m_program, name);
}

// Returns true when the caller must send the value, and records it as sent at the same time, so a
// caller that gets true has to make the GL call. Sending 0 to a new location returns true; sending
// 0 there again returns false. Negative locations return false and are not cached.
bool TSGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    if (location < 0)
        return false;

    _hashUniformEntry* element = nullptr;
    HASH_FIND_INT(m_hashForUniforms, &location, element);
    if (!element) {
        element = static_cast<_hashUniformEntry*>(std::calloc(1, sizeof(_hashUniformEntry)));
        if (!element)
            return true; // no room to cache: send it anyway
        // The location is the hash key, so it must be set before the entry is added and stay
        // unchanged while it is in the table.
        element->location = location;
        element->value = std::malloc(bytes);
        if (!element->value) {
            std::free(element);
            return true;
        }
        std::memcpy(element->value, data, bytes);
        element->bytes = bytes;
        HASH_ADD_INT(m_hashForUniforms, location, element);
        return true;
    }

    // Sizes are compared first so that memcmp stays inside the cached copy. The comparison is by
    // bytes: 0.0 and -0.0 count as different and are sent again.
    if (element->bytes == bytes && std::memcmp(element->value, data, bytes) == 0)
        return false;
    if (element->bytes != bytes) {
        // A value of another size for the same location (e.g. a longer
        // array): the cached copy is resized rather than overrun.
        void* resized = std::realloc(element->value, bytes);
        if (!resized)
            return true;
        element->value = resized;
        element->bytes = bytes;
    }
    std::memcpy(element->value, data, bytes);
    return true;
}

void TSGLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof i1))
        glUniform1i(location, i1);
}

void TSGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof f1))
        glUniform1f(location, f1);
}

void TSGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof floats))
        glUniform4f(location, f1, f2, f3, f4);
}

void TSGLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    // The count is in vec4 units: two of them make 8 floats, or 32 bytes with 4-byte floats.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void TSGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                  unsigned int numberOfMatrices)
{
    // Each matrix is 16 floats. GL_FALSE means GL takes them as column-major, without transposing.
    if (updateUniformLocation(location, matrices, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrices);
}

void TSGLProgram::setUniformsForBuiltins()
{
    mxMat4 matrixP;
    mxMat4 matrixMV;
    mxMat4 matrixMVP;
    mxGLGetMatrix(MX_GL_PROJECTION, &matrixP);
    mxGLGetMatrix(MX_GL_MODELVIEW, &matrixMV);
    // Combined once here, so a vertex shader need not multiply the two matrices for every vertex.
    mxMat4Multiply(&matrixMVP, &matrixP, &matrixMV);
    sendBuiltins(matrixP, matrixMV, matrixMVP);
}

// For vertices already in eye space: the model-view matrix is the identity, so the projection also
// serves as the combined matrix and no multiplication is needed.
void TSGLProgram::setUniformsForBuiltinsInEyeSpace()
{
    mxMat4 matrixP;
    mxMat4 identity;
    mxGLGetMatrix(MX_GL_PROJECTION, &matrixP);
    mxMat4Identity(&identity);
    sendBuiltins(matrixP, identity, matrixP);
}

void TSGLProgram::sendBuiltins(const mxMat4& projection, const mxMat4& modelView,
                               const mxMat4& modelViewProjection)
{
    setUniformLocationWithMatrix4fv(m_uniforms[kTSUniformPMatrix], projection.m, 1);
    setUniformLocationWithMatrix4fv(m_uniforms[kTSUniformMVMatrix], modelView.m, 1);
    setUniformLocationWithMatrix4fv(m_uniforms[kTSUniformMVPMatrix], modelViewProjection.m, 1);

    if (m_usesTime) {
        float time = static_cast<float>(shaderTime());
        // At time 2 this sends 0.2, 2, 4 and 8. While the frame count stands still the values
        // repeat, and the cache drops the GL call.
        setUniformLocationWith4f(m_uniforms[kTSUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(m_uniforms[kTSUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(m_uniforms[kTSUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    // The check also keeps programs without this uniform from advancing the process-wide rand
    // sequence.
    if (m_uniforms[kTSUniformRandom01] != -1) {
        // Where RAND_MAX is 2^31 - 1, this maps rand to the range 0 to 1: 1073741824 becomes about
        // 0.5.
        const float scale = 4.656613e-10f; // 2^-31
        float x = static_cast<float>(std::rand()) * scale;
        float y = static_cast<float>(std::rand()) * scale;
        float z = static_cast<float>(std::rand()) * scale;
        float w = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(m_uniforms[kTSUniformRandom01], x, y, z, w);
    }
}

} // namespace tessera
