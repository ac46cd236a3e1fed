#ifndef TESSERA_DRAW_TSDRAWINGPRIMITIVES_H
#define TESSERA_DRAW_TSDRAWINGPRIMITIVES_H

#include "core/TSGeometry.h"

namespace tessera {

/*
 * Untextured shapes drawn at once, from inside a node's draw, in the current
 * model-view matrix with the program "ShaderPosition_uColor". Points go to
 * GL as they are stored (pairs of floats). Each call is one draw call.
 * GL thread only.
 */

/** Fetches the program and its uniform locations once; every primitive calls it. */
void tsDrawInit();
/** Releases the program; the next primitive fetches everything again. */
void tsDrawFree();

/** An outline in opaque white: a loop when `closed`, else a strip. */
void tsDrawPoly(const TSPoint* points, unsigned int count, bool closed);
/** A filled convex polygon (a fan from the first point). */
void tsDrawSolidPoly(const TSPoint* points, unsigned int count, tsColorRGBAF color);
/** A filled axis-aligned rectangle between two corners. */
void tsDrawSolidRect(TSPoint origin, TSPoint destination, tsColorRGBAF color);

} // namespace tessera

#endif
