/*
 * Reads armature, animation and texture descriptions from XML and JSON texts and checks the
 * records that the shared data manager then holds. The hero exists in both formats: each reading
 * is tested against fixed values, and the XML records are kept past their unloading to be compared
 * field by field with the JSON ones. Smaller documents, each damaged or odd in one way, show which
 * defaults remain. Each text is loaded through an ArmatureFileSet and its records are looked up by
 * name in the manager, so checks must run while that file set is alive. The last tests count the
 * reader's name comparisons and load documents that cannot be parsed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "ArmatureTestFiles.h"
#include "HeroArmature.h"
#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TSDataReaderHelper.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "TextureTestFixture.h"
#include "gui/JsonValueHelper.h"
#include "sprites/TSSpriteFrameCache.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

// Records hold skews in radians, while the XML documents write them in degrees.
constexpr float kHalfPi = 1.5707964f;

// Passes a missing track on as a null frame, so that a caller needs only one assertion for both
// the track and the frame.
TSFrameData* frameOf(TSMovementBoneData* track, int index)
{
    return track ? track->getFrameData(index) : nullptr;
}

// ---- Field-by-field comparison of two record trees ----

void expectSameBase(const TSBaseData& a, const TSBaseData& b, const std::string& where)
{
    SCOPED_TRACE(where);
    // Positions and angles get a tolerance because the two readers reach them by different
    // arithmetic, such as the XML one's turning degrees into radians; orders, flags and colours
    // must agree exactly.
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_EQ(a.zOrder, b.zOrder);
    EXPECT_NEAR(a.skewX, b.skewX, 1e-5);
    EXPECT_NEAR(a.skewY, b.skewY, 1e-5);
    EXPECT_NEAR(a.scaleX, b.scaleX, 1e-5);
    EXPECT_NEAR(a.scaleY, b.scaleY, 1e-5);
    EXPECT_EQ(a.tweenRotate, b.tweenRotate);
    EXPECT_EQ(a.isUseColorInfo, b.isUseColorInfo);
    EXPECT_EQ(a.a, b.a);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    EXPECT_EQ(a.b, b.b);
}

// Walks the bones of `a` and looks each up by name in `b`. The counts are compared first, because
// a bone that only `b` has would never be visited. A failed ASSERT leaves this function only, so
// the calling test goes on.
void expectSameArmature(TSArmatureData* a, TSArmatureData* b)
{
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->dataVersion, b->dataVersion);
    ASSERT_EQ(a->boneDataDic.count(), b->boneDataDic.count());
    for (TSDictElement* element = a->boneDataDic.firstElement(); element;
         element = a->boneDataDic.nextElement(element)) {
        auto* boneA = static_cast<TSBoneData*>(element->getObject());
        TSBoneData* boneB = b->getBoneData(element->getStrKey());
        ASSERT_NE(boneB, nullptr) << boneA->name;
        expectSameBase(*boneA, *boneB, "bone " + boneA->name);
        EXPECT_EQ(boneA->name, boneB->name);
        EXPECT_EQ(boneA->parentName, boneB->parentName);
        // The loop below indexes both lists with one counter, so their lengths must agree before
        // it starts.
        ASSERT_EQ(boneA->displayDataList.count(), boneB->displayDataList.count()) << boneA->name;
        for (int i = 0; i < static_cast<int>(boneA->displayDataList.count()); ++i) {
            TSDisplayData* displayA = boneA->getDisplayData(i);
            TSDisplayData* displayB = boneB->getDisplayData(i);
            EXPECT_EQ(displayA->displayType, displayB->displayType);
            EXPECT_EQ(displayA->displayName, displayB->displayName);
            auto* spriteA = dynamic_cast<TSSpriteDisplayData*>(displayA);
            auto* spriteB = dynamic_cast<TSSpriteDisplayData*>(displayB);
            // Either both displays are sprites or neither is. After this line, a non-null spriteA
            // means that spriteB can be used too.
            ASSERT_EQ(spriteA == nullptr, spriteB == nullptr);
            if (spriteA)
                expectSameBase(spriteA->skinData, spriteB->skinData, "skin " + spriteA->displayName);
        }
    }
}

// Compares two key frames, the shared base fields through expectSameBase() and the rest exactly.
// `where` names the movement, track and frame in the failure message, as the comparison runs deep
// inside nested loops.
void expectSameFrame(TSFrameData* a, TSFrameData* b, const std::string& where)
{
    ASSERT_TRUE(a && b) << where;
    expectSameBase(*a, *b, where);
    SCOPED_TRACE(where);
    EXPECT_EQ(a->frameID, b->frameID);
    EXPECT_EQ(a->duration, b->duration);
    EXPECT_EQ(a->tweenEasing, b->tweenEasing);
    // A differing count must stop the comparison here, since the loop would otherwise read past
    // the shorter parameter list.
    ASSERT_EQ(a->easingParamNumber, b->easingParamNumber);
    for (int i = 0; i < a->easingParamNumber; ++i)
        EXPECT_EQ(a->easingParams[i], b->easingParams[i]);
    EXPECT_EQ(a->isTween, b->isTween);
    EXPECT_EQ(a->displayIndex, b->displayIndex);
    EXPECT_EQ(a->blendFunc.src, b->blendFunc.src);
    EXPECT_EQ(a->blendFunc.dst, b->blendFunc.dst);
    EXPECT_EQ(a->strEvent, b->strEvent);
    EXPECT_EQ(a->strMovement, b->strMovement);
    EXPECT_EQ(a->strSound, b->strSound);
    EXPECT_EQ(a->strSoundEffect, b->strSoundEffect);
}

// Descends from movements to tracks to key frames. The movement names are compared as a whole
// list, so their order has to match as well, while tracks are matched by bone name and may be
// stored in any order.
void expectSameAnimation(TSAnimationData* a, TSAnimationData* b)
{
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, b->name);
    ASSERT_EQ(a->movementNames, b->movementNames);
    for (const std::string& name : a->movementNames) {
        TSMovementData* movA = a->getMovement(name.c_str());
        TSMovementData* movB = b->getMovement(name.c_str());
        ASSERT_TRUE(movA && movB) << name;
        EXPECT_EQ(movA->duration, movB->duration) << name;
        EXPECT_EQ(movA->scale, movB->scale) << name;
        EXPECT_EQ(movA->durationTo, movB->durationTo) << name;
        EXPECT_EQ(movA->durationTween, movB->durationTween) << name;
        EXPECT_EQ(movA->loop, movB->loop) << name;
        EXPECT_EQ(movA->tweenEasing, movB->tweenEasing) << name;
        ASSERT_EQ(movA->movBoneDataDic.count(), movB->movBoneDataDic.count()) << name;
        for (TSDictElement* element = movA->movBoneDataDic.firstElement(); element;
             element = movA->movBoneDataDic.nextElement(element)) {
            auto* trackA = static_cast<TSMovementBoneData*>(element->getObject());
            TSMovementBoneData* trackB = movB->getMovementBoneData(element->getStrKey());
            const std::string where = name + "/" + trackA->name;
            ASSERT_NE(trackB, nullptr) << where;
            // The delay may differ by a few steps of float precision; the scale and duration
            // beside it may not differ at all.
            EXPECT_FLOAT_EQ(trackA->delay, trackB->delay) << where;
            EXPECT_EQ(trackA->scale, trackB->scale) << where;
            EXPECT_EQ(trackA->duration, trackB->duration) << where;
            ASSERT_EQ(trackA->frameList.count(), trackB->frameList.count()) << where;
            for (int i = 0; i < static_cast<int>(trackA->frameList.count()); ++i)
                expectSameFrame(trackA->getFrameData(i), trackB->getFrameData(i),
                                where + " frame " + std::to_string(i));
        }
    }
}

// Compares pivots, sizes and contours. Vertices are matched by position in the list, so a contour
// stored in the opposite direction counts as different.
void expectSameTexture(TSTextureData* a, TSTextureData* b)
{
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, b->name);
    EXPECT_FLOAT_EQ(a->pivotX, b->pivotX) << a->name;
    EXPECT_FLOAT_EQ(a->pivotY, b->pivotY) << a->name;
    EXPECT_EQ(a->width, b->width) << a->name;
    EXPECT_EQ(a->height, b->height) << a->name;
    ASSERT_EQ(a->contourDataList.count(), b->contourDataList.count()) << a->name;
    for (int i = 0; i < static_cast<int>(a->contourDataList.count()); ++i) {
        TSArray& verticesA = a->getContourData(i)->vertexList;
        TSArray& verticesB = b->getContourData(i)->vertexList;
        ASSERT_EQ(verticesA.count(), verticesB.count());
        for (unsigned int v = 0; v < verticesA.count(); ++v) {
            auto* vertexA = static_cast<TSContourVertex2*>(verticesA.objectAtIndex(v));
            auto* vertexB = static_cast<TSContourVertex2*>(verticesB.objectAtIndex(v));
            EXPECT_EQ(vertexA->x, vertexB->x) << a->name << " vertex " << v;
            EXPECT_EQ(vertexA->y, vertexB->y) << a->name << " vertex " << v;
        }
    }
}

/** The hero's records as both formats must give them. */
void expectHeroRecords(TSArmatureDataManager* manager)
{
    TSArmatureData* armature = manager->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->dataVersion, kArmatureDataVersionDefault);
    ASSERT_EQ(armature->boneDataDic.count(), 3u);
    TSBoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_EQ(arm->zOrder, 2);
    // A bone can carry displays of different kinds: here an image comes first and a nested
    // armature second, and key frames choose between them by index.
    ASSERT_EQ(arm->displayDataList.count(), 2u);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, kDisplaySprite);
    EXPECT_EQ(arm->getDisplayData(0)->displayName, "arm.png");
    EXPECT_EQ(arm->getDisplayData(1)->displayType, kDisplayArmature);
    EXPECT_EQ(arm->getDisplayData(1)->displayName, "sword");
    EXPECT_EQ(armature->getBoneData("tail")->zOrder, -1);

    TSAnimationData* animation = manager->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "idle"}));
    TSMovementData* walk = animation->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->duration, 5);
    EXPECT_EQ(walk->durationTo, 2);
    EXPECT_EQ(walk->durationTween, 10);
    EXPECT_TRUE(walk->loop);
    EXPECT_EQ(walk->tweenEasing, kTweenSineEaseInOut);

    // Frame ids sum the durations; a closing copy of the last frame ends each track.
    TSMovementBoneData* body = walk->getMovementBoneData("body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->delay, -0.5f);
    EXPECT_EQ(body->duration, 5.0f);
    ASSERT_EQ(body->frameList.count(), 3u);
    // Each id is the sum of the durations before it: 0, then 0 + 3 = 3, then 3 + 2 = 5. The third
    // entry is the closing copy, which repeats the second frame's duration and easing and ends at
    // the track's duration of 5.
    const int ids[] = {0, 3, 5};
    const int durations[] = {3, 2, 2};
    const int easings[] = {kTweenLinear, kTweenCubicEaseIn, kTweenCubicEaseIn};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body->getFrameData(i)->frameID, ids[i]) << i;
        EXPECT_EQ(body->getFrameData(i)->duration, durations[i]) << i;
        EXPECT_EQ(body->getFrameData(i)->tweenEasing, easings[i]) << i;
    }
    TSFrameData* step = body->getFrameData(0);
    EXPECT_EQ(step->strEvent, "step");
    EXPECT_EQ(step->blendFunc.src, 770u);
    EXPECT_EQ(step->blendFunc.dst, 1u);
    // The XML reader turns y over (y="-1" is read as 1 in the faults test below), so a record's y
    // has the opposite sign to the one in the XML text.
    EXPECT_NEAR(step->y, 20.0f, 1e-5);
    EXPECT_NEAR(step->skewX, -kHalfPi, 1e-5);
    EXPECT_NEAR(step->skewY, kHalfPi, 1e-5);
    EXPECT_EQ(body->getFrameData(2)->strEvent, "");

    // The arm's poses are expressed in the body's key frame of the same time.
    TSMovementBoneData* armTrack = walk->getMovementBoneData("arm");
    ASSERT_NE(armTrack, nullptr);
    TSFrameData* turned = frameOf(armTrack, 0);
    ASSERT_NE(turned, nullptr);
    // The body stands at (10, 20), turned a quarter, and the arm at (15, 30). Their difference (5,
    // 10), turned back by a quarter, is (10, -5), which is the arm's place as seen from the body.
    EXPECT_NEAR(turned->x, 10.0f, 1e-4);
    EXPECT_NEAR(turned->y, -5.0f, 1e-4);
    // The arm is upright in the armature, so relative to the body it has the body's skews with
    // their signs turned: 0 - (-pi/2) and 0 - pi/2.
    EXPECT_NEAR(turned->skewX, kHalfPi, 1e-5);
    EXPECT_NEAR(turned->skewY, -kHalfPi, 1e-5);
    EXPECT_EQ(turned->zOrder, 2);
    EXPECT_EQ(turned->tweenEasing, kTweenQuadEaseIn);
    TSFrameData* shifted = frameOf(armTrack, 1);
    ASSERT_NE(shifted, nullptr);
    EXPECT_NEAR(shifted->x, 3.0f, 1e-4);
    EXPECT_NEAR(shifted->y, 10.0f, 1e-4);
    EXPECT_NEAR(shifted->skewX, 0.0f, 1e-5);

    // Skews a half turn apart are brought together: the earlier one turns by 2 pi.
    TSMovementBoneData* tail = walk->getMovementBoneData("tail");
    ASSERT_NE(tail, nullptr);
    // The skew becomes about 3.316, only 0.349 away from the next frame's 2.967. Left at -2.967 it
    // would be 5.934 away, and the tween would swing the tail nearly all the way round.
    EXPECT_NEAR(frameOf(tail, 0)->skewX, -2.9670596f + 2 * 3.1415927f, 1e-5);
    EXPECT_NEAR(frameOf(tail, 0)->skewY, -2.9670596f + 2 * 3.1415927f, 1e-5);
    EXPECT_NEAR(frameOf(tail, 1)->skewX, 2.9670596f, 1e-5);

    TSMovementData* idle = animation->getMovement("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->loop);
    EXPECT_EQ(idle->tweenEasing, kTweenElasticEaseIn);
    TSMovementBoneData* idleTail = idle->getMovementBoneData("tail");
    ASSERT_NE(idleTail, nullptr);
    EXPECT_FLOAT_EQ(idleTail->delay, -0.2f);
    ASSERT_EQ(idleTail->frameList.count(), 2u);
    TSFrameData* still = idleTail->getFrameData(0);
    EXPECT_FALSE(still->isTween);
    // An index of -1 selects no display, so the bone shows nothing during this key frame.
    EXPECT_EQ(still->displayIndex, -1);
    EXPECT_EQ(still->blendFunc.src, 774u);
    EXPECT_EQ(still->y, -2.0f);
    // The track has a single key frame, which lasts one frame, so its closing copy gets the id 1.
    EXPECT_EQ(idleTail->getFrameData(1)->frameID, 1);

    TSTextureData* armTexture = manager->getTextureData("arm.png");
    ASSERT_NE(armTexture, nullptr);
    EXPECT_FLOAT_EQ(armTexture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(armTexture->pivotY, 0.8f);
    ASSERT_EQ(armTexture->contourDataList.count(), 1u);
    TSArray& vertices = armTexture->getContourData(0)->vertexList;
    ASSERT_EQ(vertices.count(), 3u);
    EXPECT_EQ(static_cast<TSContourVertex2*>(vertices.objectAtIndex(0))->y, -2.0f);
    EXPECT_EQ(static_cast<TSContourVertex2*>(vertices.objectAtIndex(2))->x, 5.0f);
    // An image without size keeps the centre as its pivot.
    TSTextureData* bodyTexture = manager->getTextureData("body.png");
    ASSERT_NE(bodyTexture, nullptr);
    EXPECT_EQ(bodyTexture->pivotX, 0.5f);
    EXPECT_EQ(bodyTexture->pivotY, 0.5f);
}

// Adds a file set to the texture fixture, because the hero's JSON document loads a sprite sheet
// and with it a texture.
class ArmatureReaders : public TextureTestFixture {
protected:
    void TearDown() override
    {
        // The file set goes first, then the sprite frames, and the base class comes last. Without
        // the reset, the file set would live until the fixture itself is destroyed, after the base
        // TearDown has run.
        m_files.reset();
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureTestFixture::TearDown();
    }

    ArmatureFileSet& files() { return *m_files; }
    static TSArmatureDataManager* manager() { return ArmatureFileSet::manager(); }

    std::unique_ptr<ArmatureFileSet> m_files = std::make_unique<ArmatureFileSet>();
};

} // namespace

