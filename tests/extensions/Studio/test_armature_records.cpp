/*
 * Unit tests for the Studio armature records, the numbered easing curves and the helpers that
 * convert and combine transforms. Each test builds its own records, so no state passes between
 * tests and they may run in any order. The record tests go from default values through
 * differencing and copying to the containers that look records up by name. The easing tests call
 * the curves by number or directly, and check what happens with unknown numbers and with missing
 * or unusable parameters. The transform tests run records through a matrix and back, then into a
 * parent's space.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/utils/TransformUtil.h"
#include "Studio/Armature/utils/TweenFunction.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

constexpr float kPi = 3.14159265f;

/** Angles are equal when they differ by whole turns. */
void expectSameAngle(float actual, float expected)
{
    // std::remainder picks the nearest whole turn, so the result lies between minus and plus half
    // a turn. An angle just short of a full turn gives a small negative difference; std::fmod
    // would leave almost 2 pi and fail the check.
    const double difference = std::remainder(static_cast<double>(actual) - expected, 2 * 3.141592653589793);
    EXPECT_NEAR(difference, 0.0, 1e-5) << actual << " vs " << expected;
}

} // namespace

// Later tests build on these values without setting them: the alpha of 255 and the scale of 1 go
// straight into their expected sums and differences.
TEST(ArmatureRecords, NewRecordsHoldTheirDefaults)
{
    TSFrameData frame;
    EXPECT_EQ(frame.tweenEasing, kTweenLinear);
    EXPECT_TRUE(frame.isTween);
    EXPECT_EQ(frame.duration, 1);
    EXPECT_EQ(frame.displayIndex, 0);
    EXPECT_EQ(frame.blendFunc.src, 1u);
    EXPECT_EQ(frame.blendFunc.dst, 771u);
    EXPECT_EQ(frame.scaleX, 1.0f);
    EXPECT_EQ(frame.a, 255);
    EXPECT_FALSE(frame.isUseColorInfo);

    TSTextureData texture;
    EXPECT_EQ(texture.pivotX, 0.5f);
    EXPECT_EQ(texture.pivotY, 0.5f);
    TSMovementData movement;
    EXPECT_TRUE(movement.loop);
    EXPECT_EQ(movement.scale, 1.0f);
    EXPECT_EQ(TSDisplayData().displayType, kDisplayNone);
    // The sprite record has to replace the type its plain counterpart starts with.
    EXPECT_EQ(TSSpriteDisplayData().displayType, kDisplaySprite);
    EXPECT_EQ(TSArmatureData().dataVersion, kArmatureDataVersionDefault);
}

TEST(ArmatureRecords, SubtractLimitsSkewsOnceThenAddsTurnsAndTakesColourFromWhoeverHasIt)
{
    TSBaseData from;
    TSBaseData to;
    from.skewX = 3.0f;
    to.skewX = -3.0f;
    from.x = 1.0f;
    to.x = 4.0f;
    to.scaleY = 3.0f;

    TSBaseData limited;
    limited.subtract(&from, &to, true);
    // The raw difference is -3 - 3 = -6, more than half a turn, so one full turn is added and
    // leaves about 0.283. The tween then takes the short way round instead of nearly a whole turn
    // backwards.
    EXPECT_NEAR(limited.skewX, -6.0f + 2 * kPi, 1e-5);
    EXPECT_EQ(limited.x, 3.0f);
    // Scale is a plain difference too, 3 - 1 = 2, and not a ratio.
    EXPECT_EQ(limited.scaleY, 2.0f);
    TSBaseData unlimited;
    unlimited.subtract(&from, &to, false);
    EXPECT_FLOAT_EQ(unlimited.skewX, -6.0f);

    // No colour anywhere: the channels are cleared.
    EXPECT_EQ(limited.a, 0);
    EXPECT_FALSE(limited.isUseColorInfo);
    // Colour on one side only: the other side's 255 counts.
    to.isUseColorInfo = true;
    to.a = 100;
    TSBaseData coloured;
    coloured.subtract(&from, &to, true);
    // The alpha of from still has its default, so the result is 100 - 255 = -155. A difference
    // record may therefore hold channels outside 0 to 255.
    EXPECT_EQ(coloured.a, -155);
    EXPECT_TRUE(coloured.isUseColorInfo);
    // Channels set in code at the int limits: their difference stops at them.
    from.isUseColorInfo = true;
    from.a = from.r = INT_MAX;
    to.a = to.r = INT_MIN;
    coloured.subtract(&from, &to, true);
    // The true difference, INT_MIN - INT_MAX, does not fit an int, and plain int subtraction would
    // be undefined behaviour. The swapped call below covers the upper limit.
    EXPECT_EQ(coloured.a, INT_MIN);
    coloured.subtract(&to, &from, true);
    EXPECT_EQ(coloured.r, INT_MAX);

    // Whole turns are added after limiting, never limited themselves.
    to.tweenRotate = 1.0f;
    TSBaseData turned;
    turned.subtract(&from, &to, true);
    EXPECT_NEAR(turned.skewX, limited.skewX + 2 * kPi, 1e-5);
    // One turn is added to skewX but taken from skewY. The two skews of a plain rotation have
    // opposite signs, so both must move in opposite directions for the whole record to spin. Both
    // skewY inputs are 0, which leaves just the turn.
    EXPECT_NEAR(turned.skewY, -2 * kPi, 1e-5);
}

