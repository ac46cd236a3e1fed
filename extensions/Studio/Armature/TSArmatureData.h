#ifndef TESSERA_STUDIO_ARMATURE_TSARMATUREDATA_H
#define TESSERA_STUDIO_ARMATURE_TSARMATUREDATA_H

#include <string>
#include <vector>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {
namespace extension {

/*
 * The records of a skeletal animation: armatures (trees of named bones and
 * what each can show), animations (movements holding one key-frame track per
 * bone) and skin textures (pivots and collision contours). They are plain
 * reference-counted objects: made with new, handed to a container that
 * retains them, released by their maker. Containers own what they hold.
 *
 * Units: positions in points with y up, skews in radians, scales as factors,
 * colour channels as integers (255 full; never clamped, differences may be
 * negative), durations and frame indexes in frames of the animation clock.
 */

/** What a display record shows. */
enum DisplayType {
    kDisplaySprite = 0,
    kDisplayArmature = 1,
    kDisplayParticle = 2,
    kDisplayNone = 3,
};

/** Data versions of the exported files (compared with a strict "less than"). */
constexpr float kArmatureDataVersionDefault = 0.1f;
/** From here on key frames are relative to the bone's rest transform. */
constexpr float kArmatureDataVersionRelativeFrames = 0.3f;
/** Below this the JSON reader makes consecutive frame skews continuous. */
constexpr float kArmatureDataVersionContinuousSkew = 1.0f;
/** From here on a JSON node keeps its colour in a "color" object. */
constexpr float kArmatureDataVersionColorObject = 1.1f;
/** From here on the XML reader takes positions and pivots from "tessera_" attributes. */
constexpr float kArmatureDataVersion2_0 = 2.0f;

/** The transform and colour of a bone, a key frame or a skin. */
class TSBaseData : public TSObject {
public:
    TSBaseData();
    TSBaseData(const TSBaseData& other);
    TSBaseData& operator=(const TSBaseData& other);
    ~TSBaseData() override;

    using TSObject::copy;
    /** Copies the transform and colour fields of `other`. */
    virtual void copy(const TSBaseData* other);
    /**
     * This record becomes `to` minus `from`. With `limit`, each skew is
     * brought once into [-pi, pi]; whole turns of `to` are added after that.
     */
    virtual void subtract(TSBaseData* from, TSBaseData* to, bool limit);
    virtual void setColor(const tsColorRGBA8& color);
    /** The channels cut to 8 bits each. */
    virtual tsColorRGBA8 getColor();

    float x;
    float y;
    int zOrder;
    float skewX;
    float skewY;
    float scaleX;
    float scaleY;
    /** Whole turns added when tweening towards this record. */
    float tweenRotate;
    bool isUseColorInfo;
    int a;
    int r;
    int g;
    int b;
};

/** One thing a bone can show. */
class TSDisplayData : public TSObject {
public:
    TSDisplayData();
    ~TSDisplayData() override;

    using TSObject::copy;
    virtual void copy(TSDisplayData* other);

    /** A DisplayType; the JSON reader keeps whatever number its file gives. */
    int displayType;
    /** The sprite-frame name, the child armature's name or the particle list's path. */
    std::string displayName;
};

class TSSpriteDisplayData : public TSDisplayData {
public:
    TSSpriteDisplayData();
    using TSDisplayData::copy;
    void copy(TSDisplayData* other) override;

    /** The skin's transform relative to its bone. */
    TSBaseData skinData;
};

class TSArmatureDisplayData : public TSDisplayData {
public:
    TSArmatureDisplayData();
};

class TSParticleDisplayData : public TSDisplayData {
public:
    TSParticleDisplayData();
};

/** One bone of an armature; its transform is the rest transform. */
class TSBoneData : public TSBaseData {
public:
    TSBoneData();
    ~TSBoneData() override;

    /** Fresh empty display list. */
    virtual bool init();
    void addDisplayData(TSDisplayData* displayData);
    /** The display at `index`; null outside the list. */
    TSDisplayData* getDisplayData(int index);

