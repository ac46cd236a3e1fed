#ifndef TESSERA_GAME_TSSHAKE_H
#define TESSERA_GAME_TSSHAKE_H

#include "actions/TSActionInterval.h"
#include "core/TSGeometry.h"

/**
 * Shakes its target around the position it had at the start, by a random
 * offset up to the strength on each axis that grows with the elapsed time:
 * the shake is strongest at the end. Stopping, at the end or early, puts
 * the target back at its start position.
 */
class TSShake : public tessera::TSActionInterval {
public:
    /** The same strength on both axes. */
    static TSShake* create(float duration, float strength);
    static TSShake* create(float duration, float strengthX, float strengthY);
    bool initWithDuration(float duration, float strengthX, float strengthY);
    using tessera::TSActionInterval::initWithDuration;

    /** A shake of the same duration and strengths. */
    tessera::TSObject* copyWithZone(tessera::CopyZone* zone) override;
    void update(float time) override;
    void startWithTarget(tessera::TSNode* target) override;
    void stop() override;

    float getStrengthX() const { return m_strengthX; }
    float getStrengthY() const { return m_strengthY; }

private:
    tessera::TSPoint m_startPosition;
    float m_strengthX = 0.0f;
    float m_strengthY = 0.0f;
};

#endif