TEST(ArmatureRecords, FrameCopyOwnsItsEasingParametersAndKeepsItsIdAndStrings)
{
    TSFrameData source;
    const float params[] = {0.1f, 0.2f, 0.3f};
    source.setEasingParams(params, 3);
    source.duration = 7;
    source.tweenEasing = kTweenCustomEasing;
    source.frameID = 9;
    source.strEvent = "hit";
    source.x = 5.0f;

    TSFrameData copy;
    copy.copy(&source);
    // Changing the source after the copy shows whether the two records share one array: with a
    // shared pointer copy.easingParams[0] would read 9 below.
    source.easingParams[0] = 9.0f;
    ASSERT_EQ(copy.easingParamNumber, 3);
    EXPECT_EQ(copy.easingParams[0], 0.1f);
    EXPECT_EQ(copy.easingParams[2], 0.3f);
    EXPECT_EQ(copy.duration, 7);
    EXPECT_EQ(copy.tweenEasing, kTweenCustomEasing);
    // The source's id 9 and event "hit" are not carried over; the target keeps what it had, here
    // the defaults of a new frame.
    EXPECT_EQ(copy.frameID, 0);
    EXPECT_EQ(copy.strEvent, "");
    EXPECT_EQ(copy.x, 5.0f);

    TSFrameData plain;
    // Copying a frame without parameters must also drop the three held from the previous copy, or
    // the count and array would describe an easing the source does not have.
    copy.copy(&plain);
    EXPECT_EQ(copy.easingParamNumber, 0);
    EXPECT_EQ(copy.easingParams, nullptr);

    // From a plain transform record only the transform changes.
    TSBaseData base;
    base.y = 3.0f;
    copy.duration = 4;
    copy.copy(&base);
    EXPECT_EQ(copy.y, 3.0f);
    EXPECT_EQ(copy.duration, 4);
}

TEST(ArmatureRecords, ContainersKeepTheLastRecordOfANameAndListMovementsInOrderOfAddition)
{
    TSAnimationData animation;
    auto* first = new TSMovementData();
    first->name = "run";
    auto* second = new TSMovementData();
    second->name = "run";
    animation.addMovement(first);
    animation.addMovement(second);
    EXPECT_EQ(animation.getMovement("run"), second);
    // Lookup and name list treat a repeated name differently: the second "run" replaces the first
    // in lookup, yet each addition appends to the list. Its length can thus exceed the number of
    // movements that can be found.
    EXPECT_EQ(animation.movementNames, (std::vector<std::string>{"run", "run"}));
    first->release();
    second->release();

    TSArmatureData armature;
    auto* bone = new TSBoneData();
    bone->init();
    bone->name = "arm";
    armature.addBoneData(bone);
    // This gives up the reference that came with new. The armature must hold its own by now, since
    // the bone is still used below.
    bone->release();
    EXPECT_EQ(armature.getBoneData("arm"), bone);
    EXPECT_EQ(armature.getBoneData("leg"), nullptr);
    EXPECT_EQ(armature.getBoneData(nullptr), nullptr);
    // A bone without displays answers null for index 0, so callers have to check the result.
    EXPECT_EQ(bone->getDisplayData(0), nullptr);

    TSContourData contour;
    TSPoint point(1, 2);
    contour.addVertex(&point);
    ASSERT_EQ(contour.vertexList.count(), 1u);
    // The point is stored as a TSContourVertex2 object, hence the cast on the way out of the
    // untyped list.
    EXPECT_EQ(static_cast<TSContourVertex2*>(contour.vertexList.objectAtIndex(0))->y, 2.0f);

    TSBaseData colour;
    colour.r = 300;
    // The record's int channel is narrowed to a byte, not clamped to 255: 300 - 256 = 44.
    EXPECT_EQ(colour.getColor().r, 44);
}

