/*
 * Draws a texture as a grid of triangle strips and bends its texture coordinates to look like
 * water. buildGrid lays out the vertices and the undisturbed coordinates; touches put entries in
 * the ripple list through addRipple; update starts from the undisturbed coordinates and lets
 * disturb shift them for each live ripple; draw sends whichever set getDrawnTextureCoords picks.
 * The vertices themselves stay where they are, and only the part of the picture each one shows
 * changes. initWithGridTexture must succeed before a ripple is added, since addRipple reads the
 * texture and divides by its size.
 */
#include "board/pgeRippleSprite.h"

#include <cmath>

#include "director/TSDirector.h"
#include "input/TSTouch.h"
#include "input/TSTouchDispatcher.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"

using namespace tessera;

namespace {

const int kGridColumns = 60;
const int kGridRows = 40;
const double kTwoPi = 2.0 * 3.141592653589793;

// 2 pi in double precision times a single-precision quotient, then the sine in single precision.
float sineOfCycles(float cycles)
{
    return std::sin(static_cast<float>(kTwoPi * static_cast<double>(cycles)));
}

} // namespace

pgeRippleSprite* pgeRippleSprite::create(TSTexture2D* texture)
{
    auto* sprite = new pgeRippleSprite();
    if (!sprite->initWithGridTexture(texture)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

pgeRippleSprite::pgeRippleSprite() = default;

pgeRippleSprite::~pgeRippleSprite()
{
    TS_SAFE_RELEASE(m_rippleTexture);
}

bool pgeRippleSprite::initWithGridTexture(TSTexture2D* texture)
{
    if (!texture || !TSSprite::init())
        return false;
    // Retained before the old texture is released, so passing the one already held does not
    // destroy it.
    texture->retain();
    TS_SAFE_RELEASE(m_rippleTexture);
    m_rippleTexture = texture;
    m_gridColumns = kGridColumns;
    m_gridRows = kGridRows;
    m_textureSize = TSPoint(texture->getContentSize());
    buildGrid();
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTexture));
    return true;
}

void pgeRippleSprite::buildGrid()
{
    // Two vertices for each of the 61 column lines make 122 per strip, and 40 strips make 4880 in
    // all. Neighbouring strips repeat the vertices of their shared row.
    m_verticesPerStrip = (m_gridColumns + 1) * 2;
    m_vertexCount = m_verticesPerStrip * m_gridRows;
    const auto count = static_cast<size_t>(m_vertexCount);
    m_vertices.assign(count, TSPoint());
    m_textureCoords.assign(count, TSPoint());
    m_rippleCoords.assign(count, TSPoint());
    m_edgeFlags.assign(count, 0);

    const TSSize size = m_rippleTexture->getContentSize();
    const float maxS = m_rippleTexture->getMaxS();
    const float maxT = m_rippleTexture->getMaxT();
    size_t i = 0;
    // Each strip alternates between grid rows y and y + 1; texture rows run downward.
    for (int y = 0; y < m_gridRows; ++y) {
        for (int x = 0; x <= m_gridColumns; ++x) {
            for (int h = 0; h < 2; ++h) {
                const float u = static_cast<float>(x) / static_cast<float>(m_gridColumns);
                const float v = static_cast<float>(y + h) / static_cast<float>(m_gridRows);
                m_vertices[i] = TSPoint(u * size.width, v * size.height);
                // The bottom edge, v = 0, gets maxT and the top edge, v = 1, gets 0. Scaling by
                // maxS and maxT keeps the coordinates on the picture when it fills only part of
                // its texture.
                m_textureCoords[i] = TSPoint(u * maxS, maxT - v * maxT);
                m_edgeFlags[i] =
                    x == 0 || x == m_gridColumns || (y == 0 && h == 0) || (y == m_gridRows - 1 && h == 1);
                ++i;
            }
        }
    }
    m_rippleCoords = m_textureCoords;
}

void pgeRippleSprite::addRipple(const TSPoint& position, int type, float strength)
{
    _rippleData ripple;
    ripple.rippleType = type;
    ripple.center = position;
    const float maxS = m_rippleTexture->getMaxS();
    const float maxT = m_rippleTexture->getMaxT();
    // The same mapping as in buildGrid, so that disturb can subtract this centre from the
    // vertices' coordinates.
    ripple.centerCoordinate =
        TSPoint(position.x / m_textureSize.x * maxS, maxT - position.y / m_textureSize.y * maxT);
    ripple.strength = strength;
    m_rippleList.push_back(ripple);
}

void pgeRippleSprite::update(float dt)
{
    if (m_rippleList.empty())
        return;
    // Starting afresh each time keeps the shifts of earlier frames from piling up.
    m_rippleCoords = m_textureCoords;
    // Newest to oldest: each ripple moves the coordinates the newer ones left.
    for (auto it = m_rippleList.end(); it != m_rippleList.begin();) {
        --it;
        disturb(*it);
        // The radius is set after disturb and from the time before dt is added, so a new ripple
        // moves nothing in its first two updates. With steps of 0.1 s the third one works with 500
        // * 0.1 / 1.4, about 35.7 points.
        it->currentRadius = it->maxRadius * it->runTime / it->lifeTime;
        it->runTime += dt;
        // erase returns the next newer entry, and the decrement at the top of the loop then steps
        // to the next older one, so no ripple is skipped or handled twice.
        if (it->runTime >= it->lifeTime)
            it = m_rippleList.erase(it);
    }
}