// Both documents use the same record names, so they cannot be held by the manager side by side.
// The XML records are therefore retained, unloaded and compared afterwards with what the JSON
// document puts in their place.
TEST_F(ArmatureReaders, TheHeroReadsIntoTheSameRecordsFromXmlAndFromJson)
{
    // The sheet and its image have to exist before the JSON document is loaded, since that
    // document names the sheet and the reader loads it at once.
    files().write("anim/hero_sheet.plist", kHeroSheet);
    files().write("anim/hero_sheet.png", readWhole(texturePath("quadrants_16x16.png")));

    files().load("anim/hero.xml", kHeroXml);
    {
        SCOPED_TRACE("xml");
        expectHeroRecords(manager());
    }
    TSArmatureData* xmlArmature = manager()->getArmatureData("hero");
    TSAnimationData* xmlAnimation = manager()->getAnimationData("hero");
    TSTextureData* xmlArm = manager()->getTextureData("arm.png");
    TSTextureData* xmlBody = manager()->getTextureData("body.png");
    ASSERT_TRUE(xmlArmature && xmlAnimation && xmlArm && xmlBody);
    // Unloading takes the records out of the manager; these extra references keep them alive for
    // the comparison and are given back after it.
    for (TSObject* record : std::initializer_list<TSObject*>{xmlArmature, xmlAnimation, xmlArm, xmlBody})
        record->retain();
    files().unload("anim/hero.xml");
    // With the XML records gone from the manager, the lookups after the next load can only find
    // records read from JSON.
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);

    // The XML format lists no sprite sheets; the JSON one registers its own.
    EXPECT_EQ(TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("arm.png"), nullptr);
    files().load("anim/hero.ExportJson", kHeroJson);
    {
        SCOPED_TRACE("json");
        expectHeroRecords(manager());
    }
    EXPECT_NE(TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("arm.png"), nullptr);
    EXPECT_NE(TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("body.png"), nullptr);
    // The manager remembers which sheets a file brought in, and it is this list that lets unload()
    // take them out again.
    EXPECT_EQ(manager()->getRelativeData("anim/hero.ExportJson")->plistFiles,
              (std::vector<std::string>{"anim/hero_sheet.plist"}));

    expectSameArmature(xmlArmature, manager()->getArmatureData("hero"));
    expectSameAnimation(xmlAnimation, manager()->getAnimationData("hero"));
    // The XML reader keeps no image size: only the JSON record has one, and the hero's gives none.
    expectSameTexture(xmlArm, manager()->getTextureData("arm.png"));
    expectSameTexture(xmlBody, manager()->getTextureData("body.png"));
    // The comparison helpers return only from themselves when an ASSERT fails, so these releases
    // are reached even after a mismatch.
    for (TSObject* record : std::initializer_list<TSObject*>{xmlArmature, xmlAnimation, xmlArm, xmlBody})
        record->release();

    // Unloading the file takes its sheet out of the frame cache again.
    files().unload("anim/hero.ExportJson");
    EXPECT_EQ(TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("arm.png"), nullptr);
    EXPECT_EQ(manager()->getTextureData("arm.png"), nullptr);
}

