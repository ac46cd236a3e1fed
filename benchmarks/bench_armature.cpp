// Skeletal-animation benchmark: 100 armatures of 30 bones each (a tree five
// bones deep, every bone showing an image of one shared texture) playing a
// looping 60-frame movement, frames back to back; beside them, in the same
// run, the baseline: the same number of plain sprites (3000, in 100 batch
// nodes of 30) each moved by a repeating action. Reports the engine-side CPU
// time per bone (per sprite) per frame, GL excluded: the armatures' update
// (tweens, bone transforms, skin transforms) and the quad update into the
// texture atlases; the baseline's action update and quad update into its
// batch atlases. Then a drawn frame of each: draw calls and heap
// allocations per frame, and allocations of the steady engine-side frame.
// A plain program: run it once, headless.
//
// Usage: bench_armature [frames measured per case, default 600]

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "actions/TSActionInterval.h"
#include "actions/TSActionManager.h"
#include "benchAllocations.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "director/TSDirector.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The grid positions in runArmatures and runSprites take ten per row, so 100 gives ten rows and
// the last stands at x = 40 + 9 * 75 = 715, y = 30 + 9 * 55 = 525, inside the 800 x 600 view. A
// count above 100 adds rows that soon leave it: index 110 would be at y = 635.
constexpr int kArmatures = 100;
// Also the number of sprites per batch node, so that both cases divide their times by the same
// 3000 items.
constexpr int kBones = 30;
constexpr int kMovementFrames = 60;
// A fixed step in seconds, independent of how long a frame really takes, so a slow machine
// animates through the same poses as a fast one.
constexpr float kFrame = 1.0f / 60.0f;

using bench::median;
using bench::threadCpuNs;

/** A 16 x 16 picture with one frame, "piece.png", over all of it. */
TSTexture2D* pieceTexture(const std::string& folder)
{
    std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    TSImage* image = new TSImage();
    image->initWithImageData(pixels.data(), static_cast<long>(pixels.size()), kImageFormatRawData, 16, 16, 8);
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image, "piece_sheet.png");
    image->release();
    const std::string sheet = folder + "/piece_sheet.plist";
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before its path is handed to the frame cache.
    std::ofstream(sheet) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>frames</key><dict><key>piece.png</key><dict><key>frame</key>"
                            "<string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string>"
                            "<key>sourceSize</key><string>{16,16}</string><key>rotated</key><false/></dict>"
                            "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
                            "</dict></plist>\n";
    // The texture is passed in because the picture exists in memory only; no piece_sheet.png is
    // written beside the sheet.
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet.c_str(), texture);
    return texture;
}

// The caller owns the returned frame and releases it once a track has taken it. The two skews get
// opposite values (0.1 gives 0.1 and -0.1), and display 0 is the single display addRunnerRecords
// gives each bone.
TSFrameData* keyFrame(int id, float x, float skew, int easing)
{
    TSFrameData* frame = new TSFrameData();
    frame->frameID = id;
    frame->x = x;
    frame->skewX = skew;
    frame->skewY = -skew;
    frame->tweenEasing = easing;
    frame->displayIndex = 0;
    return frame;
}