// ---- Easing ----

TEST(TweenFunction, EveryCurveByNumberGivesItsValuesAtFiveFractions)
{
    struct Row {
        int type;
        float values[5]; // at t = 0, 0.25, 0.5, 0.75, 1
    };
    // Not all curves meet 0 and 1 exactly. Row 16 ends at 1 - 0.001 = 0.999, and row 18 starts at
    // half of 2^-10, about 0.000488, and ends as far below 1.
    const Row table[] = {
        {0, {0.000000f, 0.250000f, 0.500000f, 0.750000f, 1.000000f}},
        {1, {0.000000f, 0.076120f, 0.292893f, 0.617317f, 1.000000f}},
        {2, {0.000000f, 0.382683f, 0.707107f, 0.923880f, 1.000000f}},
        {3, {0.000000f, 0.146447f, 0.500000f, 0.853553f, 1.000000f}},
        {4, {0.000000f, 0.062500f, 0.250000f, 0.562500f, 1.000000f}},
        {5, {0.000000f, 0.437500f, 0.750000f, 0.937500f, 1.000000f}},
        {6, {0.000000f, 0.125000f, 0.500000f, 0.875000f, 1.000000f}},
        {7, {0.000000f, 0.015625f, 0.125000f, 0.421875f, 1.000000f}},
        {8, {0.000000f, 0.578125f, 0.875000f, 0.984375f, 1.000000f}},
        {9, {0.000000f, 0.062500f, 0.500000f, 0.937500f, 1.000000f}},
        {10, {0.000000f, 0.003906f, 0.062500f, 0.316406f, 1.000000f}},
        {11, {0.000000f, 0.683594f, 0.937500f, 0.996094f, 1.000000f}},
        {12, {0.000000f, 0.031250f, 0.500000f, 0.968750f, 1.000000f}},
        {13, {0.000000f, 0.000977f, 0.031250f, 0.237305f, 1.000000f}},
        {14, {0.000000f, 0.762695f, 0.968750f, 0.999023f, 1.000000f}},
        {15, {0.000000f, 0.015625f, 0.500000f, 0.984375f, 1.000000f}},
        {16, {0.000000f, 0.004524f, 0.030250f, 0.175777f, 0.999000f}},
        {17, {0.000000f, 0.823223f, 0.968750f, 0.994476f, 1.000000f}},
        {18, {0.000488f, 0.015625f, 0.500000f, 0.984375f, 0.999512f}},
        {19, {0.000000f, 0.031754f, 0.133975f, 0.338562f, 1.000000f}},
        {20, {0.000000f, 0.661438f, 0.866025f, 0.968246f, 1.000000f}},
        {21, {0.000000f, 0.066987f, 0.500000f, 0.933013f, 1.000000f}},
        {22, {0.000000f, -0.005524f, -0.015625f, 0.088388f, 1.000000f}},
        {23, {0.000000f, 0.911612f, 1.015625f, 1.005524f, 1.000000f}},
        {24, {0.000000f, -0.007813f, 0.500000f, 1.007812f, 1.000000f}},
        {25, {0.000000f, -0.064137f, -0.087698f, 0.182590f, 1.000000f}},
        {26, {0.000000f, 0.817410f, 1.087697f, 1.064137f, 1.000000f}},
        {27, {0.000000f, -0.099682f, 0.500000f, 1.099682f, 1.000000f}},
        {28, {0.000000f, 0.027344f, 0.234375f, 0.527344f, 1.000000f}},
        {29, {0.000000f, 0.472656f, 0.765625f, 0.972656f, 1.000000f}},
        {30, {0.000000f, 0.117188f, 0.500000f, 0.882812f, 1.000000f}},
    };
    const float fractions[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const Row& row : table) {
        for (int i = 0; i < 5; ++i) {
            // No parameters are passed, so the elastic curves, rows 22 to 24, run with a period of
            // 0.3. The tolerance leaves room for the table's six decimals.
            EXPECT_NEAR(TweenFunction::tweenTo(fractions[i], row.type, nullptr, 0), row.values[i], 2e-5)
                << "curve " << row.type << " at t = " << fractions[i];
        }
    }
    // Exact ends where the curves promise them.
    EXPECT_EQ(TweenFunction::expoEaseIn(0.0f), 0.0f);
    EXPECT_EQ(TweenFunction::expoEaseOut(1.0f), 1.0f);
    EXPECT_EQ(TweenFunction::bounceEaseOut(1.0f), 1.0f);
    // This is the lowest point between two bounces, where the squared term vanishes and only the
    // offset 0.75 remains.
    EXPECT_FLOAT_EQ(TweenFunction::bounceEaseOut(1.5f / 2.75f), 0.75f);
}

