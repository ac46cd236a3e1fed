#ifndef TESSERA_TESTS_FUZZ_FUZZ_ARMATURE_CHECKS_H
#define TESSERA_TESTS_FUZZ_FUZZ_ARMATURE_CHECKS_H

// What the armature reader targets check after a document was read: every
// record the file listed is there and whole, every key frame's easing can
// be evaluated with its own parameters, and a frame copies cleanly. The
// first armatures are built and drawn, and play their first movements (and
// those of the armatures nested in them) for a few frames, with listeners
// that react to what they hear the way the input asks: by hiding, showing
// or switching a bone's display, removing bones (the event's, or the bone a
// nested armature hangs on) or playing another movement. Displays are
// hidden and shown again between frames. A bone of each is kept after its
// armature is let go of, hit-tested, and joined to another armature that
// draws. Nested armatures are kept while the armature they hang in is
// initialised again, and while it is let go of, and each then draws on its
// own. Then the file is unloaded again, leaving nothing behind.
//
// The images "a.png" and "b.png" (one texture) and "c.png" (another) are in
// the sprite frame cache for the displays that name them. Everything runs on
// a headless GL context of the program's own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TSDataReaderHelper.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "core/TSAutoreleasePool.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"

namespace armature_fuzz {

using namespace tessera;
using namespace tessera::extension;

constexpr float kFrame = 1.0f / 60.0f;
/** Armatures of a file that are built, movements each plays, frames each movement runs. */
constexpr size_t kArmaturesBuilt = 4;
constexpr int kMovementsPlayed = 4;
constexpr int kFramesPlayed = 4;
/** Nested armatures that get listeners and play, bones whose displays are hidden and shown. */
constexpr size_t kNestedPlayed = 16;
constexpr int kBonesSwitched = 8;
/** Nested armatures kept to draw on their own once the armature they hang in lets them go. */
constexpr size_t kNestedKept = 4;
/** Reactions of the listeners per armature built, and at most how many events they let pass first. */
constexpr int kReactions = 12;
constexpr uint32_t kSkipsAtMost = 8;

inline void checkFrame(TSFrameData* frame)
{
    if (!frame || (frame->easingParamNumber > 0) != (frame->easingParams != nullptr))
        std::abort();
    for (float t : {0.0f, 0.3f, 1.0f})
        TweenFunction::tweenTo(t, frame->tweenEasing, frame->easingParams, frame->easingParamNumber);
    TSFrameData copy;
    copy.copy(frame);
    if (copy.easingParamNumber != frame->easingParamNumber)
        std::abort();
}

/** The bones of an armature, in its dictionary's order. */
inline std::vector<TSBone*> bonesOf(TSArmature* armature)
{
    std::vector<TSBone*> bones;
    TSDictionary* dictionary = armature->getBoneDic();
    for (TSDictElement* element = dictionary ? dictionary->firstElement() : nullptr; element;
         element = TSDictionary::nextElement(element))
        bones.push_back(static_cast<TSBone*>(element->getObject()));
    return bones;
}

/** Shows the display after the current one, or none after the last. */
inline void showNextDisplay(TSBone* bone)
{
    const int count = static_cast<int>(bone->getBoneData()->displayDataList.count());
    const int next = bone->getDisplayManager()->getCurrentDisplayIndex() + 1;
    bone->changeDisplayWithIndex(next < count ? next : -1, false);
}

/** An armature of the tree being played and the bone of another armature of it that it was built under. */
struct Nested {
    TSArmature* armature;
    TSArmature* hostArmature;
    TSBone* host;
};

/**
 * The armatures nested in `top` (in its bones' displays, shown or not), a
 * bounded number of them, each with the bone that holds it.
 */
inline std::vector<Nested> nestedIn(TSArmature* top)
{
    std::vector<Nested> nested;
    std::vector<TSArmature*> open{top};
    while (!open.empty() && nested.size() < kNestedPlayed) {
        TSArmature* outer = open.back();
        open.pop_back();
        for (TSBone* bone : bonesOf(outer)) {
            TSDisplayManager* displays = bone->getDisplayManager();
            const int count = static_cast<int>(bone->getBoneData()->displayDataList.count());
            for (int i = 0; i < count && nested.size() < kNestedPlayed; ++i) {
                TSDecorativeDisplay* display = displays->getDecorativeDisplayByIndex(i);
                if (auto* inner = dynamic_cast<TSArmature*>(display ? display->getDisplay() : nullptr)) {
                    nested.push_back(Nested{inner, outer, bone});
                    open.push_back(inner);
                }
            }
        }
    }
    return nested;
}

/** What the listeners do with each event they hear. */
enum Reaction {
    kNothing,
    kHideOrShow,
    kNextDisplay,
    kRemoveBone,
    kRemoveHostBone,
    kRemoveTopsLastBone,
    kPlayAnother,
    kReactionKinds,
};

class Listener : public TSObject {
public:
    void onMovement(TSArmature* armature, MovementEventType, const char*) { react(armature, nullptr); }
    void onFrame(TSBone* bone, const char*, int, int) { react(bone->getArmature(), bone); }

