/*
 * Simulates a particle emitter: it reads settings from a dictionary, spawns particles at a steady
 * rate, and moves, ages and retires them in update(). Initialisation allocates one array of fixed
 * size and schedules the updates; configure() then fills in the settings, and loadTexture() finds
 * the picture. The first m_particleCount entries of the array are the living ones, and a death
 * moves the last of them into the gap. The place of a living particle goes to
 * updateQuadWithParticle, which is empty here and left to subclasses. In a batch node, atlasIndex
 * tells which quad of the system's run a particle owns.
 */
#include "particles/TSParticleSystem.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/TSCostBudget.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "files/base64.h"
#include "particles/TSParticleBatchNode.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"
#include "textures/internal/tsEmbeddedPicture.h"

namespace tessera {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr unsigned int kDefaultParticles = 150;
/** Room in an embedded picture's budget beside its bytes: zlib's memory and a window of work. */
constexpr size_t kInflationRoom = 256 * 1024;

/** One draw of rand() as a float in [-1, 1). */
inline float randomMinus1To1()
{
    return 2.0f * (static_cast<float>(std::rand()) * 4.656613e-10f) - 1.0f;
}

/** `value` plus `variance` times a fresh draw. */
inline float vary(float value, float variance)
{
    // A variance is half the width of the spread: 10 with a variance of 2 gives values from about
    // 8 to 12.
    return value + variance * randomMinus1To1();
}

/** max(0, value); NaN gives 0. */
inline float nonNegative(float value)
{
    // Written with this comparison because NaN fails it and so falls to the 0 branch.
    return value > 0.0f ? value : 0.0f;
}

float floatFor(TSDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->floatValue();
}

int intFor(TSDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->intValue();
}

tsColorRGBAF colorFor(TSDictionary* dictionary, const char* prefix)
{
    const std::string p(prefix);
    // The keys are built from the prefix: "startColor" reads startColorRed, startColorGreen,
    // startColorBlue and startColorAlpha.
    return tsColorRGBAF{floatFor(dictionary, (p + "Red").c_str()), floatFor(dictionary, (p + "Green").c_str()),
                        floatFor(dictionary, (p + "Blue").c_str()), floatFor(dictionary, (p + "Alpha").c_str())};
}

/** The folder part of a file name, up to and including its last '/'; "" without one. */
std::string folderOf(const std::string& name)
{
    const size_t slash = name.rfind('/');
    // "fx/fire.plist" gives "fx/", slash included, so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

TSParticleSystem::TSParticleSystem()
    : m_elapsed(0), m_gravity(), m_speed(0), m_speedVar(0), m_tangentialAccel(0), m_tangentialAccelVar(0),
      m_radialAccel(0), m_radialAccelVar(0), m_rotationIsDir(false), m_startRadius(0), m_startRadiusVar(0),
      m_endRadius(0), m_endRadiusVar(0), m_rotatePerSecond(0), m_rotatePerSecondVar(0), m_particles(nullptr),
      m_emitCounter(0), m_particleIdx(0), m_batchNode(nullptr), m_atlasIndex(0), m_allocatedParticles(0),
      m_active(true), m_particleCount(0), m_duration(0), m_sourcePosition(), m_posVar(), m_life(0), m_lifeVar(0),
      m_angle(0), m_angleVar(0), m_startSize(0), m_startSizeVar(0), m_endSize(0), m_endSizeVar(0),
      m_startColor{0, 0, 0, 0}, m_startColorVar{0, 0, 0, 0}, m_endColor{0, 0, 0, 0}, m_endColorVar{0, 0, 0, 0},
      m_startSpin(0), m_startSpinVar(0), m_endSpin(0), m_endSpinVar(0), m_emissionRate(0), m_totalParticles(0),
      m_texture(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_opacityModifyRGB(false),
      m_positionType(kParticlePositionTypeFree), m_autoRemoveOnFinish(false),
      m_emitterMode(kParticleEmitterTypeGravity)
{
}

TSParticleSystem::~TSParticleSystem()
{
    // free() pairs with the calloc() in initWithTotalParticles. The batch node is not released,
    // since setBatchNode takes no reference to it.
    std::free(m_particles);
    m_particles = nullptr;
    TS_SAFE_RELEASE(m_texture);
}

bool TSParticleSystem::init()
{
    return initWithTotalParticles(kDefaultParticles);
}

bool TSParticleSystem::initWithTotalParticles(unsigned int count)
{
    if (count == 0 || count > kParticleSystemMaxParticles) {
        return false;
    }
    // The new array is obtained before the old one is freed, so a failed allocation leaves the
    // system as it was.
    auto* particles = static_cast<tsParticle*>(std::calloc(count, sizeof(tsParticle)));
    if (!particles) {
        return false;
    }
    std::free(m_particles);
    m_particles = particles;
    m_totalParticles = count;
    m_allocatedParticles = count;
    m_particleCount = 0;
    // At first entry i owns slot i; update() reshuffles these numbers as particles die. Outside a
    // batch node they are not needed, and setBatchNode assigns them on joining one.
    if (m_batchNode) {
        for (unsigned int i = 0; i < count; ++i) {
            m_particles[i].atlasIndex = i;
        }
    }
    m_active = true;
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_positionType = kParticlePositionTypeFree;
    m_emitterMode = kParticleEmitterTypeGravity;
    m_autoRemoveOnFinish = false;
    // Particles move after the nodes and actions of the frame.
    scheduleUpdateWithPriority(1);
    return true;
}

bool TSParticleSystem::initWithFile(const char* plistFile)
{
    if (!plistFile) {
        return false;
    }
    // Kept as a member because loadTexture uses it to label the budget of an embedded picture.
    m_plistFile = TSFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    TSDictionary* dictionary = TSDictionary::createWithContentsOfFileThreadSafe(m_plistFile.c_str());
    if (!dictionary) {
        return false;
    }
    // The folder is cut from the name as the caller gave it, not from the resolved full path.
    const bool ok = initWithDictionary(dictionary, folderOf(plistFile).c_str());
    dictionary->release();
    return ok;
}

bool TSParticleSystem::initWithDictionary(TSDictionary* dictionary, const char* dirname)
{
    if (!dictionary) {
        return false;
    }
    // The count has to come first: configure() derives the emission rate from it, and
    // initWithTotalParticles would reset the blend pair and emitter mode that configure() reads.
    const int maxParticles = intFor(dictionary, "maxParticles");
    // The sign is tested before the cast, as a negative number would turn into a huge unsigned
    // count.
    if (maxParticles <= 0 || !initWithTotalParticles(static_cast<unsigned int>(maxParticles))) {
        return false;
    }
    // A system that cannot be configured is not left scheduled (the
    // scheduler holds a reference to it).
    if (!configure(dictionary, dirname)) {
        unscheduleUpdate();
        return false;
    }
    return true;
}

bool TSParticleSystem::configure(TSDictionary* dictionary, const char* dirname)
{
    m_angle = floatFor(dictionary, "angle");
    m_angleVar = floatFor(dictionary, "angleVariance");
    m_duration = floatFor(dictionary, "duration");
    // The blend factors are stored as the plain numbers of the OpenGL constants, such as 1 for
    // GL_ONE and 770 for GL_SRC_ALPHA.
    m_blendFunc.src = static_cast<GLenum>(intFor(dictionary, "blendFuncSource"));
    m_blendFunc.dst = static_cast<GLenum>(intFor(dictionary, "blendFuncDestination"));
    m_startColor = colorFor(dictionary, "startColor");
    m_startColorVar = colorFor(dictionary, "startColorVariance");
    m_endColor = colorFor(dictionary, "finishColor");
    m_endColorVar = colorFor(dictionary, "finishColorVariance");
    m_startSize = floatFor(dictionary, "startParticleSize");
    m_startSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    m_endSize = floatFor(dictionary, "finishParticleSize");
    m_endSizeVar = floatFor(dictionary, "finishParticleSizeVariance");
    // The emitter's place is the node's position.
    setPosition(TSPoint(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony")));
    m_posVar =
        TSPoint(floatFor(dictionary, "sourcePositionVariancex"), floatFor(dictionary, "sourcePositionVariancey"));
    m_startSpin = floatFor(dictionary, "rotationStart");
    m_startSpinVar = floatFor(dictionary, "rotationStartVariance");
    m_endSpin = floatFor(dictionary, "rotationEnd");
    m_endSpinVar = floatFor(dictionary, "rotationEndVariance");

    const int emitterType = intFor(dictionary, "emitterType");
    // The two modes read separate groups of keys, and the fields of the group not chosen keep
    // their earlier values. An unknown type fails, and initWithDictionary then takes the system
    // off the schedule.
    if (emitterType == kParticleEmitterTypeGravity) {
        m_emitterMode = kParticleEmitterTypeGravity;
        m_gravity = TSPoint(floatFor(dictionary, "gravityx"), floatFor(dictionary, "gravityy"));
        m_speed = floatFor(dictionary, "speed");
        m_speedVar = floatFor(dictionary, "speedVariance");
        m_radialAccel = floatFor(dictionary, "radialAcceleration");
        m_radialAccelVar = floatFor(dictionary, "radialAccelVariance");
        m_tangentialAccel = floatFor(dictionary, "tangentialAcceleration");
        m_tangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
        m_rotationIsDir = dictionary->valueForKey("rotationIsDir")->boolValue();
    } else if (emitterType == kParticleEmitterTypeRadius) {
        m_emitterMode = kParticleEmitterTypeRadius;
        // Particles travel from the start radius to the end radius, so maxRadius is where they
        // begin and minRadius where they finish. No variance is read for the end, so its spread is
        // 0.
        m_startRadius = floatFor(dictionary, "maxRadius");
        m_startRadiusVar = floatFor(dictionary, "maxRadiusVariance");
        m_endRadius = floatFor(dictionary, "minRadius");
        m_endRadiusVar = 0;
        m_rotatePerSecond = floatFor(dictionary, "rotatePerSecond");
        m_rotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
    } else {
        return false;
    }

    m_life = floatFor(dictionary, "particleLifespan");
    m_lifeVar = floatFor(dictionary, "particleLifespanVariance");
    // A life of 0 gives an infinite rate: every step fills the system.
    m_emissionRate = static_cast<float>(m_totalParticles) / m_life;

    // A batched system is drawn with the node's texture, so it loads none of its own.
    if (!m_batchNode) {
        m_opacityModifyRGB = false;
        return loadTexture(dictionary, dirname);
    }
    return true;
}

bool TSParticleSystem::loadTexture(TSDictionary* dictionary, const char* dirname)
{
    std::string name = dictionary->valueForKey("textureFileName")->getString();
    const std::string folder = dirname ? dirname : "";
    // The picture is looked for beside the description. With the folder "fx/", both "star.png" and
    // "old/star.png" become "fx/star.png", while "fx/star.png" stays as it is. A null dirname
    // leaves the name alone.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        if (dirname && name.substr(0, slash + 1) != folder) {
            name = folder + name.substr(slash + 1);
        }
    } else if (dirname && !name.empty()) {
        name = folder + name;
    }

    if (!name.empty()) {
        TSFileUtils* files = TSFileUtils::sharedFileUtils();
        // A missing file is not yet an error, since embedded data may still serve. The notice is
        // silenced for this one attempt, and the caller's setting is put back right after it.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(name.c_str());
        files->setPopupNotify(notify);
        if (texture) {
            setTexture(texture);
            return true;
        }
    }

    const TSString* data = dictionary->valueForKey("textureImageData");
    if (data->length() == 0) {
        // A texture that was named but cannot be loaded is a broken
        // description; one without any texture runs without one.
        return name.empty();
    }
    // Charged to the picture's budget as it inflates: zlib's memory and the
    // bytes the decoder reads, within what the picture its head announces
    // can need; every refusal is logged with its reason.
    const size_t pixelLimit = tsImagePixelLimit();
    TSCostBudget budget("embedded picture", m_plistFile.empty() ? name : m_plistFile,
                        tsImageDataLimit(pixelLimit) + kInflationRoom);
    // The data passes through three stages: base64 text to packed bytes, packed bytes to an image
    // file in memory, and that to pixels. Each buffer is deleted as soon as the next stage is done
    // with it, on the failure paths too.
    unsigned char* decoded = nullptr;
    const int decodedLength =
        tsBase64Decode(reinterpret_cast<const unsigned char*>(data->getCString()), data->length(), &decoded);
    if (!decoded || decodedLength <= 0) {
        delete[] decoded;
        budget.refuse("its textureImageData is not base64");
        return false;
    }
    unsigned char* inflated = nullptr;
    unsigned int inflatedLength = 0;
    {
        // The filter, and what it holds, lasts for the inflation alone.
        const std::unique_ptr<TSInflateFilter> filter = tsEmbeddedPictureFilter(pixelLimit, budget);
        // The output limit is cut to UINT_MAX because the parameter is an unsigned int; a plain
        // cast of a larger size_t would wrap to a small number.
        inflatedLength = ZipUtils::tsInflateMemoryCharged(
            decoded, static_cast<unsigned int>(decodedLength), &inflated,
            static_cast<unsigned int>(std::min<size_t>(tsImageDataLimit(pixelLimit), UINT_MAX)), budget,
            filter.get());
    }
    delete[] decoded;
    if (!inflated || inflatedLength == 0) {
        delete[] inflated;
        budget.refuse("its textureImageData is no zlib or gzip stream, or is damaged or cut short");
        return false;
    }
    auto* image = new TSImage();
    const bool decodedImage =
        image->initWithImageData(inflated, static_cast<long>(inflatedLength), kImageFormatUnknown, 0, 0, 8);
    delete[] inflated;
    if (!decodedImage) {
        image->release();
        budget.refuse("its picture does not decode");
        return false;
    }
    // Cached under the resolved name; without a name the texture is ours alone.
    TSTexture2D* texture =
        TSTextureCache::sharedTextureCache()->addImage(image, name.empty() ? nullptr : name.c_str());
    image->release();
    if (!texture) {
        return false;
    }
    setTexture(texture);
    // setTexture took a reference of its own, so the one that came with an uncached texture is
    // given up here. A named texture belongs to the cache and must not be released.
    if (name.empty()) {
        texture->release();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Emission and motion

bool TSParticleSystem::addParticle()
{
    // This limit is what keeps births inside the allocated array.
    if (m_particleCount >= m_totalParticles) {
        return false;
    }
    // The entry at m_particleCount is the first one not alive. initParticle leaves its atlasIndex
    // alone, so the newborn takes over the quad slot that an earlier death left there.
    initParticle(&m_particles[m_particleCount]);
    ++m_particleCount;
    return true;
}

void TSParticleSystem::initParticle(tsParticle* particle)
{
    // A life of 0 makes the divisions below infinite or NaN. They are not used: update() takes off
    // dt and tests timeToLive before it applies any rate, so such a particle dies in its first
    // step.
    particle->timeToLive = nonNegative(vary(m_life, m_lifeVar));

    particle->pos.x = vary(m_sourcePosition.x, m_posVar.x);
    particle->pos.y = vary(m_sourcePosition.y, m_posVar.y);

    tsColorRGBAF start;
    // Clamped because the variance can leave the range: 0.9 with a variance of 0.3 may reach 1.2.
    start.r = tsClampf(vary(m_startColor.r, m_startColorVar.r), 0, 1);
    start.g = tsClampf(vary(m_startColor.g, m_startColorVar.g), 0, 1);
    start.b = tsClampf(vary(m_startColor.b, m_startColorVar.b), 0, 1);
    start.a = tsClampf(vary(m_startColor.a, m_startColorVar.a), 0, 1);
    tsColorRGBAF end;
    end.r = tsClampf(vary(m_endColor.r, m_endColorVar.r), 0, 1);
    end.g = tsClampf(vary(m_endColor.g, m_endColorVar.g), 0, 1);
    end.b = tsClampf(vary(m_endColor.b, m_endColorVar.b), 0, 1);
    end.a = tsClampf(vary(m_endColor.a, m_endColorVar.a), 0, 1);
    const float life = particle->timeToLive;
    particle->color = start;
    // Rates per second, so that the end colour is reached just as the life runs out: red going
    // from 0.2 to 1.0 over 2 seconds changes by 0.4 a second.
    particle->deltaColor = tsColorRGBAF{(end.r - start.r) / life, (end.g - start.g) / life,
                                        (end.b - start.b) / life, (end.a - start.a) / life};

    const float startSize = nonNegative(vary(m_startSize, m_startSizeVar));
    particle->size = startSize;
    // The setting itself is compared, before any variance is added, because it may hold a marker
    // instead of a size. With the marker the particle keeps its start size for life.
    if (m_endSize == kParticleEndEqualToStart) {
        particle->deltaSize = 0;
    } else {
        const float endSize = nonNegative(vary(m_endSize, m_endSizeVar));
        particle->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = vary(m_startSpin, m_startSpinVar);
    const float endSpin = vary(m_endSpin, m_endSpinVar);
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    // Notes where the emitter stood at birth, in the same space in which update() measures it
    // later; the difference between the two is the emitter's travel. Grouped particles move with
    // the node and need no such note.
    if (m_positionType == kParticlePositionTypeFree) {
        particle->startPos = convertToWorldSpace(PointZero);
    } else if (m_positionType == kParticlePositionTypeRelative) {
        particle->startPos = m_position;
    }

    const float angle = vary(m_angle, m_angleVar) * kDegreesToRadians;

    if (m_emitterMode == kParticleEmitterTypeGravity) {
        // An angle of 90 degrees and a speed of 100 give a velocity of about (0, 100).
        const TSPoint direction(std::cos(angle), std::sin(angle));
        const float speed = vary(m_speed, m_speedVar);
        particle->dir = direction * speed;
        particle->radialAccel = vary(m_radialAccel, m_radialAccelVar);
        particle->tangentialAccel = vary(m_tangentialAccel, m_tangentialAccelVar);
        if (m_rotationIsDir) {
            // Replaces the start spin set above, while deltaRotation still applies from there on.
            // A particle with the velocity (0, 1) gets -90 degrees.
            particle->rotation = std::atan2(particle->dir.y, particle->dir.x) * -kRadiansToDegrees;
        }
    } else {
        const float startRadius = vary(m_startRadius, m_startRadiusVar);
        const float endRadius = vary(m_endRadius, m_endRadiusVar);
        particle->radius = startRadius;
        // As with the size, the marker is looked for in the setting and not in the varied value,
        // and it keeps the radius constant.
        particle->deltaRadius = m_endRadius == kParticleEndEqualToStart ? 0 : (endRadius - startRadius) / life;
        particle->angle = angle;
        particle->radiansPerSecond = vary(m_rotatePerSecond, m_rotatePerSecondVar) * kDegreesToRadians;
    }
}

void TSParticleSystem::resetSystem()
{
    m_active = true;
    m_elapsed = 0;
    // With no life left the particles are retired by the next update() of a visible system, which
    // also blanks their quads in a batch node. Setting the count to 0 here would leave those quads
    // drawn.
    for (unsigned int i = 0; i < m_particleCount; ++i) {
        m_particles[i].timeToLive = 0;
    }
}

bool TSParticleSystem::removeWhenFinished()
{
    if (!m_autoRemoveOnFinish || m_active || m_particleCount != 0) {
        return false;
    }
    // The scheduler and the parent both give up their references here, so the system may be
    // destroyed by the end of these steps. A caller that gets true must return at once without
    // touching a member.
    unscheduleUpdate();
    if (m_parent) {
        m_parent->removeChild(this, true);
    }
    return true;
}

void TSParticleSystem::update(float dt)
{
    if (m_active && m_emissionRate != 0) {
        const float rate = 1.0f / m_emissionRate;
        // A full system does not save up time: no burst follows when particles die.
        if (m_particleCount < m_totalParticles) {
            m_emitCounter += dt;
        }
        // Time that does not fill an interval is carried over: at 50 births a second the interval
        // is 0.02, so a step of 0.05 adds two particles and keeps 0.01 for the next step.
        while (m_particleCount < m_totalParticles && m_emitCounter > rate) {
            addParticle();
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        if (m_duration != kParticleDurationInfinity && m_duration < m_elapsed) {
            m_active = false;
            m_elapsed = m_duration;
            // Dropped because resetSystem() does not clear it, and a restart would otherwise begin
            // with time saved from the previous run.
            m_emitCounter = 0;
        }
    }
    // A system that stopped with nothing alive has nothing left to wait for.
    if (m_particleCount == 0 && removeWhenFinished()) {
        return;
    }

    m_particleIdx = 0;
    TSPoint currentPosition;
    // Taken once for the whole step, and in the same space as startPos, or the subtraction below
    // would mix two spaces.
    if (m_positionType == kParticlePositionTypeFree) {
        currentPosition = convertToWorldSpace(PointZero);
    } else if (m_positionType == kParticlePositionTypeRelative) {
        currentPosition = m_position;
    }

    // A hidden system still emits above, but its particles neither move nor age until it is
    // visible again.
    if (m_visible) {
        const bool gravityMode = m_emitterMode == kParticleEmitterTypeGravity;
        const bool grouped = m_positionType == kParticlePositionTypeGrouped;
        while (m_particleIdx < m_particleCount) {
            tsParticle* p = &m_particles[m_particleIdx];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                if (gravityMode) {
                    // The unit vector away from the origin (tsPointNormalize, kept
                    // inline in this loop); none at the origin itself.
                    TSPoint radial;
                    if (p->pos.x != 0 || p->pos.y != 0) {
                        const float length = std::sqrt(p->pos.x * p->pos.x + p->pos.y * p->pos.y);
                        // Very small coordinates can square to 0 although they are not 0
                        // themselves, and dividing by that length would give infinities.
                        radial = length == 0.0f ? TSPoint(1.0f, 0.0f) : p->pos / length;
                    }
                    // The radial vector after a quarter turn: (1, 0) becomes (0, 1). It has to be
                    // taken before the next line scales the radial vector.
                    const TSPoint tangential = TSPoint(-radial.y, radial.x) * p->tangentialAccel;
                    radial = radial * p->radialAccel;
                    // The velocity is updated first and the position then uses the new one: with
                    // dir.y at 10, gravity at -100, no other acceleration and a step of 0.1, dir.y
                    // falls to 0 and y does not change in this step.
                    p->dir = p->dir + ((radial + tangential) + m_gravity) * dt;
                    p->pos = p->pos + p->dir * dt;
                } else {
                    p->angle += p->radiansPerSecond * dt;
                    p->radius += p->deltaRadius * dt;
                    // Because of the minus signs, angle 0 puts the particle at (-radius, 0).
                    p->pos = TSPoint(-std::cos(p->angle) * p->radius, -std::sin(p->angle) * p->radius);
                }
                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                p->size = nonNegative(p->size + p->deltaSize * dt);
                p->rotation += p->deltaRotation * dt;

                // Takes back the emitter's travel since the birth. A free particle with pos.x 5,
                // born with the emitter at 100, gets 5 - (110 - 100) = -5 once the emitter is at
                // 110, which is still 105 in the world if nothing is scaled or rotated.
                TSPoint newPosition = grouped ? p->pos : p->pos - (currentPosition - p->startPos);
                if (m_batchNode) {
                    // The batch node draws without this node's transform.
                    newPosition = newPosition + m_position;
                }
                updateQuadWithParticle(p, newPosition);
                ++m_particleIdx;
            } else {
                // The freed slot number is saved before the entry is overwritten. The last living
                // particle moves in with its own slot, and the freed number goes to the entry that
                // drops out of the living range, so no two entries share a quad. With slots 0, 1,
                // 2, the death of the first leaves 2, 1, 0.
                const unsigned int currentIndex = p->atlasIndex;
                if (m_particleIdx != m_particleCount - 1) {
                    *p = m_particles[m_particleCount - 1];
                }
                if (m_batchNode) {
                    m_batchNode->disableParticle(m_atlasIndex + currentIndex);
                    m_particles[m_particleCount - 1].atlasIndex = currentIndex;
                }
                // m_particleIdx is not advanced, because the particle moved into this entry has
                // not been stepped yet.
                --m_particleCount;
                if (m_particleCount == 0 && removeWhenFinished()) {
                    return;
                }
            }
        }
    }
    // Batched quads were written for the node's atlas, which the node draws, so the hook for a
    // system's own drawing is skipped.
    if (!m_batchNode) {
        postStep();
    }
}

void TSParticleSystem::updateWithNoTime()
{
    update(0.0f);
}

void TSParticleSystem::updateQuadWithParticle(tsParticle*, const TSPoint&) {}

void TSParticleSystem::postStep() {}

// ---------------------------------------------------------------------------
// Texture and blending

void TSParticleSystem::setTexture(TSTexture2D* texture)
{
    if (texture == m_texture) {
        return;
    }
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_texture);
    m_texture = texture;
    // Which blend pair fits depends on the alpha of the texture, so it is settled again on each
    // change.
    updateBlendFunc();
}

void TSParticleSystem::updateBlendFunc()
{
    if (!m_texture) {
        return;
    }
    m_opacityModifyRGB = false;
    // Only the default pair is adapted. Premultiplied colours already contain their alpha, so the
    // pair stays and the flag records that opacity has to scale the RGB values too. For straight
    // alpha the source factor GL_SRC_ALPHA does that multiplication while blending.
    if (m_blendFunc.src == GL_ONE && m_blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        if (m_texture->hasPremultipliedAlpha()) {
            m_opacityModifyRGB = true;
        } else {
            m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        }
    }
}

void TSParticleSystem::setBlendFunc(_tsBlendFunc blendFunc)
{
    if (blendFunc.src != m_blendFunc.src || blendFunc.dst != m_blendFunc.dst) {
        m_blendFunc = blendFunc;
        // The caller's pair may be changed here: the default pair, given with a straight-alpha
        // texture, ends up as GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
        updateBlendFunc();
    }
}

bool TSParticleSystem::isBlendAdditive()
{
    return m_blendFunc.src == GL_SRC_ALPHA && m_blendFunc.dst == GL_ONE;
}

void TSParticleSystem::setBlendAdditive(bool additive)
{
    if (additive) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE};
    } else if (!m_texture || m_texture->hasPremultipliedAlpha()) {
        // Also the choice while there is no texture; a straight-alpha texture set later turns it
        // into the other pair through updateBlendFunc.
        m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    } else {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void TSParticleSystem::setBatchNode(TSParticleBatchNode* batchNode)
{
    if (batchNode == m_batchNode) {
        return;
    }
    m_batchNode = batchNode;
    if (batchNode) {
        // Entries that are not alive are numbered too, since later births take over their slots.
        // On leaving a node the numbers are left as they are and are renewed on the next joining.
        for (unsigned int i = 0; i < m_totalParticles; ++i) {
            m_particles[i].atlasIndex = i;
        }
    }
}

} // namespace tessera
