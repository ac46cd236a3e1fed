#ifndef TESSERA_TEXTURES_TSTEXTURETYPES_H
#define TESSERA_TEXTURES_TSTEXTURETYPES_H

#include "core/TSGeometry.h"

namespace tessera {

/** A 2D point of a GL vertex array. */
struct tsVertex2F {
    float x;
    float y;
};

/** A 3D position. */
struct tsVertex3F {
    float x;
    float y;
    float z;
};

/** Texture coordinates, 0..1 across the texture's pixel size. */
struct tsTexCoord2F {
    float u;
    float v;
};

/** One vertex of a textured quad as laid out in GL buffers (24 bytes). */
struct tsTexturedVertex3D {
    tsVertex3F vertices;    // bytes 0-11
    tsColorRGBA8 colors;    // bytes 12-15
    tsTexCoord2F texCoords; // bytes 16-23
};

/** Four vertices: top-left, bottom-left, top-right, bottom-right (96 bytes). */
struct tsTexturedQuad {
    tsTexturedVertex3D tl;
    tsTexturedVertex3D bl;
    tsTexturedVertex3D tr;
    tsTexturedVertex3D br;
};

static_assert(sizeof(tsTexturedVertex3D) == 24, "vertex records are packed for GL");
static_assert(sizeof(tsTexturedQuad) == 96, "quad records are packed for GL");

} // namespace tessera

#endif