    /** Listens to the events of `top` and of the armatures nested in it. */
    void listenTo(TSArmature* top)
    {
        m_top = top;
        std::vector<TSArmature*> tree{top};
        for (const Nested& nested : nestedIn(top))
            tree.push_back(nested.armature);
        for (TSArmature* armature : tree) {
            armature->getAnimation()->setMovementEventCallFunc(this, movementEvent_selector(Listener::onMovement));
            armature->getAnimation()->setFrameEventCallFunc(this, frameEvent_selector(Listener::onFrame));
        }
    }

    Reaction reaction = kNothing;
    /** Events heard before the first reaction; reactions left. */
    int skip = 0;
    int left = 0;

private:
    /** `bone` is null for a movement event: the armature's first bone stands in. */
    void react(TSArmature* armature, TSBone* bone)
    {
        if (!armature || left <= 0 || skip-- > 0)
            return;
        --left;
        if (!bone) {
            const std::vector<TSBone*> bones = bonesOf(armature);
            if (!bones.empty())
                bone = bones.front();
        }
        switch (reaction) {
        case kHideOrShow:
            if (bone)
                bone->changeDisplayWithIndex(bone->getDisplayManager()->getCurrentDisplayIndex() < 0 ? 0 : -1,
                                             false);
            break;
        case kNextDisplay:
            if (bone)
                showNextDisplay(bone);
            break;
        case kRemoveBone:
            if (bone)
                armature->removeBone(bone, true);
            break;
        case kRemoveHostBone:
            // The bone the armature was built under, while the tree still holds it.
            for (const Nested& nested : nestedIn(m_top)) {
                if (nested.armature == armature) {
                    if (nested.hostArmature->getBone(nested.host->getName().c_str()) == nested.host)
                        nested.hostArmature->removeBone(nested.host, true);
                    break;
                }
            }
            break;
        case kRemoveTopsLastBone: {
            const std::vector<TSBone*> bones = bonesOf(m_top);
            if (!bones.empty())
                m_top->removeBone(bones.back(), true);
            break;
        }
        case kPlayAnother: {
            TSAnimationData* data = armature->getAnimation()->getAnimationData();
            if (data && data->getMovementCount() > 0)
                armature->getAnimation()->playWithIndex(left % data->getMovementCount());
            break;
        }
        default:
            break;
        }
    }

