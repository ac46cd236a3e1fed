/*
 * Declares the GLSL sources of the built-in programs as global pointers that are defined
 * elsewhere. Only the characters are const; the pointers themselves could be reassigned.
 */
#ifndef TESSERA_SHADERS_TSSHADERS_H
#define TESSERA_SHADERS_TSSHADERS_H

#include <GLES2/gl2.h>

namespace tessera {

// Sources of the built-in programs (the uniform prologue is added when they
// are compiled).
extern const GLchar* tsPosition_uColor_frag;
extern const GLchar* tsPosition_uColor_vert;

extern const GLchar* tsPositionColor_frag;
extern const GLchar* tsPositionColor_vert;

extern const GLchar* tsPositionTexture_frag;
extern const GLchar* tsPositionTexture_vert;

extern const GLchar* tsPositionTextureA8Color_frag;
extern const GLchar* tsPositionTextureA8Color_vert;

extern const GLchar* tsPositionTextureColor_frag;
extern const GLchar* tsPositionTextureColor_vert;

// Has no vertex source of its own here, so it must be linked with another program's vertex shader
// whose varyings match.
extern const GLchar* tsPositionTextureColorAlphaTest_frag;

extern const GLchar* tsPositionTexture_uColor_frag;
extern const GLchar* tsPositionTexture_uColor_vert;

extern const GLchar* tsPositionColorLengthTexture_frag;
extern const GLchar* tsPositionColorLengthTexture_vert;

extern const GLchar* tsExSwitchMask_frag;

} // namespace tessera

#endif
