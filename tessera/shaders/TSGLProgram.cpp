#include "shaders/TSGLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <uthash.h>

#include "base/TSDirector.h"
#include "math/GL/matrix.h"
#include "platform/TSCommon.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

/** The last value sent to one uniform location. */
struct _hashUniformEntry {
    GLvoid* value;
    unsigned int bytes;
    GLint location;
    UT_hash_handle hh;
};

namespace {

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
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_pHashForUniforms(nullptr), m_bUsesTime(false)
{
    std::memset(m_uUniforms, 0, sizeof m_uUniforms);
}

TSGLProgram::~TSGLProgram()
{
    if (m_uVertShader)
        glDeleteShader(m_uVertShader);
    if (m_uFragShader)
        glDeleteShader(m_uFragShader);
    if (m_uProgram)
        tsGLDeleteProgram(m_uProgram);

    _hashUniformEntry* entry = nullptr;
    _hashUniformEntry* tmp = nullptr;
    HASH_ITER(hh, m_pHashForUniforms, entry, tmp)
    {
        HASH_DEL(m_pHashForUniforms, entry);
        std::free(entry->value);
        std::free(entry);
    }
}

bool TSGLProgram::initWithShaderSources(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    m_uProgram = glCreateProgram();
    m_uVertShader = m_uFragShader = 0;

    if (vShaderByteArray && !compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray))
        return false;
    if (fShaderByteArray && !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
        return false;

    if (m_uVertShader)
        glAttachShader(m_uProgram, m_uVertShader);
    if (m_uFragShader)
        glAttachShader(m_uProgram, m_uFragShader);
    m_pHashForUniforms = nullptr;
    return true;
}

bool TSGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (!source)
        return false;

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
        logInfoLog(type == GL_VERTEX_SHADER ? "vertex shader does not compile" : "fragment shader does not compile",
                   *shader, false);
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

void TSGLProgram::addAttribute(const char* attributeName, GLuint index)
{
    glBindAttribLocation(m_uProgram, index, attributeName);
}

bool TSGLProgram::link()
{
    glLinkProgram(m_uProgram);

    if (m_uVertShader)
        glDeleteShader(m_uVertShader);
    if (m_uFragShader)
        glDeleteShader(m_uFragShader);
    m_uVertShader = m_uFragShader = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        logInfoLog("program does not link", m_uProgram, true);
        return false;
    }
    return true;
}

void TSGLProgram::updateUniforms()
{
    m_uUniforms[kTSUniformPMatrix] = glGetUniformLocation(m_uProgram, kTSUniformPMatrix_s);
    m_uUniforms[kTSUniformMVMatrix] = glGetUniformLocation(m_uProgram, kTSUniformMVMatrix_s);
    m_uUniforms[kTSUniformMVPMatrix] = glGetUniformLocation(m_uProgram, kTSUniformMVPMatrix_s);
    m_uUniforms[kTSUniformTime] = glGetUniformLocation(m_uProgram, kTSUniformTime_s);
    m_uUniforms[kTSUniformSinTime] = glGetUniformLocation(m_uProgram, kTSUniformSinTime_s);
    m_uUniforms[kTSUniformCosTime] = glGetUniformLocation(m_uProgram, kTSUniformCosTime_s);

    m_bUsesTime = m_uUniforms[kTSUniformTime] != -1 || m_uUniforms[kTSUniformSinTime] != -1 ||
                  m_uUniforms[kTSUniformCosTime] != -1;

    m_uUniforms[kTSUniformRandom01] = glGetUniformLocation(m_uProgram, kTSUniformRandom01_s);
    m_uUniforms[kTSUniformSampler] = glGetUniformLocation(m_uProgram, kTSUniformSampler_s);

    use();
    // Samplers read texture unit 0.
    setUniformLocationWith1i(m_uUniforms[kTSUniformSampler], 0);
}

void TSGLProgram::use()
{
    tsGLUseProgram(m_uProgram);
}

GLint TSGLProgram::getUniformLocationForName(const char* name) const
{
    if (!name || !m_uProgram)
        return -1;
    return glGetUniformLocation(m_uProgram, name);
}

bool TSGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    if (location < 0)
        return false;

    _hashUniformEntry* element = nullptr;
    HASH_FIND_INT(m_pHashForUniforms, &location, element);
    if (!element) {
        element = static_cast<_hashUniformEntry*>(std::calloc(1, sizeof(_hashUniformEntry)));
        if (!element)
            return true; // no room to cache: send it anyway
        element->location = location;
        element->value = std::malloc(bytes);
        if (!element->value) {
            std::free(element);
            return true;
        }
        std::memcpy(element->value, data, bytes);
        element->bytes = bytes;
        HASH_ADD_INT(m_pHashForUniforms, location, element);
        return true;
    }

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
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void TSGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                  unsigned int numberOfMatrices)
{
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
    mxMat4Multiply(&matrixMVP, &matrixP, &matrixMV);

    setUniformLocationWithMatrix4fv(m_uUniforms[kTSUniformPMatrix], matrixP.m, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kTSUniformMVMatrix], matrixMV.m, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kTSUniformMVPMatrix], matrixMVP.m, 1);

    if (m_bUsesTime) {
        float time = static_cast<float>(shaderTime());
        setUniformLocationWith4f(m_uUniforms[kTSUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(m_uUniforms[kTSUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(m_uUniforms[kTSUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    if (m_uUniforms[kTSUniformRandom01] != -1) {
        const float scale = 4.656613e-10f; // 2^-31
        float x = static_cast<float>(std::rand()) * scale;
        float y = static_cast<float>(std::rand()) * scale;
        float z = static_cast<float>(std::rand()) * scale;
        float w = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(m_uUniforms[kTSUniformRandom01], x, y, z, w);
    }
}

} // namespace tessera