/** The runner's records: 30 bones, each 6 points from its parent, and one looping movement. */
void addRunnerRecords()
{
    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    TSArmatureData* armature = new TSArmatureData();
    armature->init();
    armature->name = "runner";
    armature->dataVersion = 2.0f;
    TSAnimationData* animation = new TSAnimationData();
    animation->name = "runner";
    TSMovementData* movement = new TSMovementData();
    movement->name = "run";
    movement->duration = kMovementFrames;
    movement->durationTween = kMovementFrames;
    movement->durationTo = 0;
    movement->loop = true;
    movement->tweenEasing = kTweenLinear;
    for (int i = 0; i < kBones; ++i) {
        TSBoneData* bone = new TSBoneData();
        bone->init();
        bone->name = "b" + std::to_string(i);
        // A binary tree: bones 1 and 2 hang from 0, and 29 goes through 14, 6 and 2 to 0, which
        // makes five levels. A parent's index is below its child's, so parents are added first.
        // The root needs its own case because (0 - 1) / 2 truncates to 0 and would make b0 its own
        // parent.
        bone->parentName = i == 0 ? "" : "b" + std::to_string((i - 1) / 2);
        bone->x = 6;
        bone->zOrder = i;
        TSSpriteDisplayData* display = new TSSpriteDisplayData();
        display->displayName = "piece.png";
        bone->addDisplayData(display);
        display->release();
        armature->addBoneData(bone);
        bone->release();

        TSMovementBoneData* track = new TSMovementBoneData();
        track->init();
        // The same name as the bone above; the name is what ties this track to it.
        track->name = "b" + std::to_string(i);
        track->duration = kMovementFrames;
        // The swing grows with the index, from 0.1 for bone 0 to 0.39 for bone 29, so the bones
        // don't share one set of tween values.
        const float swing = 0.1f + 0.01f * static_cast<float>(i);
        // Keys at frames 0, 30 and 60. The first and last hold the same pose, so the loop closes
        // without a jump.
        TSFrameData* frames[] = {keyFrame(0, 0, 0, kTweenQuadEaseInOut), keyFrame(30, 2, swing, kTweenLinear),
                                 keyFrame(kMovementFrames, 0, 0, kTweenLinear)};
        for (TSFrameData* frame : frames) {
            track->addFrameData(frame);
            frame->release();
        }
        movement->addMovementBoneData(track);
        track->release();
    }
    animation->addMovement(movement);
    movement->release();
    // "runner" is the name runArmatures creates its armatures by and main removes the records by,
    // so the three must agree.
    manager->addArmatureData("runner", armature);
    manager->addAnimationData("runner", animation);
    armature->release();
    animation->release();
}

// One case's figures. measureSteps fills the first three fields and measureDrawn the last two; an
// item is a bone or a sprite.
struct Result {
    double cpuNsPerItem;
    double cpuNsPerItemMin;
    double engineAllocsPerFrame;
    double drawCallsPerFrame;
    double drawnAllocsPerFrame;
};

/** Median and minimum CPU ns per item of `frames` engine-side frames; allocations per frame. */
template <typename Step>
void measureSteps(int frames, int items, Step step, Result& result)
{
    // Warm-up: 60 steps are one full pass of the movement, and of the sprites' one-second action,
    // so storage that grows on first use does so before counting starts.
    for (int i = 0; i < 60; ++i)
        step();
    std::vector<double> cpu;
    // Room for every sample is taken before counting starts; otherwise the growth of this vector
    // would be counted as allocations of the step.
    cpu.reserve(static_cast<size_t>(frames));
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        const double c0 = threadCpuNs();
        step();
        cpu.push_back(threadCpuNs() - c0);
    }
    result.engineAllocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    // median copies its argument, which allocates, so it runs after counting has stopped. With
    // 3000 items, a median frame of 300000 ns comes out as 100 ns per item. At least one frame is
    // required, here and for the minimum below; main ensures 30.
    result.cpuNsPerItem = median(cpu) / items;
    result.cpuNsPerItemMin = *std::min_element(cpu.begin(), cpu.end()) / items;
}

// Counts draw calls and allocations per frame of `draw`, after ten uncounted warm-up frames. No
// time is taken here, so the GL work stays out of the CPU figures.
template <typename Draw>
void measureDrawn(int frames, Draw draw, Result& result)
{
    for (int i = 0; i < 10; ++i)
        draw();
    // The counter keeps running across frames and cases, so the result is the difference from its
    // value after the warm-up.
    const unsigned int calls = tsDrawCallCounter;
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i)
        draw();
    result.drawnAllocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    result.drawCallsPerFrame = static_cast<double>(tsDrawCallCounter - calls) / frames;
}