TEST(TweenFunction, UnknownTypesUseSineInOutAndParametersAreReadOnlyWhereThereAreEnough)
{
    // The table above covers 0 to 30, so 31 is the first number past its end. The cast gives the
    // braced list a single element type, which the loop needs.
    for (int type : {31, -2, static_cast<int>(kTweenEasingUnset)})
        EXPECT_FLOAT_EQ(TweenFunction::tweenTo(0.25f, type, nullptr, 0), TweenFunction::sineEaseInOut(0.25f));

    const float bezier[8] = {0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    // The y values 0, 0.1, 1, 1 are weighted 1, 3, 3, 1 at t = 0.5: (0.3 + 3 + 1) / 8 = 0.5375.
    // The fraction is used directly as the curve parameter; it is not first matched against the x
    // values.
    EXPECT_NEAR(TweenFunction::tweenTo(0.5f, kTweenCustomEasing, bezier, 8), 0.5375f, 1e-6);
    EXPECT_EQ(TweenFunction::tweenTo(0.0f, kTweenCustomEasing, bezier, 8), 0.0f);
    EXPECT_EQ(TweenFunction::tweenTo(1.0f, kTweenCustomEasing, bezier, 8), 1.0f);
    // Fewer than eight parameters hold no four control points: t passes unchanged.
    for (int count : {0, 1, 3, 5, 7})
        EXPECT_EQ(TweenFunction::tweenTo(0.3f, kTweenCustomEasing, bezier, count), 0.3f) << count;
    // A null array is caught even when the count claims eight values.
    EXPECT_EQ(TweenFunction::tweenTo(0.3f, kTweenCustomEasing, nullptr, 8), 0.3f);

    // The elastic period: params[0]; 0.3 without; in-out turns a period of 0 into 0.45;
    // in and out, which would divide by it, take 0.3.
    const float period[1] = {0.6f};
    // At t = 0.3 the decay factor is 2^-3 = 0.125. A period of 0.6 puts the sine at its peak,
    // giving 1 + 0.125; the default 0.3 puts it at its trough, giving 1 - 0.125.
    EXPECT_NEAR(TweenFunction::elasticEaseOut(0.3f, period, 1), 1.125f, 1e-5);
    EXPECT_NEAR(TweenFunction::elasticEaseOut(0.3f, nullptr, 0), 0.875f, 1e-5);
    const float zero[1] = {0.0f};
    const float inOutDefault[1] = {0.45f};
    EXPECT_NEAR(TweenFunction::elasticEaseInOut(0.3f, zero, 1),
                TweenFunction::elasticEaseInOut(0.3f, inOutDefault, 1), 1e-6);
    for (int type : {kTweenElasticEaseIn, kTweenElasticEaseOut, kTweenElasticEaseInOut}) {
        for (float t : {0.0f, 0.2f, 0.7f, 1.0f}) {
            const float value = TweenFunction::tweenTo(t, type, zero, 1);
            EXPECT_TRUE(std::isfinite(value)) << type << " at " << t;
            // The ends must be exact whatever the period, so that a tween starts and finishes on
            // its key values.
            if (t == 0.0f || t == 1.0f) {
                EXPECT_EQ(value, t);
            }
        }
    }
    EXPECT_FLOAT_EQ(TweenFunction::elasticEaseIn(0.7f, zero, 1), TweenFunction::elasticEaseIn(0.7f, nullptr, 0));
}

// ---- Transforms ----

TEST(TransformUtil, MatrixAndRecordConvertBothWaysAndConcatSubtractTheSixFields)
{
    struct Pose {
        float x, y, skewX, skewY, scaleX, scaleY;
    };
    // The first pose is a plain rotation with uneven scale, as its skews are opposite; the other
    // two are truly skewed. All scales are positive, because in a matrix a negative scale looks
    // the same as a half turn of that axis and could not be read back uniquely.
    const Pose poses[] = {{3, -4, 0.3f, -0.3f, 2, 0.5f}, {0, 0, 0.2f, 0.9f, 1, 1}, {-7, 1, -2.5f, 1.0f, 0.25f, 3}};
    for (const Pose& pose : poses) {
        TSBaseData node;
        node.x = pose.x;
        node.y = pose.y;
        node.skewX = pose.skewX;
        node.skewY = pose.skewY;
        node.scaleX = pose.scaleX;
        node.scaleY = pose.scaleY;
        AffineTransform matrix;
        TransformUtil::nodeToMatrix(node, matrix);
        TSBaseData back;
        TransformUtil::matrixToNode(matrix, back);
        EXPECT_NEAR(back.x, pose.x, 1e-5);
        EXPECT_NEAR(back.y, pose.y, 1e-5);
        // A matrix holds only sines and cosines, so an angle may come back a whole turn away from
        // the one put in.
        expectSameAngle(back.skewX, pose.skewX);
        expectSameAngle(back.skewY, pose.skewY);
        EXPECT_NEAR(back.scaleX, pose.scaleX, 1e-5);
        EXPECT_NEAR(back.scaleY, pose.scaleY, 1e-5);
    }

    TSBaseData target;
    TSBaseData source;
    source.x = 2;
    source.skewY = 0.5f;
    source.a = 7;
    TransformUtil::nodeConcat(target, source);
    EXPECT_EQ(target.x, 2.0f);
    EXPECT_EQ(target.skewY, 0.5f);
    // Concatenation adds field by field, scale included: 1 + 1 = 2, not 1 * 1. It is no matrix
    // product, and nodeSub undoes it by subtracting the same fields.
    EXPECT_EQ(target.scaleX, 2.0f);
    // Colour stays out of it: the source's alpha of 7 has no effect.
    EXPECT_EQ(target.a, 255);
    TransformUtil::nodeSub(target, source);
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.scaleX, 1.0f);
}