    std::string name;
    /** Empty for a root bone. */
    std::string parentName;
    TSArray displayDataList;
};

/** A tree of named bones. */
class TSArmatureData : public TSObject {
public:
    TSArmatureData();
    ~TSArmatureData() override;

    bool init();
    /** Stored under its name, replacing a bone of that name. */
    void addBoneData(TSBoneData* boneData);
    TSBoneData* getBoneData(const char* boneName);

    std::string name;
    TSDictionary boneDataDic;
    float dataVersion;
};

/** One key frame of one bone's track. */
class TSFrameData : public TSBaseData {
public:
    TSFrameData();
    ~TSFrameData() override;

    using TSBaseData::copy;
    /**
     * The base fields and, from another frame, its timing, easing (with an
     * own copy of the parameters), display and blending; never the frame id
     * or the event strings.
     */
    void copy(const TSBaseData* other) override;

    /** Takes `count` parameters from `params` (none when count is 0). */
    void setEasingParams(const float* params, int count);

    int frameID;
    int duration;
    /** A TSTweenType. */
    int tweenEasing;
    int easingParamNumber;
    /** easingParamNumber floats, owned; null when there are none. */
    float* easingParams;
    bool isTween;
    /** Index into the bone's display list; negative: none. */
    int displayIndex;
    _tsBlendFunc blendFunc;
    std::string strEvent;
    std::string strMovement;
    std::string strSound;
    std::string strSoundEffect;

private:
    TSFrameData(const TSFrameData&) = delete;
    TSFrameData& operator=(const TSFrameData&) = delete;
};

/** One bone's track in one movement. */
class TSMovementBoneData : public TSObject {
public:
    TSMovementBoneData();
    ~TSMovementBoneData() override;

    virtual bool init();
    void addFrameData(TSFrameData* frameData);
    /** The frame at `index`; null outside the track. */
    TSFrameData* getFrameData(int index);

    /** Start offset of the track as a fraction of one pass. */
    float delay;
    /** Factor on the track's pass length. */
    float scale;
    /** Frames of the track. */
    float duration;
    std::string name;
    TSArray frameList;
};

/** One movement (a named clip). */
class TSMovementData : public TSObject {
public:
    TSMovementData();
    ~TSMovementData() override;

    /** Stored under its name, replacing a track of that name. */
    void addMovementBoneData(TSMovementBoneData* movBoneData);
    TSMovementBoneData* getMovementBoneData(const char* boneName);

    std::string name;
    int duration;
    float scale;
    int durationTo;
    int durationTween;
    bool loop;
    /** A TSTweenType. */
    int tweenEasing;
    TSDictionary movBoneDataDic;
};

/** The movements of one armature; named after it. */
class TSAnimationData : public TSObject {
public:
    TSAnimationData();
    ~TSAnimationData() override;

    /** Stored under its name; the name is listed again even when it replaced one. */
    void addMovement(TSMovementData* movData);
    TSMovementData* getMovement(const char* movementName);
    int getMovementCount() const { return static_cast<int>(movementNames.size()); }

    std::string name;
    TSDictionary movementDataDic;
    /** Movement names in order of addition. */
    std::vector<std::string> movementNames;
};

/** One vertex of a collision contour. */
class TSContourVertex2 : public TSObject {
public:
    TSContourVertex2(float vx, float vy) : x(vx), y(vy) {}

    float x;
    float y;
};

/** A collision contour: vertices in polygon order. */
class TSContourData : public TSObject {
public:
    TSContourData();
    ~TSContourData() override;

    virtual bool init();
    virtual void addVertex(TSPoint* vertex);

    TSArray vertexList;
};

/** One skin image of an atlas. */
class TSTextureData : public TSObject {
public:
    TSTextureData();
    ~TSTextureData() override;

    virtual bool init();
    void addContourData(TSContourData* contourData);
    /** The contour at `index`; null outside the list. */
    TSContourData* getContourData(int index);

    float height;
    float width;
    /** Anchor as fractions of the width and height. */
    float pivotX;
    float pivotY;
    std::string name;
    TSArray contourDataList;
};

} // namespace extension
} // namespace tessera

#endif
