#ifndef TESSERA_GAME_SCORESPRITE_H
#define TESSERA_GAME_SCORESPRITE_H

#include "core/TSGeometry.h"
#include "sprites/TSSprite.h"

namespace tessera {
class TSDictionary;
}

/**
 * A flying number that carries the points of a popped star, or the bonus
 * of a level, to the score counter (VariableCell's score position). It
 * keeps its launch direction and slows down in steps as it nears the
 * counter; on arrival it hands its points to the state store's pending
 * score, once, and removes itself. Its creator schedules its update.
 */
class ScoreSprite : public tessera::TSSprite {
public:
    /** `isBonus`: it carries the end-of-level bonus. Null when the sprite cannot be made. */
    static ScoreSprite* create(bool isBonus);

    /** Launches the flight of `score` points from `from` and builds the number. */
    void startFlight(int score, const tessera::TSPoint& from);
    /** The number: digits of "number4", centred on the sprite. */
    void createScoreLabel();
    /** One step of the flight; dt in seconds. */
    void update(float dt) override;

    /**
     * A new autoreleased dictionary of the flight as texts: score, alpha,
     * isBonus, scale, oriDistance, the four velocities (x then y of each)
     * and the position.
     */
    tessera::TSDictionary* saveInfoToDictionary();
    /**
     * Restores the flight from what saveInfoToDictionary wrote (isBonus
     * excepted: create takes it) and builds the number. False, and the
     * sprite is left as it was, when an entry is missing or not in its form
     * or a number is not finite.
     */
    bool resetInfoFromDictionary(tessera::TSDictionary* info);

    int getScore() const { return m_score; }
    bool getIsBonus() const { return m_isBonus; }
    /** Fading and size values of the flight, kept for saving; they change nothing on screen. */
    float getAlpha() const { return m_alpha; }
    float getFlightScale() const { return m_scale; }
    float getOriDistance() const { return m_oriDistance; }

private:
    /** Calls visitor(key, field) for every saved value of `sprite` in the order of the file. */
    template <typename Sprite, typename Position, typename Visitor>
    static void visitSavedFields(Sprite& sprite, Position& position, Visitor& visitor);

    int m_score = 0;
    float m_alpha = 1.0f;
    bool m_isBonus = false;
    tessera::TSPoint m_vSpeed;      // full speed, points per millisecond
    tessera::TSPoint m_vSpeedHalf;  // half of it
    tessera::TSPoint m_vSpeedThird; // the launch direction times 0.2
    tessera::TSPoint m_vSpeedQ;     // the launch direction times 0.08
    float m_scale = 1.0f;
    float m_oriDistance = 0.0f;
    bool m_arrived = false;
};

#endif