namespace {

// Returns one key frame of a track, the first unless `index` says otherwise. A missing animation,
// movement or track gives null all the way down, so callers assert once on the result.
TSFrameData* firstFrame(const char* animation, const char* movement, const char* bone, int index = 0)
{
    TSAnimationData* data = ArmatureFileSet::manager()->getAnimationData(animation);
    TSMovementData* mov = data ? data->getMovement(movement) : nullptr;
    return frameOf(mov ? mov->getMovementBoneData(bone) : nullptr, index);
}

/** A document damaged or odd in one way, and what must hold once it is read. */
struct DocumentCase {
    const char* name;
    const char* text;
    // Called right after the case's text is read, while its file set still exists. It takes no
    // arguments and finds the records by name through the shared manager.
    std::function<void()> check;
};

/** Reads each case as its own file (with the extension given) and checks it. */
template <size_t N>
void readEachCase(const DocumentCase (&cases)[N], const std::string& extension)
{
    // Numbers the files, so that each case has a path of its own, such as "faults/case0.xml".
    int index = 0;
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh file set that ends with the loop's pass, because the cases reuse
        // names such as "m" and "a" and must not find each other's records.
        ArmatureFileSet files;
        files.load("faults/case" + std::to_string(index++) + extension, c.text);
        c.check();
    }
}

