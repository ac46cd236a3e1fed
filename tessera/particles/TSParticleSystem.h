#ifndef TESSERA_PARTICLES_TSPARTICLESYSTEM_H
#define TESSERA_PARTICLES_TSPARTICLESYSTEM_H

#include <string>

#include "core/TSGeometry.h"
#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {

class TSDictionary;
class TSParticleBatchNode;

/** Where particles live once emitted. */
enum ParticlePositionType {
    /** In the world: moving the emitter leaves them behind. */
    kParticlePositionTypeFree = 0,
    /** Relative to the emitter's parent: moving the emitter leaves them behind, moving its parent takes them along. */
    kParticlePositionTypeRelative = 1,
    /** Relative to the emitter: they follow it. */
    kParticlePositionTypeGrouped = 2,
};

/** How particles move. */
enum ParticleEmitterType {
    /** With a speed, a direction, gravity and radial and tangential acceleration. */
    kParticleEmitterTypeGravity = 0,
    /** On a circle whose radius and angle change with time. */
    kParticleEmitterTypeRadius = 1,
};

/** A duration that emits until the emitter is removed. */
constexpr float kParticleDurationInfinity = -1.0f;
/** An end size (or end radius) that keeps the start value. */
constexpr float kParticleEndEqualToStart = -1.0f;
/** The most particles one system holds: a draw call reaches that many quads with 16-bit indices. */
constexpr unsigned int kParticleSystemMaxParticles = 16384;

/** One particle. */
struct tsParticle {
    /** Position relative to the emitter's origin at emission time. */
    TSPoint pos;
    /** Where the emitter was at birth (world or parent space, by position type). */
    TSPoint startPos;
    tsColorRGBAF color;
    /** Colour change per second. */
    tsColorRGBAF deltaColor;
    /** Edge length of the quad, in points. */
    float size;
    float deltaSize;
    /** Degrees, clockwise on screen. */
    float rotation;
    float deltaRotation;
    /** Seconds left; the particle dies at 0 or less. */
    float timeToLive;
    /** Its quad within the system's run of a batch node's atlas. */
    unsigned int atlasIndex;
    /** Gravity mode: velocity in points per second. */
    TSPoint dir;
    float radialAccel;
    float tangentialAccel;
    /** Radius mode: radians. */
    float angle;
    float radiansPerSecond;
    float radius;
    float deltaRadius;
};

/**
 * An emitter node: it emits particles at a constant rate into a fixed array
 * (up to its total), moves them every frame in gravity or radius mode,
 * fades their colour, size and spin from start to end values and removes
 * them when their life runs out. Each live particle is handed to
 * updateQuadWithParticle, which a renderer (TSParticleSystemQuad) turns into
 * a quad. Variances draw from the C library's rand(): seed it for
 * repeatable runs. Main thread only.
 */
class TSParticleSystem : public TSNode, public TSTextureProtocol {
public:
    TSParticleSystem();
    ~TSParticleSystem() override;

    /** 150 particles. */
    bool init() override;
    /**
     * Room for `count` particles (1 .. kParticleSystemMaxParticles); also
     * schedules the per-frame update at priority 1 (after the actions).
     */
    virtual bool initWithTotalParticles(unsigned int count);
    /**
     * Loads a particle property list, its texture relative to the list's
     * folder. False when the list cannot be read or describes no system
     * (see initWithDictionary).
     */
    bool initWithFile(const char* plistFile);
    /**
     * Configures the system from a particle description. False for a
     * "maxParticles" outside 1 .. kParticleSystemMaxParticles, an unknown
     * "emitterType", or a texture that is named or embedded but cannot be
     * loaded; a description without any texture runs without one.
     */
    bool initWithDictionary(TSDictionary* dictionary, const char* dirname);

    /** The frame's step: emission, motion, removal of the dead, quads. */
    void update(float dt) override;
    /** A step of 0 seconds: rewrites every quad. */
    virtual void updateWithNoTime();

    /** Emits one particle; false when the system is full. */
    bool addParticle();
    void initParticle(tsParticle* particle);
    /** Emits again from the start; every live particle dies at the next update. */
    void resetSystem();

    /** The renderer's hook: one live particle at its drawing position. */
    virtual void updateQuadWithParticle(tsParticle* particle, const TSPoint& newPosition);
    /** The renderer's hook after the quads of a step (not called while batched). */
    virtual void postStep();
    /** Chooses the blend pair and colour premultiplying that the texture needs. */
    virtual void updateBlendFunc();

    // TSTextureProtocol
    TSTexture2D* getTexture() override { return m_texture; }
    /** Retains the new texture, releases the old and updates the blending. */
    void setTexture(TSTexture2D* texture) override;
    _tsBlendFunc getBlendFunc() override { return m_blendFunc; }
    void setBlendFunc(_tsBlendFunc blendFunc) override;