// Reading a pixel back makes GL finish the drawing it depends on, so frames can't pile up in the
// driver's queue.
void readOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

Result runArmatures(int frames)
{
    std::vector<TSArmature*> armatures;
    for (int i = 0; i < kArmatures; ++i) {
        TSArmature* armature = TSArmature::create("runner");
        // Keeps the armature alive when the autorelease pool is cleared below; the release at the
        // end of the function matches it.
        armature->retain();
        armature->setPosition(
            TSPoint(static_cast<float>(40 + (i % 10) * 75), static_cast<float>(30 + (i / 10) * 55)));
        armature->getAnimation()->play("run");
        // Start the runners at different places of the movement.
        for (int f = 0; f < i % kMovementFrames; ++f)
            armature->update(kFrame);
        armatures.push_back(armature);
    }
    // The skins of each armature, in draw order, and the atlas they fill.
    std::vector<TSSkin*> skins;
    std::vector<TSTextureAtlas*> atlases;
    for (TSArmature* armature : armatures) {
        // Sorting comes before the children are read, so the skins are collected in draw order.
        armature->sortAllChildren();
        for (TSObject* object : *armature->getChildren()) {
            // Neither cast is checked. They hold because the runner's bones each have one sprite
            // display; a record with another kind of display, or none, would break this loop. The
            // pointers collected here aren't retained, so they may be used only until the
            // armatures are released.
            auto* skin = static_cast<TSSkin*>(static_cast<TSBone*>(object)->getDisplayRenderNode());
            skins.push_back(skin);
            if (std::find(atlases.begin(), atlases.end(), skin->getTextureAtlas()) == atlases.end())
                atlases.push_back(skin->getTextureAtlas());
        }
    }
    // Drops the temporaries of the setup now, so their destruction doesn't fall into a measured
    // frame.
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();

    Result result{};
    measureSteps(
        frames, kArmatures * kBones,
        [&] {
            // Bones are updated before skins, since a skin's quad is computed from its bone's
            // transform.
            for (TSArmature* armature : armatures)
                armature->update(kFrame);
            // The quads the draw writes, without the GL calls that send them.
            for (TSSkin* skin : skins)
                skin->updateTransform();
            // Nothing is drawn in this step, so the quads are discarded here; left in place they
            // would accumulate from frame to frame.
            for (TSTextureAtlas* atlas : atlases)
                atlas->removeAllQuads();
        },
        result);
    measureDrawn(
        std::max(10, frames / 10),
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            for (TSArmature* armature : armatures) {
                armature->update(kFrame);
                armature->visit();
            }
            readOnePixel();
        },
        result);
    for (TSArmature* armature : armatures)
        armature->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return result;
}