// Looks a track up by its three names and gives null if any of them is missing, for the cases that
// check the whole track and not just one frame.
TSMovementBoneData* trackOf(const char* animation, const char* movement, const char* bone)
{
    TSAnimationData* data = ArmatureFileSet::manager()->getAnimationData(animation);
    TSMovementData* mov = data ? data->getMovement(movement) : nullptr;
    return mov ? mov->getMovementBoneData(bone) : nullptr;
}

} // namespace

TEST(ArmatureJsonVersions, NewerFilesGiveFrameIdsColourObjectsAndScaledPositions)
{
    ArmatureFileSet files;
    // The version of 2.0 decides how much of this document is read: frame ids, the colour object,
    // skin defaults and pivots all follow other rules than in the hero's file.
    files.load("fx/new.json", R"({
 "content_scale": 2,
 "armature_data": [{"name": "new", "version": 2.0, "bone_data": [
   {"name": "root", "x": 3, "y": 4, "kX": 0.5, "color": {"a": 10, "r": 20, "g": 30, "b": 40}, "display_data": [
     {"displayType": 0, "name": "skin.png", "skin_data": [{"x": 1, "y": 2, "cX": 0.5}]},
     {"displayType": 2, "plist": "sparks.plist"},
     {"displayType": 7, "name": "ignored"}]}]}],
 "animation_data": [{"name": "new", "mov_data": [
   {"name": "spin", "sc": 0.5, "mov_bone_data": [{"name": "root", "dl": 0.5, "frame_data": [
     {"fi": 0, "dr": 9, "kX": 3.0, "twE": -1, "twEP": [0.1, 0.2]},
     {"fi": 4, "kX": -3.0}]}]}]}],
 "texture_data": [{"name": "skin.png", "width": 10, "height": 20,
   "contour_data": [{"vertex": [{"x": 1, "y": 1}, {"x": 2, "y": 2}, {"x": 3, "y": 3}]}]}]
})");
    TSArmatureData* armature = files.manager()->getArmatureData("new");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->dataVersion, 2.0f);
    TSBoneData* root = armature->getBoneData("root");
    ASSERT_NE(root, nullptr);
    // The content scale of 2 multiplies positions, so 3 becomes 6 and 4 becomes 8. The skew of 0.5
    // checked below is an angle and stays as written.
    EXPECT_EQ(root->x, 6.0f);
    EXPECT_EQ(root->y, 8.0f);
    EXPECT_EQ(root->skewX, 0.5f);
    // The presence of a "color" object is what switches the colour on; its four channels are then
    // taken as they stand.
    EXPECT_TRUE(root->isUseColorInfo);
    EXPECT_EQ(root->a, 10);
    EXPECT_EQ(root->b, 40);
    ASSERT_EQ(root->displayDataList.count(), 3u);
    auto* skin = dynamic_cast<TSSpriteDisplayData*>(root->getDisplayData(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->skinData.x, 2.0f);
    EXPECT_EQ(skin->skinData.y, 4.0f);
    EXPECT_EQ(skin->skinData.scaleX, 0.5f);
    EXPECT_EQ(skin->skinData.skewX, 1.0f); // a skin's skews default to 1
    // A particle display is named by its "plist" member, and the folder of the document, "fx/", is
    // put in front of it.
    EXPECT_EQ(root->getDisplayData(1)->displayType, kDisplayParticle);
    EXPECT_EQ(root->getDisplayData(1)->displayName, "fx/sparks.plist");
    // A display type that the reader does not know still yields a record, made as a sprite display
    // that keeps the number 7. The list therefore keeps its length, and the display indexes of key
    // frames stay right.
    ASSERT_NE(dynamic_cast<TSSpriteDisplayData*>(root->getDisplayData(2)), nullptr);
    EXPECT_EQ(root->getDisplayData(2)->displayType, 7);
    EXPECT_EQ(root->getDisplayData(2)->displayName, "");

    // Frames take their ids as written: no closing frame, skews left as they are.
    TSMovementBoneData* track = trackOf("new", "spin", "root");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(files.manager()->getAnimationData("new")->getMovement("spin")->scale, 1.0f); // "sc" needs "dr"
    // The delay is stored as written here.
    EXPECT_EQ(track->delay, 0.5f);
    EXPECT_EQ(track->duration, 0.0f);
    // The two frames are the two in the text. The hero's tracks, whose ids are summed from
    // durations, have a closing copy in addition.
    ASSERT_EQ(track->frameList.count(), 2u);
    EXPECT_EQ(track->getFrameData(1)->frameID, 4);
    // The "dr" of 9 is passed over because this version places frames by "fi", so the duration
    // keeps its default of 1.
    EXPECT_EQ(track->getFrameData(0)->duration, 1);
    // The skews 3.0 and -3.0 lie more than a half turn apart, yet the earlier one is not turned by
    // 2 pi as the hero's tail is.
    EXPECT_EQ(track->getFrameData(0)->skewX, 3.0f);
    // A "twE" of -1 selects the custom curve, whose control values come from "twEP" in the order
    // given.
    EXPECT_EQ(track->getFrameData(0)->tweenEasing, kTweenCustomEasing);
    ASSERT_EQ(track->getFrameData(0)->easingParamNumber, 2);
    EXPECT_EQ(track->getFrameData(0)->easingParams[1], 0.2f);

    // Texture pivots are fractions, 0 when absent; contours are neither scaled nor
    // negated, and are stored from the last vertex to the first.
    TSTextureData* texture = files.manager()->getTextureData("skin.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pivotX, 0.0f);
    // The image size is not multiplied by the content scale: 10 stays 10, although the positions
    // above were doubled.
    EXPECT_EQ(texture->width, 10.0f);
    TSArray& vertices = texture->getContourData(0)->vertexList;
    ASSERT_EQ(vertices.count(), 3u);
    // The vertex written last, (3, 3), comes first in the list, and the one written first, (1, 1),
    // comes last.
    EXPECT_EQ(static_cast<TSContourVertex2*>(vertices.objectAtIndex(0))->x, 3.0f);
    EXPECT_EQ(static_cast<TSContourVertex2*>(vertices.objectAtIndex(2))->y, 1.0f);
}

// Documents that are damaged or odd in one way each: the reader keeps the
// defaults, skips what it cannot use and never fails.
TEST(ArmatureXmlFaults, DamagedDocumentsFallBackToDefaults)
{
    const DocumentCase cases[] = {
        {"an animation of an unknown armature, a track of an unknown bone: no parent, poses as given",
         R"(<s><armatures><armature name="solo"><b name="a"/><b name="c" parent="a"/></armature></armatures>
            <animations>
             <animation name="ghost"><mov name="m"><b name="a"><f x="5" kX="90"/></b><b name="c"><f x="7" y="-1"/></b></mov></animation>
             <animation name="solo"><mov name="m"><b name="stranger"><f x="7" y="-1"/></b><b name="a"><f x="5"/></b></mov></animation>
            </animations></s>)",
         [] {
             // "ghost" has no armature, so nothing says that "c" hangs on "a"; "solo" has one, but
             // it lacks the bone "stranger". In both, the pose (7, -1) is not moved into a
             // parent's space; only its y is turned over, which gives (7, 1).
             for (const char* animation : {"ghost", "solo"}) {
                 TSFrameData* frame = firstFrame(animation, "m", animation[0] == 'g' ? "c" : "stranger");
                 ASSERT_NE(frame, nullptr) << animation;
                 EXPECT_EQ(frame->x, 7.0f) << animation;
                 EXPECT_EQ(frame->y, 1.0f) << animation;
             }
         }},
        {"a parent key frame whose axes fold onto one line leaves the child's pose as given",
         R"(<s><armatures><armature name="fold"><b name="p"/><b name="c" parent="p"/></armature></armatures>
            <animations><animation name="fold"><mov name="m">
             <b name="p"><f x="1" kX="90" kY="0"/></b><b name="c"><f x="5" y="-6" kX="10"/></b>
            </mov></animation></animations></s>)",
         [] {
             // With kX at 90 degrees and kY at 0, the parent's axes are (1, 0) and (1, 0). The
             // determinant is 0, so there is no inverse with which to express the child in the
             // parent's space.
             TSFrameData* frame = firstFrame("fold", "m", "c");
             ASSERT_NE(frame, nullptr);
             EXPECT_EQ(frame->x, 5.0f);
             EXPECT_EQ(frame->y, 6.0f);
             EXPECT_FLOAT_EQ(frame->skewX, 10 * 0.017453292f);
             EXPECT_EQ(frame->scaleX, 1.0f);
         }},
        {"durations that overflow the frame count stop at the largest one",
         R"(<s><animations><animation name="long"><mov name="m"><b name="a">
             <f dr="2147483647"/><f dr="2147483647"/><f dr="-2147483648"/>
            </b></mov></animation></animations></s>)",
         [] {
             TSMovementBoneData* track = trackOf("long", "m", "a");
             ASSERT_NE(track, nullptr);
             // The fourth entry is the closing frame that follows the three written ones.
             ASSERT_EQ(track->frameList.count(), 4u);
             // Ids are a running sum of durations. The first duration already brings it to
             // 2147483647; adding the second would overflow, so the sum stays there, and only the
             // negative third duration moves it again.
             EXPECT_EQ(track->getFrameData(1)->frameID, INT_MAX);
             EXPECT_EQ(track->getFrameData(2)->frameID, INT_MAX);
             EXPECT_EQ(track->getFrameData(3)->frameID, -1); // INT_MAX + INT_MIN
         }},
        {"unreadable numbers keep the defaults; colour offsets default to 100, percentages to 0",
         R"(<s><armatures><armature><b z="high"/></armature></armatures>
            <animations><animation name="odd"><mov name="m" dr="long" lp="yes" twE="fast"><b name="a" dl="soon">
             <f dr="abc" z="?" kX="deg" tweenFrame="maybe" bd="x"><colorTransform aM="50" a="0"/></f>
             <f><colorTransform/></f>
             <f><colorTransform aM="2147483647" rM="-2147483647"/></f>
            </b><b name="a"><f x="99"/></b></mov></animation></animations>
            <TextureAtlas><SubTexture name="t" width="wide" height="50" pX="3" pY="60"/></TextureAtlas></s>)",
         [] {
             TSArmatureData* armature = ArmatureFileSet::manager()->getArmatureData("");
             ASSERT_NE(armature, nullptr);
             ASSERT_NE(armature->getBoneData(""), nullptr);
             EXPECT_EQ(armature->getBoneData("")->zOrder, 0);
             TSMovementData* movement = ArmatureFileSet::manager()->getAnimationData("odd")->getMovement("m");
             // Unreadable values leave three different defaults here: a duration of 0, looping
             // switched on and linear easing.
             EXPECT_EQ(movement->duration, 0);
             EXPECT_TRUE(movement->loop);
             EXPECT_EQ(movement->tweenEasing, kTweenLinear);
             TSMovementBoneData* track = movement->getMovementBoneData("a");
             EXPECT_EQ(track->delay, 0.0f);
             ASSERT_EQ(track->frameList.count(), 4u); // the second track "a" is passed over
             TSFrameData* frame = track->getFrameData(0);
             // A key frame's duration defaults to 1, unlike the movement's 0, so a frame whose
             // "dr" cannot be read still takes up time.
             EXPECT_EQ(frame->duration, 1);
             EXPECT_EQ(frame->zOrder, 0);
             EXPECT_EQ(frame->skewX, 0.0f);
             EXPECT_TRUE(frame->isTween);
             EXPECT_EQ(frame->blendFunc.src, 1u);
             // The percentage is taken of 255 and the offset added: 50 percent is 127.5, cut to
             // 127, plus the written offset of 0. With the offset left out, 100 would have been
             // added.
             EXPECT_EQ(frame->a, 127);
             // Red has neither a percentage nor an offset in the text, so it is 0 percent of 255
             // plus the default offset of 100.
             EXPECT_EQ(frame->r, 100);
             EXPECT_TRUE(frame->isUseColorInfo);
             // An empty colorTransform still counts as colour information, and each channel in it
             // gets the default offset of 100.
             EXPECT_EQ(track->getFrameData(1)->g, 100);
             // Channels past either end of 0-255 are read as that end.
             EXPECT_EQ(track->getFrameData(2)->a, 255);
             EXPECT_EQ(track->getFrameData(2)->r, 0);
             // A width that is no number counts as none: the pivot's x stays centred.
             TSTextureData* texture = ArmatureFileSet::manager()->getTextureData("t");
             ASSERT_NE(texture, nullptr);
             EXPECT_EQ(texture->pivotX, 0.5f);
             // The XML gives the pivot in pixels, and its y is counted from the opposite edge: (50
             // - 60) / 50 = -0.2. The result may lie outside 0 to 1 and is not limited.
             EXPECT_FLOAT_EQ(texture->pivotY, -0.2f);
         }},
    };
    readEachCase(cases, ".xml");
}