    /** The armature being played, kept by its player. */
    TSArmature* m_top = nullptr;
};

inline Listener& listener()
{
    static Listener* s_listener = new Listener();
    return *s_listener;
}

/** Hides the displays of the first bones, then shows again what they showed. */
inline void hideAndShowDisplays(TSArmature* armature)
{
    std::vector<std::pair<std::string, int>> shown;
    for (TSBone* bone : bonesOf(armature)) {
        if (static_cast<int>(shown.size()) == kBonesSwitched)
            break;
        shown.emplace_back(bone->getName(), bone->getDisplayManager()->getCurrentDisplayIndex());
        bone->changeDisplayWithIndex(-1, false);
    }
    armature->update(kFrame);
    for (const auto& [name, index] : shown) {
        if (TSBone* bone = armature->getBone(name.c_str()))
            bone->changeDisplayWithIndex(index, false);
    }
}

/**
 * Keeps the armature's first bones, lets go of the armature, hit-tests the
 * bones' displays and joins the bones to a new empty armature that plays and
 * draws.
 */
inline void keepBones(TSArmature* armature)
{
    // The bones' nested armatures keep their listener: it reacts to nothing
    // until they are in the stand's tree.
    listener().left = 0;
    std::vector<TSBone*> kept = bonesOf(armature);
    if (kept.size() > static_cast<size_t>(kBonesSwitched))
        kept.resize(kBonesSwitched);
    for (TSBone* bone : kept)
        bone->retain();
    armature->release();
    AutoreleasePoolManager::purgePoolManager();
    TSArmature* stand = TSArmature::create("");
    if (!stand)
        std::abort();
    for (TSBone* bone : kept) {
        bone->getDisplayManager()->containPoint(TSPoint(0, 0));
        bone->getDisplayManager()->getBoundingBox();
        if (!stand->getBone(bone->getName().c_str()))
            stand->addBone(bone, "");
        bone->release();
    }
    // The armatures the bones show hear on, now in the stand's tree.
    listener().listenTo(stand);
    listener().left = kReactions;
    for (int frame = 0; frame < 2; ++frame)
        stand->update(kFrame);
    stand->visit();
    listener().left = 0;
    AutoreleasePoolManager::purgePoolManager();
}

/** The first armatures nested in `top`, kept (retained). */
inline std::vector<TSArmature*> keepNested(TSArmature* top)
{
    std::vector<TSArmature*> kept;
    for (const Nested& nested : nestedIn(top)) {
        if (kept.size() == kNestedKept)
            break;
        nested.armature->retain();
        kept.push_back(nested.armature);
    }
    return kept;
}

/** Plays and draws each kept armature for a frame on its own, then lets go of it. */
inline void drawAlone(const std::vector<TSArmature*>& kept)
{
    for (TSArmature* armature : kept) {
        armature->update(kFrame);
        armature->visit();
    }
    for (TSArmature* armature : kept)
        armature->release();
    AutoreleasePoolManager::purgePoolManager();
}

/**
 * Builds the armature, draws it, keeps nested armatures of it while it is
 * initialised again, plays and draws its first movements, then keeps bones
 * and nested armatures of it while it is let go of.
 */
inline void buildAndPlay(const std::string& name, Reaction reaction, int skip)
{
    TSArmature* armature = TSArmature::create(name.c_str());
    if (!armature)
        std::abort();
    armature->retain();
    // Only their owners keep the armature's parts from here on, as in a frame.
    AutoreleasePoolManager::purgePoolManager();
    armature->visit();
    std::vector<TSArmature*> kept = keepNested(armature);
    armature->init(name.c_str());
    drawAlone(kept);

    Listener& heard = listener();
    heard.reaction = reaction;
    heard.skip = skip;
    heard.left = kReactions;
    heard.listenTo(armature);

    TSAnimationData* data = armature->getAnimation()->getAnimationData();
    const int count = data ? data->getMovementCount() : 0;
    for (int i = 0; i < count && i < kMovementsPlayed; ++i) {
        armature->getAnimation()->playWithIndex(i);
        // The nested armatures play along, kept here: a listener may let go of any.
        const std::vector<Nested> nested = nestedIn(armature);
        for (const Nested& inner : nested)
            inner.armature->retain();
        for (const Nested& inner : nested)
            inner.armature->getAnimation()->playWithIndex(0);
        for (const Nested& inner : nested)
            inner.armature->release();
        for (int frame = 0; frame < kFramesPlayed; ++frame)
            armature->update(kFrame);
        hideAndShowDisplays(armature);
        armature->getAnimation()->gotoAndPlay(1);
        armature->update(kFrame);
        armature->visit();
    }
    kept = keepNested(armature);
    keepBones(armature);
    drawAlone(kept);
}

inline void checkAndUnload(const std::string& file, Reaction reaction, int skip)
{
    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    const TSRelativeData record = *manager->getRelativeData(file.c_str());
    size_t played = 0;
    for (const std::string& name : record.armatures) {
        TSArmatureData* armature = manager->getArmatureData(name.c_str());
        if (!armature)
            std::abort();
        // A few are enough: each may build a few hundred nested in it.
        if (played++ < kArmaturesBuilt)
            buildAndPlay(name, reaction, skip);
        for (TSDictElement* element = armature->boneDataDic.firstElement(); element;
             element = armature->boneDataDic.nextElement(element)) {
            auto* bone = static_cast<TSBoneData*>(element->getObject());
            for (unsigned int i = 0; i < bone->displayDataList.count(); ++i) {
                if (!bone->getDisplayData(static_cast<int>(i)))
                    std::abort();
            }
        }
    }
    for (const std::string& name : record.animations) {
        TSAnimationData* animation = manager->getAnimationData(name.c_str());
        if (!animation)
            std::abort();
        for (const std::string& movementName : animation->movementNames) {
            TSMovementData* movement = animation->getMovement(movementName.c_str());
            if (!movement)
                std::abort();
            for (TSDictElement* element = movement->movBoneDataDic.firstElement(); element;
                 element = movement->movBoneDataDic.nextElement(element)) {
                auto* track = static_cast<TSMovementBoneData*>(element->getObject());
                for (unsigned int i = 0; i < track->frameList.count(); ++i)
                    checkFrame(track->getFrameData(static_cast<int>(i)));
            }
        }
    }
    for (const std::string& name : record.textures) {
        if (!manager->getTextureData(name.c_str()))
            std::abort();
    }
    manager->removeArmatureFileInfo(file.c_str());
    if (!record.armatures.empty() && manager->getArmatureData(record.armatures.front().c_str()))
        std::abort();
}

/** A frame of a sheet: its name and its place in the sheet's texture. */
struct Frame {
    const char* name;
    int x, y, width, height;
};

/** Adds the frames, cut from the texture, to the sprite frame cache through a sheet file. */
inline void addFrames(const std::vector<Frame>& frames, TSTexture2D* texture)
{
    std::string sheet = "<plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (const Frame& frame : frames) {
        const std::string size = "{" + std::to_string(frame.width) + "," + std::to_string(frame.height) + "}";
        sheet += std::string("<key>") + frame.name + "</key><dict><key>frame</key><string>{{" +
                 std::to_string(frame.x) + "," + std::to_string(frame.y) + "}," + size +
                 "}</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>" + size +
                 "</string><key>rotated</key><false/></dict>";
    }
    sheet += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>\n";
    const std::string path = fuzz::scratchFolder("armature") + "sheet.plist";
    if (!fuzz::writeFile(path, reinterpret_cast<const uint8_t*>(sheet.data()), sheet.size()))
        std::abort();
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path.c_str(), texture);
}