void pgeRippleSprite::disturb(const _rippleData& ripple)
{
    // Nothing is reached before the front has left the centre.
    if (!(ripple.currentRadius > 0.0f))
        return;
    const float maxS = m_rippleTexture->getMaxS();
    const float maxT = m_rippleTexture->getMaxT();
    // update drops a ripple once runTime reaches lifeTime, so this stays above 0 here; at 0.7 s it
    // is 0.5.
    const float fade = 1.0f - ripple.runTime / ripple.lifeTime;
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        if (m_edgeFlags[i])
            continue;
        const float d = tsPointDistance(ripple.center, m_vertices[i]);
        if (d > ripple.currentRadius)
            continue;
        const float behindFront = ripple.currentRadius - d;
        float g;
        switch (ripple.rippleType) {
        case kRipplePulse:
            g = sineOfCycles(ripple.runTime / ripple.cycleTime);
            break;
        case kRippleWave:
            // The front covers maxRadius in lifeTime, so this is the time since it passed the
            // vertex, counted in wave periods. A vertex 100 points behind it was passed 0.28 s
            // ago, which is 1.12 cycles of 0.25 s.
            g = sineOfCycles(behindFront / ripple.maxRadius * ripple.lifeTime / ripple.cycleTime);
            break;
        default: {
            // At the front itself the quotient is infinite: at most 1.
            float k = ripple.maxRadius * ripple.cycleTime / ripple.lifeTime / behindFront;
            if (!(k <= 1.0f))
                k = 1.0f;
            // k is one wavelength, about 89.3 points, over the distance behind the front. The wave
            // keeps its full height within one wavelength of the front; at two wavelengths k is
            // 0.5 and the height a quarter.
            g = k * k * sineOfCycles(behindFront / ripple.maxRadius * ripple.lifeTime / ripple.cycleTime);
            break;
        }
        }
        // Falls from 1 at the centre to 0 at the front, so vertices the front has just reached do
        // not jump.
        g *= 1.0f - d / ripple.currentRadius;
        g *= fade;
        // Limits the shift to a tenth of a texture coordinate unit at strength 1.
        g *= 0.1f;
        g *= ripple.strength;

        // Away from the centre by g; a coordinate on the centre has no direction and stays.
        TSPoint p = m_rippleCoords[i];
        const TSPoint away = p - ripple.centerCoordinate;
        const float length = away.getLength();
        if (length > 0.0f)
            p = p + away * (g / length);
        p.x = std::fmin(std::fmax(p.x, 0.0f), maxS);
        p.y = std::fmin(std::fmax(p.y, 0.0f), maxT);
        m_rippleCoords[i] = p;
    }
}

void pgeRippleSprite::draw()
{
    if (!isVisible() || m_vertexCount == 0)
        return;
    tsGLEnable(m_glServerState);
    if (m_shaderProgram) {
        m_shaderProgram->use();
        m_shaderProgram->setUniformsForBuiltins();
    }
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagTexCoords);
    tsGLBindTexture2D(m_rippleTexture->getName());
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, getDrawnTextureCoords().data());
    // Each row is drawn by its own call, strip n starting at vertex n * 122, so no triangles join
    // the end of one row to the start of the next.
    for (int strip = 0; strip < m_gridRows; ++strip)
        tsGLDrawArrays(GL_TRIANGLE_STRIP, strip * m_verticesPerStrip, m_verticesPerStrip);
    tsDrawCallCounter += static_cast<unsigned int>(m_gridRows);
}

void pgeRippleSprite::onEnterTransitionFinished()
{
    TSSprite::onEnterTransitionFinished();
    TSDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
}

void pgeRippleSprite::onExit()
{
    TSSprite::onExit();
    TSDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

TSPoint pgeRippleSprite::touchPoint(TSTouch* touch)
{
    return convertToNodeSpace(TSDirector::sharedDirector()->convertToGL(touch->getLocationInView()));
}

bool pgeRippleSprite::isPointInside(const TSPoint& point)
{
    return point.x >= 0.0f && point.x <= m_textureSize.x && point.y >= 0.0f && point.y <= m_textureSize.y;
}

bool pgeRippleSprite::isTouchInside(TSTouch* touch)
{
    return isPointInside(touchPoint(touch));
}

bool pgeRippleSprite::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    if (!isTouchInside(touch))
        return false;
    tsTouchMoved(touch, event);
    return true;
}

// There is no bounds test here: a drag that leaves the picture goes on adding ripples, with
// centres outside it. Each move adds one more entry to the list.
void pgeRippleSprite::tsTouchMoved(TSTouch* touch, TSEvent*)
{
    addRipple(touchPoint(touch), kRippleFalloffWave, 1.0f);
}

void pgeRippleSprite::tsTouchEnded(TSTouch*, TSEvent*) {}

void pgeRippleSprite::tsTouchCancelled(TSTouch*, TSEvent*) {}
