#ifndef TESSERA_GAME_SCORELSPRITE_H
#define TESSERA_GAME_SCORELSPRITE_H

#include <string>

#include "core/TSGeometry.h"
#include "sprites/TSSprite.h"

namespace tessera {
class TSLabelAtlas;
}

/**
 * The large score of a popped group: after a delay it shows over the group,
 * rises while shrinking, then fades out and removes itself. The steps of
 * its size and opacity are per update; only the rise follows the frame
 * time. Its creator schedules its update.
 */
class ScoreLSprite : public tessera::TSSprite {
public:
    /** Null when the sprite cannot be made. */
    static ScoreLSprite* create();

    /**
     * Shows `text` in the digits of "number3" at `position` (moved in to
     * stay within the 320-point width), rising to `topY` once `delayMs`
     * milliseconds have passed.
     */
    void setupScoreText(const std::string& text, const tessera::TSPoint& position, float topY, float delayMs);
    /** One step; dt in seconds. */
    void update(float dt) override;

    tessera::TSLabelAtlas* getLabel() const { return m_label; }
    bool getIsFading() const { return m_isFading; }

private:
    float m_delayTime = 0.0f;   // ms
    float m_elapsedTime = 0.0f; // ms
    float m_topY = 0.0f;
    std::string m_text;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    bool m_isFading = false;
    float m_riseSpeed = 0.85f; // points per millisecond
    tessera::TSLabelAtlas* m_label = nullptr;
};

#endif