TEST(ArmatureJsonFaults, DamagedDocumentsFallBackToDefaults)
{
    const DocumentCase cases[] = {
        {"values of the wrong type and null strings keep the defaults",
         R"({"armature_data": [{"name": null, "version": "2.0", "bone_data": [{"name": 5, "parent": null, "z": 1.5,
              "display_data": [{"displayType": "2", "name": ["x"]}]}]}],
            "animation_data": [{"name": "odd", "mov_data": [{"name": "m", "lp": 1, "twE": 2.5, "mov_bone_data": [
              {"name": "a", "frame_data": [{"dr": "3", "evt": null, "tweenFrame": "no", "x": "1"}]},
              {"name": "b", "frame_data": {"dr": 3}}]}]}]})",
         [] {
             TSArmatureData* armature = ArmatureFileSet::manager()->getArmatureData("");
             ASSERT_NE(armature, nullptr);
             // The version is a string in this document, not a number, so it is ignored and the
             // rest is read by the rules of the default version.
             EXPECT_EQ(armature->dataVersion, kArmatureDataVersionDefault);
             TSBoneData* bone = armature->getBoneData("");
             ASSERT_NE(bone, nullptr);
             EXPECT_EQ(bone->parentName, "");
             // A fraction is not accepted where an integer is expected: 1.5 is neither rounded nor
             // cut to 1, and the default of 0 stays.
             EXPECT_EQ(bone->zOrder, 0);
             ASSERT_EQ(bone->displayDataList.count(), 1u);
             // The string "2" is not converted to a number, so the display stays a sprite instead
             // of becoming a particle system.
             EXPECT_EQ(bone->getDisplayData(0)->displayType, kDisplaySprite);
             EXPECT_EQ(bone->getDisplayData(0)->displayName, "");
             TSMovementData* movement = ArmatureFileSet::manager()->getAnimationData("odd")->getMovement("m");
             // The 1 given for "lp" is a number and no boolean, so the default, which is to loop,
             // remains.
             EXPECT_TRUE(movement->loop);
             EXPECT_EQ(movement->tweenEasing, kTweenLinear);
             TSFrameData* frame = firstFrame("odd", "m", "a");
             ASSERT_NE(frame, nullptr);
             // Here "dr" is the string "3"; strings that look like numbers are not converted,
             // which also keeps x at 0 below.
             EXPECT_EQ(frame->duration, 1);
             EXPECT_EQ(frame->strEvent, "");
             EXPECT_TRUE(frame->isTween);
             EXPECT_EQ(frame->x, 0.0f);
             // "frame_data" that is no array holds no frames: no closing frame either.
             EXPECT_EQ(trackOf("odd", "m", "b")->frameList.count(), 0u);
         }},
        {"\"skin_data\" that is empty, no array or holds null leaves the skin at its defaults",
         R"({"armature_data": [{"name": "skins", "bone_data": [{"name": "a", "display_data": [
              {"name": "empty", "skin_data": []}, {"name": "number", "skin_data": 5},
              {"name": "null", "skin_data": [null]}, {"name": "text", "skin_data": ["x", {"x": 9}]}]}]}]})",
         [] {
             TSBoneData* bone = ArmatureFileSet::manager()->getArmatureData("skins")->getBoneData("a");
             // Each of the four displays is kept; only its skin is affected by the unusable
             // "skin_data".
             ASSERT_EQ(bone->displayDataList.count(), 4u);
             // In the last display the first element is a string and the second a usable object
             // with x = 9. An x of 0 shows that only the first element is looked at.
             for (int i = 0; i < 4; ++i) {
                 auto* sprite = dynamic_cast<TSSpriteDisplayData*>(bone->getDisplayData(i));
                 ASSERT_NE(sprite, nullptr);
                 EXPECT_EQ(sprite->skinData.x, 0.0f) << sprite->displayName;
                 // The skew stays at the record's own 0. The default of 1 seen in the version test
                 // applies only when there is a skin object to read.
                 EXPECT_EQ(sprite->skinData.skewX, 0.0f) << sprite->displayName;
             }
         }},
        {"easing parameters that are null or no number read as 0; a short list leaves the custom curve linear",
         R"({"animation_data": [{"name": "ease", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "a",
              "frame_data": [{"twE": -1, "twEP": [0.1, null, "x"]}]}]}]}]})",
         [] {
             TSFrameData* frame = firstFrame("ease", "m", "a");
             ASSERT_NE(frame, nullptr);
             // Unreadable entries keep their place in the list, so the count is 3 and the values
             // after them do not move forward.
             ASSERT_EQ(frame->easingParamNumber, 3);
             EXPECT_EQ(frame->easingParams[0], 0.1f);
             EXPECT_EQ(frame->easingParams[1], 0.0f);
             EXPECT_EQ(frame->easingParams[2], 0.0f);
             // Three parameters are too few for the custom curve, so tweenTo() gives the time back
             // unchanged, 0.4 for 0.4.
             EXPECT_EQ(
                 TweenFunction::tweenTo(0.4f, frame->tweenEasing, frame->easingParams, frame->easingParamNumber),
                 0.4f);
         }},
        {"durations that overflow the frame count stop at the largest one",
         R"({"animation_data": [{"name": "long", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "a",
              "frame_data": [{"dr": 2147483647}, {"dr": 2147483647}, {"dr": 2147483647}]}]}]}]})",
         [] {
             TSMovementBoneData* track = trackOf("long", "m", "a");
             ASSERT_NE(track, nullptr);
             // Three written frames and the closing one. Their ids are 0 and then 2147483647 three
             // times, since the sum cannot grow any further.
             ASSERT_EQ(track->frameList.count(), 4u);
             EXPECT_EQ(track->getFrameData(2)->frameID, INT_MAX);
             EXPECT_EQ(track->getFrameData(3)->frameID, INT_MAX);
         }},
    };
    readEachCase(cases, ".json");
}

