#ifndef TESSERA_TEXTURES_INTERNAL_TSTEXTUREUPLOAD_H
#define TESSERA_TEXTURES_INTERNAL_TSTEXTUREUPLOAD_H

// The steps every texture loader takes around its upload.

#include <GLES2/gl2.h>

#include "shaders/tsGLStateCache.h"

namespace tessera {

/** Drops the errors earlier GL calls left, so that an upload's own can be told. */
inline void tsGLDropErrors()
{
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

/**
 * A new 2D texture, bound through the state cache: `minFilter` for
 * minification, linear magnification, clamped to its edges.
 */
inline GLuint tsGLGenTexture2D(GLint minFilter)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    tsGLBindTexture2D(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

} // namespace tessera

#endif