// The baseline: the same grid, item count, texture and time step as runArmatures, with batch nodes
// in place of armatures and repeating moves in place of tweens.
Result runSprites(TSTexture2D* texture, int frames)
{
    // A manager of its own, advanced by hand, so the actions move exactly one kFrame per step
    // without a running director.
    TSActionManager* actions = new TSActionManager();
    std::vector<TSSpriteBatchNode*> batches;
    std::vector<TSSprite*> sprites;
    for (int i = 0; i < kArmatures; ++i) {
        TSSpriteBatchNode* batch = TSSpriteBatchNode::createWithTexture(texture, kBones);
        batch->retain();
        batch->setPosition(
            TSPoint(static_cast<float>(40 + (i % 10) * 75), static_cast<float>(30 + (i / 10) * 55)));
        for (int j = 0; j < kBones; ++j) {
            TSSprite* sprite = TSSprite::createWithTexture(texture);
            // Rows of six: sprite 29 sits at (30, 24) within its batch.
            sprite->setPosition(TSPoint(static_cast<float>(6 * (j % 6)), static_cast<float>(6 * (j / 6))));
            batch->addChild(sprite, j);
            // Half a second out and half a second back: the sprite keeps moving in both halves,
            // yet returns to its place every 60 steps and never drifts away.
            auto* there = TSMoveBy::create(0.5f, TSPoint(2, 0));
            actions->addAction(TSRepeatForever::create(TSSequence::create(there, there->reverse())), sprite,
                               false);
            sprites.push_back(sprite);
        }
        batches.push_back(batch);
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();

    Result result{};
    measureSteps(
        frames, kArmatures * kBones,
        [&] {
            // Actions first, so that the quads written below use this frame's positions.
            actions->update(kFrame);
            for (TSSprite* sprite : sprites)
                sprite->updateTransform();
        },
        result);
    measureDrawn(
        std::max(10, frames / 10),
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            actions->update(kFrame);
            for (TSSpriteBatchNode* batch : batches)
                batch->visit();
            readOnePixel();
        },
        result);
    for (TSSpriteBatchNode* batch : batches)
        batch->release();
    actions->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that isn't a number, so such an argument, like any value below 30,
    // runs 30 frames.
    const int frames = argc > 1 ? std::max(30, std::atoi(argv[1])) : 600;
    // The view comes first because creating the texture needs a current GL context.
    if (!bench::openPixelView(kWidth, kHeight, "bench_armature"))
        return 1;
    char folder[] = "/tmp/bench_armature.XXXXXX";
    // mkdtemp replaces the X's in place, which is why the path is a writable array; from here on
    // it holds the real folder name.
    if (!mkdtemp(folder))
        return 1;
    TSTexture2D* texture = pieceTexture(folder);
    addRunnerRecords();

    // Each case twice, alternating, so that a change in the machine's load weighs on both alike.
    Result armatures[2], sprites[2];
    for (int round = 0; round < 2; ++round) {
        armatures[round] = runArmatures(frames);
        sprites[round] = runSprites(texture, frames);
    }

    char renderer[128];
    std::snprintf(renderer, sizeof(renderer), "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf(
        "Armatures: %d armatures of %d bones (one texture) playing a looping %d-frame movement, beside "
        "%d sprites in %d batch nodes moved by actions; %d engine-side frames per case.\nGL renderer: %s\n\n",
        kArmatures, kBones, kMovementFrames, kArmatures * kBones, kArmatures, frames, renderer);
    std::printf(
        "| case | round | engine CPU ns / bone or sprite / frame, median (min) | heap allocations / engine "
        "frame | draw calls / drawn frame | heap allocations / drawn frame |\n|---|---|---|---|---|---|\n");
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, r] :
             {std::make_pair("armatures", armatures[round]), std::make_pair("baseline sprites", sprites[round])})
            std::printf("| %s | %d | %.1f (%.1f) | %.2f | %.1f | %.2f |\n", name, round + 1, r.cpuNsPerItem,
                        r.cpuNsPerItemMin, r.engineAllocsPerFrame, r.drawCallsPerFrame, r.drawnAllocsPerFrame);
    }
    // A ratio of the medians: 150 ns per bone against 50 ns per sprite prints 3.00.
    for (int round = 0; round < 2; ++round)
        std::printf("\nround %d: armature / baseline per item: %.2f", round + 1,
                    armatures[round].cpuNsPerItem / sprites[round].cpuNsPerItem);
    std::printf("\n");

    // The records and caches are shared and outlive both rounds, so they are torn down only after
    // the last run has released its nodes.
    TSArmatureDataManager::sharedArmatureDataManager()->removeArmatureData("runner");
    TSArmatureDataManager::sharedArmatureDataManager()->removeAnimationData("runner");
    AutoreleasePoolManager::purgePoolManager();
    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    TSTextureCache::purgeSharedTextureCache();
    // The sheet goes before the folder, as rmdir removes only an empty directory.
    unlink((std::string(folder) + "/piece_sheet.plist").c_str());
    rmdir(folder);
    return 0;
}