TEST(ArmatureReaderInput, ArraysAreLookedUpOncePerFileHoweverManyMembersComeBeforeThem)
{
    // Every object that holds an array holds n members before it, and every
    // array n elements: armatures, bones, displays, animations, movements,
    // tracks, frames, easing parameters, textures, contours and vertices.
    // Looked up once each, the names compared grow as the file (twice the
    // file, twice the work); looked up again for each element, as its square.
    const auto before = [](int n) {
        // These members have names that the reader does not ask for, so their only effect is to
        // lengthen every search for a name that comes after them.
        std::string members;
        for (int i = 0; i < n; ++i)
            members += "\"f" + std::to_string(i) + "\": 0, ";
        return members;
    };
    // Only the first element carries the next level down; the n - 1 others are small. Nesting full
    // elements throughout would make the file grow as a high power of n instead of in proportion
    // to it.
    const auto array = [](int n, const std::string& first, const std::string& element) {
        std::string elements = "[" + first;
        for (int i = 1; i < n; ++i)
            elements += ", " + element;
        return elements + "]";
    };
    // The text is built from the inside out, each level placed as the first element of the array
    // above it, where firstFrame() and the texture lookup can reach it.
    const auto file = [&](int n) {
        const std::string named = "{\"name\": \"x\"}";
        const std::string bone =
            "{" + before(n) + "\"name\": \"b\", \"display_data\": " + array(n, named, named) + "}";
        const std::string armature =
            "{" + before(n) + "\"name\": \"wide\", \"bone_data\": " + array(n, bone, named) + "}";
        // The -1 selects the custom curve, without which the "twEP" array would not matter.
        const std::string frame = "{" + before(n) + "\"twE\": -1, \"twEP\": " + array(n, "0.5", "0.5") + "}";
        const std::string track =
            "{" + before(n) + "\"name\": \"b\", \"frame_data\": " + array(n, frame, "{\"dr\": 1}") + "}";
        const std::string movement =
            "{" + before(n) + "\"name\": \"m\", \"mov_bone_data\": " + array(n, track, named) + "}";
        const std::string animation =
            "{" + before(n) + "\"name\": \"wide\", \"mov_data\": " + array(n, movement, named) + "}";
        const std::string vertex = "{\"x\": 1, \"y\": 2}";
        const std::string contour = "{" + before(n) + "\"vertex\": " + array(n, vertex, vertex) + "}";
        const std::string texture =
            "{" + before(n) + "\"name\": \"t\", \"contour_data\": " + array(n, contour, "{}") + "}";
        return "{" + before(n) + "\"armature_data\": " + array(n, armature, named) +
               ", \"animation_data\": " + array(n, animation, named) +
               ", \"texture_data\": " + array(n, texture, named) + "}";
    };
    const auto namesCompared = [&](int n) {
        ArmatureFileSet files;
        // The counter runs on over the whole program, so the cost of one load is the difference
        // between two readings.
        const uint64_t start = JsonValueHelper::namesCompared();
        files.load("wide/wide" + std::to_string(n) + ".json", file(n));
        const uint64_t compared = JsonValueHelper::namesCompared() - start;
        TSTextureData* texture = files.manager()->getTextureData("t");
        // A reader that gave up early would also compare few names. Finding all n contours here
        // and all n easing parameters below shows that the file was read down to its deepest
        // arrays.
        EXPECT_EQ(texture ? texture->contourDataList.count() : 0u, static_cast<unsigned>(n));
        TSFrameData* frame = firstFrame("wide", "m", "b");
        EXPECT_EQ(frame ? frame->easingParamNumber : 0, n);
        return compared;
    };
    const uint64_t small = namesCompared(300);
    const uint64_t large = namesCompared(600);
    RecordProperty("namesCompared300", std::to_string(small));
    RecordProperty("namesCompared600", std::to_string(large));
    // Doubling n makes linear work about 2 times as large and quadratic work about 4 times; the
    // limit of 2.5 lies between them and leaves some room for costs that do not scale exactly.
    EXPECT_LT(static_cast<double>(large), 2.5 * static_cast<double>(small)) << small << " then " << large;
}