/** A texture of 16 x 16 opaque pixels of one colour. */
inline TSTexture2D* solidTexture(uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), {red, green, blue, 255});
    auto* texture = new TSTexture2D();
    if (!texture->initWithData(pixels.data(), kTexturePixelFormatRGBA8888, 16, 16, TSSize(16.0f, 16.0f)))
        std::abort();
    return texture;
}

/** The GL context and the images the displays may name, made once for the program. */
inline void prepare(const char* program)
{
    fuzz::requireGLContext(program);
    static const bool s_ready = [] {
        TSTexture2D* shared = solidTexture(255, 0, 0);
        TSTexture2D* other = solidTexture(0, 0, 255);
        addFrames({{"a.png", 0, 0, 8, 16}, {"b.png", 8, 0, 8, 8}}, shared);
        addFrames({{"c.png", 0, 0, 16, 16}}, other);
        shared->release();
        other->release();
        return true;
    }();
    (void)s_ready;
}

/**
 * Reads the bytes with `read` (a reader member of TSDataReaderHelper) as the
 * file fuzz/<name>, then checks and unloads what it added. The listeners'
 * reaction, and how many events they let pass before it, follow from a hash
 * of the bytes.
 */
inline int readCheckAndUnload(const uint8_t* data, size_t size, const char* name,
                              void (TSDataReaderHelper::*read)(const char*, size_t, _DataInfo*))
{
    prepare(name);
    const std::string text(reinterpret_cast<const char*>(data), size);
    _DataInfo info;
    info.filename = std::string("fuzz/") + name;
    info.baseFilePath = "fuzz/";
    (TSDataReaderHelper::sharedDataReaderHelper()->*read)(text.data(), text.size(), &info);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    checkAndUnload(info.filename, static_cast<Reaction>(hash % kReactionKinds),
                   static_cast<int>(hash / kReactionKinds % kSkipsAtMost));
    return 0;
}

} // namespace armature_fuzz

#endif
