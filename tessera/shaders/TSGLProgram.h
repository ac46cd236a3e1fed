#ifndef TESSERA_SHADERS_TSGLPROGRAM_H
#define TESSERA_SHADERS_TSGLPROGRAM_H

#include <GLES2/gl2.h>

#include "core/TSObject.h"
#include "math/mat4.h"

namespace tessera {

// Attribute names bound to the fixed indices of VertexAttrib.
#define kTSAttributeNameColor "a_color"
#define kTSAttributeNamePosition "a_position"
#define kTSAttributeNameTexCoord "a_texCoord"

// Built-in uniforms declared in front of every shader source (the sampler is
// declared by the fragment shaders themselves).
#define kTSUniformPMatrix_s "TS_PMatrix"
#define kTSUniformMVMatrix_s "TS_MVMatrix"
#define kTSUniformMVPMatrix_s "TS_MVPMatrix"
#define kTSUniformTime_s "TS_Time"
#define kTSUniformSinTime_s "TS_SinTime"
#define kTSUniformCosTime_s "TS_CosTime"
#define kTSUniformRandom01_s "TS_Random01"
#define kTSUniformSampler_s "TS_Texture0"
#define kTSUniformAlphaTestValue "TS_alpha_value"

/** Indices of the built-in uniform locations. */
enum {
    kTSUniformPMatrix,
    kTSUniformMVMatrix,
    kTSUniformMVPMatrix,
    kTSUniformTime,
    kTSUniformSinTime,
    kTSUniformCosTime,
    kTSUniformRandom01,
    kTSUniformSampler,
    kTSUniform_MAX,
};

struct _hashUniformEntry;

/**
 * One linked GL program: compiled with the built-in uniform prologue, the
 * engine's attributes bound to fixed indices, the built-in uniform locations
 * remembered, and the last value sent to each uniform cached so that
 * unchanged uniforms cost no GL call. Use: initWithShaderSources,
 * addAttribute for each attribute, link, updateUniforms. GL thread only.
 */
class TSGLProgram : public TSObject {
public:
    TSGLProgram();
    ~TSGLProgram() override;
    TSGLProgram(const TSGLProgram&) = delete;
    TSGLProgram& operator=(const TSGLProgram&) = delete;

    /**
     * Creates the program and compiles and attaches the given shaders (null
     * sources are skipped). False when a shader does not compile; its info
     * log is written with tsLog.
     */
    bool initWithShaderSources(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    /** Binds an attribute name to an index; before link. */
    void addAttribute(const char* attributeName, GLuint index);
    /** Links and deletes the shaders. False (with the info log in tsLog) when linking fails. */
    bool link();
    /** Reads the built-in uniform locations, makes the program current and points the sampler at unit 0. */
    void updateUniforms();
    /** Makes the program current through the GL state cache. */
    void use();

    /** Sends the matrices (and time and random values when used) from the matrix stacks. */
    void setUniformsForBuiltins();
    /**
     * The built-in uniforms for positions that the caller has already
     * transformed by the model-view matrix: the projection from its stack,
     * an identity model-view matrix, and the projection as the
     * model-view-projection matrix. These stay the same from draw to draw
     * within a frame, so the uniform cache sends them once. Only for a
     * program that uses its positions solely through TS_MVPMatrix.
     */
    void setUniformsForBuiltinsInEyeSpace();

    /**
     * True for a program whose vertex shader reads its position attribute
     * only in "TS_MVPMatrix * a_position" (every built-in program): its
     * callers may then pass positions in eye space with
     * setUniformsForBuiltinsInEyeSpace.
     */
    bool usesPositionOnlyThroughMVP() const { return m_positionOnlyThroughMVP; }
    void setUsesPositionOnlyThroughMVP(bool value) { m_positionOnlyThroughMVP = value; }

    /** Caches the value for `location`; true when it changed, i.e. it must be sent. */
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned int numberOfMatrices);

    /** Location of a uniform of the linked program (-1 when absent). */
    GLint getUniformLocationForName(const char* name) const;
    GLint getUniformLocation(int builtin) const { return m_uniforms[builtin]; }
    GLuint getProgram() const { return m_program; }
    bool usesTime() const { return m_usesTime; }

private:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void sendBuiltins(const mxMat4& projection, const mxMat4& modelView, const mxMat4& modelViewProjection);

    GLuint m_program;
    GLuint m_vertShader;
    GLuint m_fragShader;
    GLint m_uniforms[kTSUniform_MAX];
    _hashUniformEntry* m_hashForUniforms;
    bool m_usesTime;
    bool m_positionOnlyThroughMVP;
};

} // namespace tessera

#endif