TEST(ArmatureReaderInput, DocumentsThatDoNotParseOrNestWithoutEndAddNothing)
{
    // One hundred thousand nested arrays would exhaust the stack of a parser that recursed into
    // each of them without a limit.
    const std::string deepJson = "{\"armature_data\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string deepXml = "<s><armatures>";
    // The elements are never closed, so this document is both extremely deep and incomplete.
    for (int i = 0; i < 100000; ++i)
        deepXml += "<armature name=\"deep\">";
    const struct {
        const char* path;
        std::string text;
    } documents[] = {
        {"bad/empty.xml", ""},
        {"bad/text.xml", "not xml at all"},
        {"bad/deep.xml", deepXml},
        {"bad/empty.json", ""},
        {"bad/text.json", "{\"armature_data\": [{\"name\": \"cut\""},
        {"bad/deep.json", deepJson},
    };
    // One file set serves all six documents, so a record left behind by any of them would still
    // show in the count of the later ones.
    ArmatureFileSet files;
    // The count is taken before the first load, as only growth matters and not how many armatures
    // the manager holds to begin with.
    const unsigned int armatures = files.manager()->getArmatureDatas()->count();
    for (const auto& document : documents) {
        SCOPED_TRACE(document.path);
        files.load(document.path, document.text);
        EXPECT_EQ(files.manager()->getArmatureDatas()->count(), armatures);
        // The cut JSON text breaks off after this name has been given, so finding it would mean
        // that part of a broken document had been used.
        EXPECT_EQ(files.manager()->getArmatureData("cut"), nullptr);
        // A file that yields nothing is still marked as loaded.
        EXPECT_TRUE(TSDataReaderHelper::sharedDataReaderHelper()->isConfigFileLoaded(document.path));
    }
}
