#ifndef TESSERA_TESTS_FUZZ_FUZZ_ARMATURE_CHECKS_H
#define TESSERA_TESTS_FUZZ_FUZZ_ARMATURE_CHECKS_H

// What the armature reader targets check after a document was read: every
// record the file listed is there and whole, every key frame's easing can
// be evaluated with its own parameters, and a frame copies cleanly; the
// first armatures build and play their movements for a few frames, with
// listeners that hear their events; then the file is unloaded again,
// leaving nothing behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TSDataReaderHelper.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "core/TSAutoreleasePool.h"

namespace armature_fuzz {

using namespace tessera;
using namespace tessera::extension;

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

/** Hears an armature's events and asks the bone of each frame event its name. */
class Listener : public TSObject {
public:
    void onMovement(TSArmature*, MovementEventType, const char*) {}
    void onFrame(TSBone* bone, const char*, int, int) { (void)bone->getName(); }
};

/** Builds each armature and plays each of its first movements for a few frames and a jump. */
inline void buildAndPlay(const std::string& name)
{
    static Listener s_listener;
    TSArmature* armature = TSArmature::create(name.c_str());
    if (!armature)
        std::abort();
    TSArmatureAnimation* animation = armature->getAnimation();
    animation->setMovementEventCallFunc(&s_listener, movementEvent_selector(Listener::onMovement));
    animation->setFrameEventCallFunc(&s_listener, frameEvent_selector(Listener::onFrame));
    TSAnimationData* data = animation->getAnimationData();
    const int count = data ? data->getMovementCount() : 0;
    for (int i = 0; i < count && i < 4; ++i) {
        animation->playWithIndex(i);
        for (int frame = 0; frame < 3; ++frame)
            armature->update(1.0f / 60.0f);
        animation->gotoAndPlay(1);
        armature->update(1.0f / 60.0f);
    }
    AutoreleasePoolManager::purgePoolManager();
}

inline void checkAndUnload(const std::string& file)
{
    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    const TSRelativeData record = *manager->getRelativeData(file.c_str());
    size_t played = 0;
    for (const std::string& name : record.armatures) {
        TSArmatureData* armature = manager->getArmatureData(name.c_str());
        if (!armature)
            std::abort();
        // A few are enough: each may build a few hundred nested in it.
        if (played++ < 4)
            buildAndPlay(name);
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

/**
 * Reads the bytes with `read` (a reader member of TSDataReaderHelper) as the
 * file fuzz/<name>, then checks and unloads what it added.
 */
inline int readCheckAndUnload(const uint8_t* data, size_t size, const char* name,
                              void (TSDataReaderHelper::*read)(const char*, size_t, _DataInfo*))
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    _DataInfo info;
    info.filename = std::string("fuzz/") + name;
    info.baseFilePath = "fuzz/";
    (TSDataReaderHelper::sharedDataReaderHelper()->*read)(text.data(), text.size(), &info);
    checkAndUnload(info.filename);
    return 0;
}

} // namespace armature_fuzz

#endif
