/*
 * Builds, copies, subtracts and looks up the records of a skeletal animation. Bones, tracks and
 * movements are keyed by the name they carry when added, so the name must be set first; displays,
 * frames, contours and vertices go into arrays in order of addition. A track is found by its
 * bone's name, and its frames then by index. Copying runs up the class chain, each level adding
 * its own fields, while subtraction turns two transforms into the difference between them.
 */
#include "Studio/Armature/TSArmatureData.h"

#include <algorithm>

#include "Studio/Armature/utils/TweenFunction.h"
#include "Studio/Armature/utils/armatureNumbers.h"

namespace tessera {
namespace extension {

namespace {

// Kept in double so the range test is finer than float: the float nearest pi (3.1415927) counts as
// greater and is wrapped to about -pi.
constexpr double kPi = 3.141592653589793;
/** Two pi in single precision. */
constexpr float kTwoPiF = 6.2831855f;

} // namespace

// ---- TSBaseData ----

TSBaseData::TSBaseData()
    : x(0.0f), y(0.0f), zOrder(0), skewX(0.0f), skewY(0.0f), scaleX(1.0f), scaleY(1.0f), tweenRotate(0.0f),
      isUseColorInfo(false), a(255), r(255), g(255), b(255)
{
}

// The TSObject part is default-constructed, so the new record takes only the transform and colour
// fields from the other.
TSBaseData::TSBaseData(const TSBaseData& other) : TSObject()
{
    TSBaseData::copy(&other);
}

TSBaseData& TSBaseData::operator=(const TSBaseData& other)
{
    if (this != &other) {
        TSObject::operator=(other);
        // The qualified call bypasses virtual dispatch: assigning through a TSBaseData reference
        // to a TSFrameData changes its base fields only, not its timing or easing.
        TSBaseData::copy(&other);
    }
    return *this;
}

TSBaseData::~TSBaseData() = default;

// A null source leaves the record unchanged.
void TSBaseData::copy(const TSBaseData* other)
{
    if (!other)
        return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    isUseColorInfo = other->isUseColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

namespace {

/**
 * to - from, taken wide and kept to the int range: the readers keep channels
 * to 0-255, but records made in code may hold any int.
 */
int channelDifference(int to, int from)
{
    // Widening one operand is enough to avoid signed overflow: 2147483647 minus -1 gives
    // 2147483648 before it is clamped.
    return static_cast<int>(clampToInt(static_cast<long long>(to) - from));
}

} // namespace

// Both records must be non-null. This record may be either of them, since each field is read
// before it is overwritten. Its zOrder and tweenRotate are left alone.
void TSBaseData::subtract(TSBaseData* from, TSBaseData* to, bool limit)
{
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // This record's own flag counts too, so once a subtraction has set it, later ones into the
    // same record keep computing colour.
    if (isUseColorInfo || from->isUseColorInfo || to->isUseColorInfo) {
        a = channelDifference(to->a, from->a);
        r = channelDifference(to->r, from->r);
        g = channelDifference(to->g, from->g);
        b = channelDifference(to->b, from->b);
        isUseColorInfo = true;
    } else {
        a = r = g = b = 0;
        isUseColorInfo = false;
    }

    // Takes the short way round: from -3.0 to 3.0 the difference 6.0 becomes about -0.28. Only one
    // turn is removed, so 10.0 becomes about 3.72.
    if (limit) {
        for (float* skew : {&skewX, &skewY}) {
            if (*skew > kPi)
                *skew -= kTwoPiF;
            else if (*skew < -kPi)
                *skew += kTwoPiF;
        }
    }

    // Must follow the limiting, which would otherwise take a requested turn off again: with equal
    // skews and tweenRotate 1, skewX ends at about 6.28 and skewY at about -6.28.
    if (to->tweenRotate != 0.0f) {
        skewX = static_cast<float>(skewX + to->tweenRotate * kPi * 2);
        skewY = static_cast<float>(skewY - to->tweenRotate * kPi * 2);
    }
}

// Leaves isUseColorInfo as it was; callers who want the colour taken into account set it
// themselves.
void TSBaseData::setColor(const tsColorRGBA8& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

tsColorRGBA8 TSBaseData::getColor()
{
    // The casts wrap rather than clamp, so a channel difference of -55 reads as 201.
    return tsColorRGBA8{static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                        static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
}

// ---- Displays ----

TSDisplayData::TSDisplayData() : displayType(kDisplayNone) {}

TSDisplayData::~TSDisplayData() = default;

void TSDisplayData::copy(TSDisplayData* other)
{
    if (!other)
        return;
    displayName = other->displayName;
    // The type is copied whatever the class of either record, so it can differ from the one the
    // constructor set.
    displayType = other->displayType;
}

TSSpriteDisplayData::TSSpriteDisplayData()
{
    displayType = kDisplaySprite;
}

void TSSpriteDisplayData::copy(TSDisplayData* other)
{
    TSDisplayData::copy(other);
    // A source that is null or not a sprite record leaves the present skin transform in place.
    if (auto* sprite = dynamic_cast<TSSpriteDisplayData*>(other))
        skinData.copy(&sprite->skinData);
}

TSArmatureDisplayData::TSArmatureDisplayData()
{
    displayType = kDisplayArmature;
}

TSParticleDisplayData::TSParticleDisplayData()
{
    displayType = kDisplayParticle;
}

// ---- Bones and armatures ----

TSBoneData::TSBoneData() = default;

TSBoneData::~TSBoneData() = default;

bool TSBoneData::init()
{
    return displayDataList.init();
}

void TSBoneData::addDisplayData(TSDisplayData* displayData)
{
    displayDataList.addObject(displayData);
}

TSDisplayData* TSBoneData::getDisplayData(int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= displayDataList.count())
        return nullptr;
    // The cast is unchecked, so the public list must hold nothing but TSDisplayData records.
    return static_cast<TSDisplayData*>(displayDataList.objectAtIndex(static_cast<unsigned int>(index)));
}

TSArmatureData::TSArmatureData() : dataVersion(kArmatureDataVersionDefault) {}

TSArmatureData::~TSArmatureData() = default;

bool TSArmatureData::init()
{
    return true;
}

void TSArmatureData::addBoneData(TSBoneData* boneData)
{
    boneDataDic.setObject(boneData, boneData->name);
}

TSBoneData* TSArmatureData::getBoneData(const char* boneName)
{
    // A null name is looked up as the empty string.
    return static_cast<TSBoneData*>(boneDataDic.objectForKey(boneName ? boneName : ""));
}

// ---- Frames and tracks ----

TSFrameData::TSFrameData()
    : frameID(0), duration(1), tweenEasing(kTweenLinear), easingParamNumber(0), easingParams(nullptr),
      isTween(true), displayIndex(0), blendFunc{1 /* GL_ONE */, 771 /* GL_ONE_MINUS_SRC_ALPHA */}
{
}

TSFrameData::~TSFrameData()
{
    delete[] easingParams;
}

void TSFrameData::copy(const TSBaseData* other)
{
    TSBaseData::copy(other);
    const auto* frame = dynamic_cast<const TSFrameData*>(other);
    // A source that is not a frame gives only its base fields. Copying onto itself must stop here,
    // because setEasingParams would free the array it is about to read.
    if (!frame || frame == this)
        return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
    // With no source array the count is passed as 0; a positive count with null parameters would
    // allocate zeros instead.
    setEasingParams(frame->easingParams, frame->easingParams ? frame->easingParamNumber : 0);
}

// The old array is freed first, so `params` must not point into it. Null `params` with a positive
// count gives that many zeros.
void TSFrameData::setEasingParams(const float* params, int count)
{
    delete[] easingParams;
    easingParams = nullptr;
    easingParamNumber = 0;
    if (count <= 0)
        return;
    easingParams = new float[static_cast<size_t>(count)];
    if (params)
        std::copy(params, params + count, easingParams);
    else
        std::fill(easingParams, easingParams + count, 0.0f);
    // Set last, so that if the allocation throws the record still consistently says it has no
    // parameters.
    easingParamNumber = count;
}

TSMovementBoneData::TSMovementBoneData() : delay(0.0f), scale(1.0f), duration(0.0f) {}

TSMovementBoneData::~TSMovementBoneData() = default;

bool TSMovementBoneData::init()
{
    return frameList.init();
}

void TSMovementBoneData::addFrameData(TSFrameData* frameData)
{
    frameList.addObject(frameData);
}

TSFrameData* TSMovementBoneData::getFrameData(int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= frameList.count())
        return nullptr;
    return static_cast<TSFrameData*>(frameList.objectAtIndex(static_cast<unsigned int>(index)));
}

TSMovementData::TSMovementData()
    : duration(0), scale(1.0f), durationTo(0), durationTween(0), loop(true), tweenEasing(kTweenLinear)
{
}

TSMovementData::~TSMovementData() = default;

void TSMovementData::addMovementBoneData(TSMovementBoneData* movBoneData)
{
    movBoneDataDic.setObject(movBoneData, movBoneData->name);
}

TSMovementBoneData* TSMovementData::getMovementBoneData(const char* boneName)
{
    return static_cast<TSMovementBoneData*>(movBoneDataDic.objectForKey(boneName ? boneName : ""));
}

TSAnimationData::TSAnimationData() = default;

TSAnimationData::~TSAnimationData() = default;

void TSAnimationData::addMovement(TSMovementData* movData)
{
    movementDataDic.setObject(movData, movData->name);
    // Adding "walk" twice leaves one stored movement but two listed names, and getMovementCount
    // returns 2.
    movementNames.push_back(movData->name);
}

TSMovementData* TSAnimationData::getMovement(const char* movementName)
{
    return static_cast<TSMovementData*>(movementDataDic.objectForKey(movementName ? movementName : ""));
}

// ---- Contours and textures ----

TSContourData::TSContourData() = default;

TSContourData::~TSContourData() = default;

bool TSContourData::init()
{
    return vertexList.init();
}

void TSContourData::addVertex(TSPoint* vertex)
{
    // Only the coordinates are taken; the point stays the caller's. Autorelease gives up the
    // maker's reference, leaving the list's own to keep the vertex alive.
    auto* contourVertex = new TSContourVertex2(vertex->x, vertex->y);
    contourVertex->autorelease();
    vertexList.addObject(contourVertex);
}

// The anchor is the image's centre until a pivot is set.
TSTextureData::TSTextureData() : height(0.0f), width(0.0f), pivotX(0.5f), pivotY(0.5f) {}

TSTextureData::~TSTextureData() = default;

bool TSTextureData::init()
{
    return contourDataList.init();
}

void TSTextureData::addContourData(TSContourData* contourData)
{
    contourDataList.addObject(contourData);
}

TSContourData* TSTextureData::getContourData(int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= contourDataList.count())
        return nullptr;
    return static_cast<TSContourData*>(contourDataList.objectAtIndex(static_cast<unsigned int>(index)));
}

} // namespace extension
} // namespace tessera