TEST(TransformUtil, FromParentExpressesARecordInItsParentsSpaceAndLeavesItUnderACollapsedParent)
{
    // A parent at (10, 20) turned a quarter: the point (15, 30) lies at (10, -5) in it.
    TSBaseData parent;
    parent.x = 10;
    parent.y = 20;
    // Opposite skews of equal size make a pure rotation. The offset from the parent is (5, 10);
    // its x axis now points along (0, 1) and its y axis along (-1, 0), which gives 10 and -5.
    parent.skewX = -kPi / 2;
    parent.skewY = kPi / 2;
    TSBaseData node;
    node.x = 15;
    node.y = 30;
    EXPECT_TRUE(TransformUtil::transformFromParent(node, parent));
    EXPECT_NEAR(node.x, 10.0f, 1e-4);
    EXPECT_NEAR(node.y, -5.0f, 1e-4);
    // The node had no rotation of its own, so inside the parent it carries the opposite of the
    // parent's.
    expectSameAngle(node.skewX, kPi / 2);
    expectSameAngle(node.skewY, -kPi / 2);
    EXPECT_NEAR(node.scaleX, 1.0f, 1e-5);

    // A parent scaled to 0, or whose axes fall on one line, has no inverse.
    TSBaseData flat;
    flat.scaleY = 0.0f;
    TSBaseData folded;
    // This skew lays the y axis onto the x axis. In float the cosine of kPi / 2 is about -4e-8
    // rather than 0, so the parent is only nearly singular and must be refused all the same.
    folded.skewX = kPi / 2;
    for (const TSBaseData* collapsed : {&flat, &folded}) {
        TSBaseData child;
        child.x = 15;
        child.y = 30;
        child.skewX = 0.25f;
        // On false the child must be untouched, with no field half converted, so the caller can go
        // on using its old values.
        EXPECT_FALSE(TransformUtil::transformFromParent(child, *collapsed));
        EXPECT_EQ(child.x, 15.0f);
        EXPECT_EQ(child.y, 30.0f);
        EXPECT_EQ(child.skewX, 0.25f);
        EXPECT_EQ(child.scaleX, 1.0f);
    }
}
