/*
 * Draws flat-coloured outlines and fills straight from arrays in the caller's memory. The public
 * shapes differ only in GL mode, colour and how they build their points; each one ends in
 * drawPoints, which makes the single GL call. The program and its uniform locations are shared
 * file state, fetched on the first draw and kept until tsDrawFree. A draw after that fetches them
 * anew.
 */
#include "draw/tsDrawingPrimitives.h"

#include <GLES2/gl2.h>

#include "director/TSDirector.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

namespace {

bool s_initialized = false;
TSGLProgram* s_program = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
/** The colour of outlines. */
const tsColorRGBAF s_drawColor = {1, 1, 1, 1};

/** Program, colour and the position array; then one glDrawArrays. */
void drawPoints(GLenum mode, const TSPoint* points, unsigned int count, const tsColorRGBAF& color)
{
    // Cheap after the first success. If the program could not be had, s_program is still null and
    // the draw is skipped.
    tsDrawInit();
    if (!s_program || !points || count == 0) {
        return;
    }
    s_program->use();
    s_program->setUniformsForBuiltins();
    s_program->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition);
    // Stride 0 means tightly packed float pairs. GL reads the caller's memory during the draw call
    // below, so the points need to live only until this function returns.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, points);
    tsGLDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++tsDrawCallCounter;
}

} // namespace

void tsDrawInit()
{
    if (s_initialized) {
        return;
    }
    s_program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_Position_uColor);
    // s_initialized stays false here, so the next primitive tries the lookup again.
    if (!s_program) {
        return;
    }
    // This reference keeps the program alive for as long as the locations below are in use;
    // tsDrawFree gives it back.
    s_program->retain();
    s_colorLocation = glGetUniformLocation(s_program->getProgram(), "u_color");
    s_pointSizeLocation = glGetUniformLocation(s_program->getProgram(), "u_pointSize");
    s_initialized = true;
}

void tsDrawFree()
{
    TS_SAFE_RELEASE_NULL(s_program);
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    s_initialized = false;
}

void tsDrawPoly(const TSPoint* points, unsigned int count, bool closed)
{
    drawPoints(closed ? GL_LINE_LOOP : GL_LINE_STRIP, points, count, s_drawColor);
}

void tsDrawSolidPoly(const TSPoint* points, unsigned int count, tsColorRGBAF color)
{
    drawPoints(GL_TRIANGLE_FAN, points, count, color);
}

void tsDrawSolidRect(TSPoint origin, TSPoint destination, tsColorRGBAF color)
{
    // The corners run round the edge, as a fan needs. From (0,0) to (4,3) they are (0,0), (4,0),
    // (4,3), (0,3), giving two triangles that share the diagonal.
    const TSPoint corners[4] = {origin, TSPoint(destination.x, origin.y), destination,
                                TSPoint(origin.x, destination.y)};
    tsDrawSolidPoly(corners, 4, color);
}

} // namespace tessera
