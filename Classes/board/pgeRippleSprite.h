#ifndef TESSERA_GAME_PGERIPPLESPRITE_H
#define TESSERA_GAME_PGERIPPLESPRITE_H

#include <list>
#include <vector>

#include "core/TSGeometry.h"
#include "input/TSTouchDelegateProtocol.h"
#include "sprites/TSSprite.h"

namespace tessera {
class TSTexture2D;
class TSTouch;
} // namespace tessera

/** How a ripple's wave height is computed; any other value behaves as kRippleFalloffWave. */
enum RippleType {
    kRipplePulse = 0,       // the whole disc rises and falls together
    kRippleWave = 1,        // a wave travelling outward
    kRippleFalloffWave = 2, // a travelling wave, strongest at its front
};

/**
 * A picture drawn as a grid of 60 by 40 cells on which water ripples spread
 * from touch points. Each ripple's front travels 500 points in 1.4 s while
 * its strength fades to nothing; it moves the texture coordinates of the
 * grid vertices it has reached, never those of the border, and never out of
 * the texture.
 *
 * The grid spans (0, 0) to the texture's content size in the sprite's node
 * space. The owner calls update every frame; between
 * onEnterTransitionFinished and onExit the sprite takes the touches that
 * start on the picture (priority 0, swallowed) and ripples under them.
 */
class pgeRippleSprite : public tessera::TSSprite, public tessera::TSTargetedTouchDelegate {
public:
    /** Null for a null texture or when the sprite cannot be made. */
    static pgeRippleSprite* create(tessera::TSTexture2D* texture);

    pgeRippleSprite();
    ~pgeRippleSprite() override;

    bool initWithGridTexture(tessera::TSTexture2D* texture);

    /** Starts a ripple at a point of the node space. */
    void addRipple(const tessera::TSPoint& position, int type, float strength);
    /** Advances the ripples by dt seconds. */
    void update(float dt) override;
    void onEnterTransitionFinished() override;
    void onExit() override;
    void draw() override;

    bool tsTouchBegan(tessera::TSTouch* touch, tessera::TSEvent* event) override;
    void tsTouchMoved(tessera::TSTouch* touch, tessera::TSEvent* event) override;
    void tsTouchEnded(tessera::TSTouch* touch, tessera::TSEvent* event) override;
    void tsTouchCancelled(tessera::TSTouch* touch, tessera::TSEvent* event) override;

    /** Within the picture (edges included), in node space. */
    bool isPointInside(const tessera::TSPoint& point);
    bool isTouchInside(tessera::TSTouch* touch);

    int getGridColumns() const { return m_gridColumns; }
    int getGridRows() const { return m_gridRows; }
    int getVertexCount() const { return m_vertexCount; }
    int getVerticesPerStrip() const { return m_verticesPerStrip; }
    const std::vector<tessera::TSPoint>& getVertices() const { return m_vertices; }
    const std::vector<tessera::TSPoint>& getTextureCoords() const { return m_textureCoords; }
    /** The texture coordinates drawn now: disturbed while a ripple lives. */
    const std::vector<tessera::TSPoint>& getDrawnTextureCoords() const
    {
        return m_rippleList.empty() ? m_textureCoords : m_rippleCoords;
    }
    unsigned int getRippleCount() const { return static_cast<unsigned int>(m_rippleList.size()); }

    /** One ripple. */
    struct _rippleData {
        bool isOrigin = true;
        bool spawnFlags[4] = {false, false, false, false};
        int rippleType = kRippleFalloffWave;
        tessera::TSPoint center;
        tessera::TSPoint centerCoordinate; // the centre in texture coordinates
        float maxRadius = 500.0f;
        float strength = 1.0f;
        float runTime = 0.0f; // seconds
        float currentRadius = 0.0f;
        float cycleTime = 0.25f; // seconds, the period of the wave
        float lifeTime = 1.4f;
    };

protected:
    /** (Re)builds the grid arrays for the texture. */
    void buildGrid();

private:
    tessera::TSPoint touchPoint(tessera::TSTouch* touch);
    void disturb(const _rippleData& ripple);

    tessera::TSTexture2D* m_rippleTexture = nullptr;
    int m_gridColumns = 0;
    int m_gridRows = 0;
    int m_verticesPerStrip = 0;
    int m_vertexCount = 0;
    std::vector<tessera::TSPoint> m_vertices;
    std::vector<tessera::TSPoint> m_textureCoords;
    std::vector<tessera::TSPoint> m_rippleCoords;
    std::vector<unsigned char> m_edgeFlags;
    std::list<_rippleData> m_rippleList; // oldest first
    tessera::TSPoint m_textureSize;
};

#endif