    virtual TSParticleBatchNode* getBatchNode() { return m_batchNode; }
    virtual void setBatchNode(TSParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex() { return m_atlasIndex; }
    virtual void setAtlasIndex(unsigned int atlasIndex) { m_atlasIndex = atlasIndex; }
    virtual unsigned int getParticleCount() { return m_particleCount; }
    virtual float getDuration() { return m_duration; }
    virtual void setDuration(float duration) { m_duration = duration; }
    virtual const TSPoint& getSourcePosition() { return m_sourcePosition; }
    virtual void setSourcePosition(const TSPoint& position) { m_sourcePosition = position; }
    virtual const TSPoint& getPosVar() { return m_posVar; }
    virtual void setPosVar(const TSPoint& posVar) { m_posVar = posVar; }
    virtual float getLife() { return m_life; }
    virtual void setLife(float life) { m_life = life; }
    virtual float getLifeVar() { return m_lifeVar; }
    virtual void setLifeVar(float lifeVar) { m_lifeVar = lifeVar; }
    virtual float getAngle() { return m_angle; }
    virtual void setAngle(float angle) { m_angle = angle; }
    virtual float getAngleVar() { return m_angleVar; }
    virtual void setAngleVar(float angleVar) { m_angleVar = angleVar; }

    // Gravity mode.
    virtual const TSPoint& getGravity() { return m_gravity; }
    virtual void setGravity(const TSPoint& gravity) { m_gravity = gravity; }
    virtual float getSpeed() { return m_speed; }
    virtual void setSpeed(float speed) { m_speed = speed; }
    virtual float getSpeedVar() { return m_speedVar; }
    virtual void setSpeedVar(float speedVar) { m_speedVar = speedVar; }
    virtual float getTangentialAccel() { return m_tangentialAccel; }
    virtual void setTangentialAccel(float accel) { m_tangentialAccel = accel; }
    virtual float getTangentialAccelVar() { return m_tangentialAccelVar; }
    virtual void setTangentialAccelVar(float accelVar) { m_tangentialAccelVar = accelVar; }
    virtual float getRadialAccel() { return m_radialAccel; }
    virtual void setRadialAccel(float accel) { m_radialAccel = accel; }
    virtual float getRadialAccelVar() { return m_radialAccelVar; }
    virtual void setRadialAccelVar(float accelVar) { m_radialAccelVar = accelVar; }
    virtual bool getRotationIsDir() { return m_rotationIsDir; }
    virtual void setRotationIsDir(bool rotationIsDir) { m_rotationIsDir = rotationIsDir; }

    // Radius mode.
    virtual float getStartRadius() { return m_startRadius; }
    virtual void setStartRadius(float radius) { m_startRadius = radius; }
    virtual float getStartRadiusVar() { return m_startRadiusVar; }
    virtual void setStartRadiusVar(float radiusVar) { m_startRadiusVar = radiusVar; }
    virtual float getEndRadius() { return m_endRadius; }
    virtual void setEndRadius(float radius) { m_endRadius = radius; }
    virtual float getEndRadiusVar() { return m_endRadiusVar; }
    virtual void setEndRadiusVar(float radiusVar) { m_endRadiusVar = radiusVar; }
    virtual float getRotatePerSecond() { return m_rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { m_rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() { return m_rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { m_rotatePerSecondVar = degrees; }

    /** Emitting. */
    virtual bool isActive() { return m_active; }
    /** The blend pair is (GL_SRC_ALPHA, GL_ONE). */
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool additive);
    virtual float getStartSize() { return m_startSize; }
    virtual void setStartSize(float size) { m_startSize = size; }
    virtual float getStartSizeVar() { return m_startSizeVar; }
    virtual void setStartSizeVar(float sizeVar) { m_startSizeVar = sizeVar; }
    virtual float getEndSize() { return m_endSize; }
    virtual void setEndSize(float size) { m_endSize = size; }
    virtual float getEndSizeVar() { return m_endSizeVar; }
    virtual void setEndSizeVar(float sizeVar) { m_endSizeVar = sizeVar; }
    virtual const tsColorRGBAF& getStartColor() { return m_startColor; }
    virtual void setStartColor(const tsColorRGBAF& color) { m_startColor = color; }
    virtual const tsColorRGBAF& getStartColorVar() { return m_startColorVar; }
    virtual void setStartColorVar(const tsColorRGBAF& color) { m_startColorVar = color; }
    virtual const tsColorRGBAF& getEndColor() { return m_endColor; }
    virtual void setEndColor(const tsColorRGBAF& color) { m_endColor = color; }
    virtual const tsColorRGBAF& getEndColorVar() { return m_endColorVar; }
    virtual void setEndColorVar(const tsColorRGBAF& color) { m_endColorVar = color; }
    virtual float getStartSpin() { return m_startSpin; }
    virtual void setStartSpin(float spin) { m_startSpin = spin; }
    virtual float getStartSpinVar() { return m_startSpinVar; }
    virtual void setStartSpinVar(float spinVar) { m_startSpinVar = spinVar; }
    virtual float getEndSpin() { return m_endSpin; }
    virtual void setEndSpin(float spin) { m_endSpin = spin; }
    virtual float getEndSpinVar() { return m_endSpinVar; }
    virtual void setEndSpinVar(float spinVar) { m_endSpinVar = spinVar; }
    virtual float getEmissionRate() { return m_emissionRate; }
    virtual void setEmissionRate(float rate) { m_emissionRate = rate; }
    virtual unsigned int getTotalParticles() { return m_totalParticles; }
    /** Stores the total; the renderer also makes room for it. */
    virtual void setTotalParticles(unsigned int total) { m_totalParticles = total; }
    virtual bool getOpacityModifyRGB() { return m_opacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool value) { m_opacityModifyRGB = value; }
    virtual ParticlePositionType getPositionType() { return m_positionType; }
    virtual void setPositionType(ParticlePositionType type) { m_positionType = type; }
    virtual bool isAutoRemoveOnFinish() { return m_autoRemoveOnFinish; }
    /** When set, the system leaves its parent once it has stopped emitting and holds no particle. */
    virtual void setAutoRemoveOnFinish(bool value) { m_autoRemoveOnFinish = value; }
    virtual ParticleEmitterType getEmitterMode() { return m_emitterMode; }
    virtual void setEmitterMode(ParticleEmitterType mode) { m_emitterMode = mode; }

    /** The full path of the property list the system was loaded from. */
    const std::string& getPlistFile() const { return m_plistFile; }
    /** Seconds since the start of the emission. */
    float getElapsed() const { return m_elapsed; }
    /** The particle records; the first getParticleCount are alive. */
    const tsParticle* getParticles() const { return m_particles; }
    /** Quads filled by the last step: what the renderer draws. */
    unsigned int getParticleIdx() const { return m_particleIdx; }

protected:
    /** Reads the description's values and texture into a system with room for its particles. */
    bool configure(TSDictionary* dictionary, const char* dirname);
    /** Loads the texture a description names or embeds; false when it names or embeds one that cannot be had. */
    bool loadTexture(TSDictionary* dictionary, const char* dirname);
    /** Leaves the parent when the emission is over and no particle is left; true when it left. */
    bool removeWhenFinished();

    std::string m_plistFile;
    float m_elapsed;

    TSPoint m_gravity;
    float m_speed;
    float m_speedVar;
    float m_tangentialAccel;
    float m_tangentialAccelVar;
    float m_radialAccel;
    float m_radialAccelVar;
    bool m_rotationIsDir;

    float m_startRadius;
    float m_startRadiusVar;
    float m_endRadius;
    float m_endRadiusVar;
    float m_rotatePerSecond;
    float m_rotatePerSecondVar;

    tsParticle* m_particles;
    float m_emitCounter;
    unsigned int m_particleIdx;
    /** Not retained: the batch node holds this system as a child. */
    TSParticleBatchNode* m_batchNode;
    unsigned int m_atlasIndex;
    unsigned int m_allocatedParticles;
    bool m_active;
    unsigned int m_particleCount;
    float m_duration;
    TSPoint m_sourcePosition;
    TSPoint m_posVar;
    float m_life;
    float m_lifeVar;
    float m_angle;
    float m_angleVar;
    float m_startSize;
    float m_startSizeVar;
    float m_endSize;
    float m_endSizeVar;
    tsColorRGBAF m_startColor;
    tsColorRGBAF m_startColorVar;
    tsColorRGBAF m_endColor;
    tsColorRGBAF m_endColorVar;
    float m_startSpin;
    float m_startSpinVar;
    float m_endSpin;
    float m_endSpinVar;
    float m_emissionRate;
    unsigned int m_totalParticles;
    TSTexture2D* m_texture;
    _tsBlendFunc m_blendFunc;
    bool m_opacityModifyRGB;
    ParticlePositionType m_positionType;
    bool m_autoRemoveOnFinish;
    ParticleEmitterType m_emitterMode;

private:
    TSParticleSystem(const TSParticleSystem&) = delete;
    TSParticleSystem& operator=(const TSParticleSystem&) = delete;
};

} // namespace tessera

#endif
