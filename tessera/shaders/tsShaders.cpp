/*
 * Holds the GLSL sources of the built-in programs as exported string pointers, some of them
 * sharing one text. TS_MVPMatrix is used without a declaration because the program class puts the
 * built-in uniforms in front of each source; samplers and other uniforms are declared here. A
 * vertex and a fragment source work together only if their varyings agree in name and type. Each
 * vertex shader reads a_position solely in the product with TS_MVPMatrix, and the shader cache
 * marks its programs accordingly, so a new use of the position would break callers that pass
 * eye-space vertices.
 */
#include "shaders/tsShaders.h"

namespace tessera {

// Sources used by more than one program are kept once, in arrays, so that
// the exported pointers are set before any other code runs.

// Position + colour + texture coordinates: shared by the textured programs.
static const GLchar kPositionTextureColorVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const GLchar* tsPositionTextureColor_vert = kPositionTextureColorVert;

// Multiplies per component: vertex colour (1, 0.5, 0, 1) over texel (0.8, 0.8, 0.8, 1) gives (0.8,
// 0.4, 0, 1).
const GLchar* tsPositionTextureColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D TS_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(TS_Texture0, v_texCoord);
}
)";

// Tests the texture's alpha before the vertex colour is applied, so fading a node does not change
// its mask shape. With a threshold of 0.5, alpha 0.5 is dropped and 0.6 kept; at 0, the value of a
// uniform not yet set, only fully transparent texels go.
const GLchar* tsPositionTextureColorAlphaTest_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D TS_Texture0;
uniform float TS_alpha_value;

void main()
{
    vec4 texColor = texture2D(TS_Texture0, v_texCoord);
    // Fragments at or below the threshold are dropped (stencil masks).
    if (texColor.a <= TS_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const GLchar* tsPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Interpolated vertex colour only: the colour programs, whether the colour
// comes from the vertices or from a uniform.
static const GLchar kVaryingColorFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const GLchar* tsPositionColor_frag = kVaryingColorFrag;

// Position + texture coordinates: the plain texture program and the one
// tinted by a uniform colour.
static const GLchar kPositionTextureVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const GLchar* tsPositionTexture_vert = kPositionTextureVert;

const GLchar* tsPositionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;
uniform sampler2D TS_Texture0;

void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord);
}
)";

const GLchar* tsPositionTexture_uColor_vert = kPositionTextureVert;

// u_color is not one of the built-in uniforms, so the drawing code sets it itself; until then it
// is zero and the output is fully transparent black.
const GLchar* tsPositionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D TS_Texture0;

void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color;
}
)";

const GLchar* tsPositionTextureA8Color_vert = kPositionTextureColorVert;

// The texel's rgb is ignored, as an alpha-only texture samples it as zero and a plain product
// would turn black. Vertex colour (1, 0, 0, 0.8) with coverage 0.5 gives (1, 0, 0, 0.4), not
// premultiplied.
const GLchar* tsPositionTextureA8Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D TS_Texture0;

void main()
{
    // Colour from the vertices, coverage from the texture's alpha.
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(TS_Texture0, v_texCoord).a);
}
)";

// Passes the uniform colour through the varying so that the vertex-colour fragment source can be
// reused. u_pointSize matters only when drawing points.
const GLchar* tsPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const GLchar* tsPosition_uColor_frag = kVaryingColorFrag;

// Turns (1, 0.5, 0, 0.5) into (0.5, 0.25, 0, 0.5). Its varyings, v_color and v_texcoord, are named
// differently from those of the other programs, so it pairs only with the fragment source below.
const GLchar* tsPositionColorLengthTexture_vert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    // Premultiplied colour.
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = TS_MVPMatrix * a_position;
}
)";

// At (0.6, 0.6) the length is about 0.85 and step gives 1; at (0.9, 0.9) it is about 1.27 and the
// result is all zero. Such fragments are written as zero, not discarded, so they vanish only under
// suitable blending. Vertices that all carry (0, 0) give a solid fill. ES has no default float
// precision in fragment shaders, hence the mediump qualifiers.
const GLchar* tsPositionColorLengthTexture_frag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    // Inside the unit circle of texture coordinates: round dots and edges.
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Samples both textures at the same coordinates, so the mask must share the image's layout.
// Texture alpha 0.8 under mask alpha 0.5 leaves 0.4, then scaled by the vertex alpha; rgb is not
// scaled by the mask. Neither sampler is TS_Texture0, so the drawing code assigns their texture
// units.
const GLchar* tsExSwitchMask_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    vec4 maskColor = texture2D(u_mask, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(texColor.rgb, maskColor.a * texColor.a);
}
)";

} // namespace tessera
