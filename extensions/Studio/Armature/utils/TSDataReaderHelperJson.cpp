// The JSON form of the armature format (".json" and ".ExportJson").

#include <vector>

#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TSDataReaderHelper.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "Studio/Armature/utils/armatureNumbers.h"
#include "gui/JsonValueHelper.h"

namespace tessera {
namespace extension {

namespace {

// Replaces a null text with the empty string, because building or assigning a std::string from a
// null pointer is undefined behaviour.
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// Short access to the shared JSON helper. The decoders below call their parameter value, since a
// parameter named json would hide this function.
JsonValueHelper& json()
{
    return *JsonValueHelper::sharedHelper();
}

/**
 * Calls `each` with every element of the array member `key` (none when it is
 * no array), the member looked up once.
 */
template <class Each>
void forEachElement(const rapidjson::Value& root, const char* key, Each each)
{
    const rapidjson::Value& array = json().getSubValue(root, key);
    // The count is taken once before the loop, so the callback must leave the array's length
    // alone.
    const int count = JsonValueHelper::sizeOf(array);
    for (int i = 0; i < count; ++i)
        each(json().getValueAt(array, i));
}

/** The colour channels of a colour object; the record then carries colour. */
void readColor(TSBaseData* node, const rapidjson::Value& color)
{
    // Each channel that is missing counts as 255, so an empty colour object still gives opaque
    // white and sets the flag below.
    node->a = colorChannel(json().getIntValue(color, "a", 255));
    node->r = colorChannel(json().getIntValue(color, "r", 255));
    node->g = colorChannel(json().getIntValue(color, "g", 255));
    node->b = colorChannel(json().getIntValue(color, "b", 255));
    node->isUseColorInfo = true;
}

} // namespace

// Runs in a fixed order: the content scale first, since every position decoded later is multiplied
// by it, then armatures, animations and textures, and last the sprite sheets. The document lives
// only for this call, so decoders copy text into their records instead of keeping pointers into
// it.
void TSDataReaderHelper::addDataFromJson(const char* content, size_t length, _DataInfo* dataInfo)
{
    rapidjson::Document document;
    // A document that does not parse reads as null: every key takes its default.
    JsonValueHelper::parse(document, content, content ? length : 0);

    dataInfo->contentScale = json().getFloatValue(document, "content_scale", 1.0f);

    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    const char* file = dataInfo->filename.c_str();

    // Armatures have to come before animations: decodeArmature sets dataInfo->jsonVersion, and the
    // frame decoding of the animations branches on it. With several armatures the last one's
    // version applies to all animations; with none, the version already in dataInfo stays.
    forEachElement(document, "armature_data", [&](const rapidjson::Value& value) {
        TSArmatureData* armature = decodeArmature(value, dataInfo);
        manager->addArmatureData(armature->name.c_str(), armature, file);
        // Gives up the count the record was created with, now that the manager has it. Every
        // decoder returns a record with such a count, and each caller here pairs it with one
        // release.
        armature->release();
    });
    forEachElement(document, "animation_data", [&](const rapidjson::Value& value) {
        TSAnimationData* animation = decodeAnimation(value, dataInfo);
        manager->addAnimationData(animation->name.c_str(), animation, file);
        animation->release();
    });
    forEachElement(document, "texture_data", [&](const rapidjson::Value& value) {
        TSTextureData* texture = decodeTexture(value);
        manager->addTextureData(texture->name.c_str(), texture, file);
        texture->release();
    });

    // Without automatic loading the records above are still stored; only the sprite sheets are
    // left out.
    if (!manager->isAutoLoadSpriteFile())
        return;
    const rapidjson::Value& sheets = json().getSubValue(document, "config_file_path");
    const int count = JsonValueHelper::sizeOf(sheets);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& entry = json().getValueAt(sheets, i);
        // A null entry ends the list; an entry that is no text is passed over.
        if (entry.IsNull())
            break;
        if (!entry.IsString())
            continue;
        std::string path(entry.GetString(), entry.GetStringLength());
        // Only the last extension is cut, so "hero.0.plist" becomes "hero.0". The property list
        // and the image are then both looked for under that name, whichever extension the entry
        // had.
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos)
            path.erase(dot);
        // baseFilePath already ends in "/" or is empty, so plain joining is enough: "arm/" and
        // "hero0" give "arm/hero0.plist" and "arm/hero0.png".
        const std::string base = dataInfo->baseFilePath + path;
        manager->addSpriteFrameFromFile((base + ".plist").c_str(), (base + ".png").c_str(), file);
    }
}

TSArmatureData* TSDataReaderHelper::decodeArmature(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    auto* armature = new TSArmatureData();
    armature->init();
    armature->name = orEmpty(json().getStringValue(value, "name"));
    // The version has to be in dataInfo before the bones are decoded, because decodeNode chooses
    // where to look for the colour by it.
    dataInfo->jsonVersion = json().getFloatValue(value, "version", kArmatureDataVersionDefault);
    armature->dataVersion = dataInfo->jsonVersion;
    forEachElement(value, "bone_data", [&](const rapidjson::Value& boneValue) {
        TSBoneData* bone = decodeBone(boneValue, dataInfo);
        armature->addBoneData(bone);
        bone->release();
    });
    return armature;
}

// Fills the transform through decodeNode, then the names and the displays in file order. The
// parent is kept as a name, not a pointer, so a bone may come before its parent in the file.
TSBoneData* TSDataReaderHelper::decodeBone(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    auto* bone = new TSBoneData();
    bone->init();
    decodeNode(bone, value, dataInfo);
    bone->name = orEmpty(json().getStringValue(value, "name"));
    bone->parentName = orEmpty(json().getStringValue(value, "parent"));
    forEachElement(value, "display_data", [&](const rapidjson::Value& displayValue) {
        TSDisplayData* display = decodeBoneDisplay(displayValue, dataInfo);
        bone->addDisplayData(display);
        display->release();
    });
    return bone;
}

// Reads the transform shared by bones and frames. Only the position is multiplied by the content
// scale: x 10 at scale 0.5 is stored as 5, while skews and scale factors stay as written. A
// missing scale factor counts as 1, so the node keeps its size.
void TSDataReaderHelper::decodeNode(TSBaseData* node, const rapidjson::Value& value, _DataInfo* dataInfo)
{
    node->x = json().getFloatValue(value, "x") * dataInfo->contentScale;
    node->y = json().getFloatValue(value, "y") * dataInfo->contentScale;
    node->zOrder = json().getIntValue(value, "z");
    node->skewX = json().getFloatValue(value, "kX");
    node->skewY = json().getFloatValue(value, "kY");
    node->scaleX = json().getFloatValue(value, "cX", 1.0f);
    node->scaleY = json().getFloatValue(value, "cY", 1.0f);

    // The version decides where the colour object is looked for. A node without one keeps its
    // colour fields and its isUseColorInfo flag as they were.
    if (dataInfo->jsonVersion >= kArmatureDataVersionColorObject) {
        const rapidjson::Value& color = json().getSubValue(value, "color");
        if (color.IsObject())
            readColor(node, color);
    } else if (value.IsArray() && !value.Empty()) {
        // Older files keep the colour object as element 0 of an array node.
        const rapidjson::Value& color = json().getValueAt(value, 0);
        if (color.IsObject())
            readColor(node, color);
    }
}

TSDisplayData* TSDataReaderHelper::decodeBoneDisplay(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    // A display without a type is taken for a sprite. The type selects the record class, so the
    // class specific fields must be filled inside the matching case, before the pointer is
    // narrowed to the base type.
    const int type = json().getIntValue(value, "displayType", kDisplaySprite);
    TSDisplayData* display = nullptr;
    switch (type) {
    case kDisplaySprite: {
        auto* sprite = new TSSpriteDisplayData();
        sprite->displayName = orEmpty(json().getStringValue(value, "name"));
        // Element 0 of "skin_data", when there is one, is the skin's transform.
        const rapidjson::Value& skin = json().getSubValueAt(value, "skin_data", 0);
        // Without a skin object the skin transform keeps the values it was constructed with.
        if (skin.IsObject()) {
            TSBaseData& skinData = sprite->skinData;
            skinData.x = json().getFloatValue(skin, "x") * dataInfo->contentScale;
            skinData.y = json().getFloatValue(skin, "y") * dataInfo->contentScale;
            skinData.scaleX = json().getFloatValue(skin, "cX", 1.0f);
            skinData.scaleY = json().getFloatValue(skin, "cY", 1.0f);
            skinData.skewX = json().getFloatValue(skin, "kX", 1.0f);
            skinData.skewY = json().getFloatValue(skin, "kY", 1.0f);
        }
        display = sprite;
        break;
    }
    case kDisplayArmature:
        display = new TSArmatureDisplayData();
        display->displayName = orEmpty(json().getStringValue(value, "name"));
        break;
    case kDisplayParticle:
        display = new TSParticleDisplayData();
        // The particle file is named relative to the configuration file's folder. The null test
        // also keeps a missing "plist" from turning into the bare folder path.
        if (const char* plist = json().getStringValue(value, "plist"))
            display->displayName = dataInfo->baseFilePath + plist;
        break;
    default:
        display = new TSSpriteDisplayData();
        break;
    }
    // Stores the number as read, also when the default branch made the record.
    display->displayType = type;
    return display;
}

// Collects the movements in file order. The armature version must already be in dataInfo, as it is
// handed down through decodeMovement to the frames.
TSAnimationData* TSDataReaderHelper::decodeAnimation(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    auto* animation = new TSAnimationData();
    animation->name = orEmpty(json().getStringValue(value, "name"));
    forEachElement(value, "mov_data", [&](const rapidjson::Value& movementValue) {
        TSMovementData* movement = decodeMovement(movementValue, dataInfo);
        animation->addMovement(movement);
        movement->release();
    });
    return animation;
}

TSMovementData* TSDataReaderHelper::decodeMovement(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    auto* movement = new TSMovementData();
    // A movement loops unless the file says otherwise.
    movement->loop = json().getBooleanValue(value, "lp", true);
    movement->durationTween = json().getIntValue(value, "drTW");
    movement->durationTo = json().getIntValue(value, "to");
    movement->duration = json().getIntValue(value, "dr");
    // "sc" counts only beside "dr": a movement with "sc" 2 and no "dr" keeps scale 1.
    movement->scale = json().hasMember(value, "dr") ? json().getFloatValue(value, "sc", 1.0f) : 1.0f;
    movement->tweenEasing = json().getIntValue(value, "twE", kTweenLinear);
    movement->name = orEmpty(json().getStringValue(value, "name"));
    forEachElement(value, "mov_bone_data", [&](const rapidjson::Value& trackValue) {
        TSMovementBoneData* track = decodeMovementBone(trackValue, dataInfo);
        movement->addMovementBoneData(track);
        track->release();
    });
    return movement;
}

TSMovementBoneData* TSDataReaderHelper::decodeMovementBone(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    auto* track = new TSMovementBoneData();
    track->init();
    track->delay = json().getFloatValue(value, "dl");
    track->name = orEmpty(json().getStringValue(value, "name"));

    // Two timings exist. Older versions give each frame a duration and the indexes are computed
    // here; from kArmatureDataVersionRelativeFrames on, decodeFrame reads the index itself. Both
    // places must use the same comparison, or frames end up with neither.
    const bool durations = dataInfo->jsonVersion < kArmatureDataVersionRelativeFrames;
    forEachElement(value, "frame_data", [&](const rapidjson::Value& frameValue) {
        TSFrameData* frame = decodeFrame(frameValue, dataInfo);
        track->addFrameData(frame);
        if (durations) {
            // Older files give durations: frame indexes are their running sum.
            frame->frameID = truncateToInt(track->duration);
            // Added only after the index was taken, so a frame starts where the previous one
            // ended. From a duration of 0, frames lasting 5, 3 and 4 get indexes 0, 5 and 8, and
            // the track ends at 12.
            track->duration += static_cast<float>(frame->duration);
        }
        frame->release();
    });

    // Runs once all frames are in, since it compares neighbours. Skews of 3.0 and then -3.0 differ
    // by 6, more than pi, so the earlier one becomes about -3.28 and the tween takes the short way
    // round.
    if (dataInfo->jsonVersion < kArmatureDataVersionContinuousSkew)
        makeSkewsContinuous(track);
    // Needs the finished sum of durations: for 5, 3 and 4 the copy sits at 12, which gives the
    // last frame's span a frame at both ends.
    if (durations)
        addClosingFrame(track);
    return track;
}

TSFrameData* TSDataReaderHelper::decodeFrame(const rapidjson::Value& value, _DataInfo* dataInfo)
{
    auto* frame = new TSFrameData();
    decodeNode(frame, value, dataInfo);
    frame->tweenEasing = json().getIntValue(value, "twE", kTweenLinear);
    frame->displayIndex = json().getIntValue(value, "dI");
    // These defaults are the usual blend for colours already multiplied by their alpha.
    frame->blendFunc.src = static_cast<GLenum>(json().getIntValue(value, "bd_src", 1 /* GL_ONE */));
    frame->blendFunc.dst =
        static_cast<GLenum>(json().getIntValue(value, "bd_dst", 771 /* GL_ONE_MINUS_SRC_ALPHA */));
    frame->isTween = json().getBooleanValue(value, "tweenFrame", true);
    frame->strEvent = orEmpty(json().getStringValue(value, "evt"));
    // With durations the frame index is left to decodeMovementBone, which knows the running sum. A
    // missing duration counts as 1, so the next frame still gets a later index.
    if (dataInfo->jsonVersion < kArmatureDataVersionRelativeFrames)
        frame->duration = json().getIntValue(value, "dr", 1);
    else
        frame->frameID = json().getIntValue(value, "fi");

    // The order of the elements matters to TweenFunction: the elastic curves take element 0 as
    // their period, the custom curve takes elements 1, 3, 5 and 7. A missing or empty array leaves
    // the frame's parameters untouched.
    const rapidjson::Value& easing = json().getSubValue(value, "twEP");
    const int count = JsonValueHelper::sizeOf(easing);
    if (count > 0) {
        std::vector<float> params(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            params[static_cast<size_t>(i)] = JsonValueHelper::floatOf(json().getValueAt(easing, i));
        frame->setEasingParams(params.data(), count);
    }
    return frame;
}

// Takes no _DataInfo, so the content scale does not reach textures: size, pivot and contour
// vertices are stored as the file gives them.
TSTextureData* TSDataReaderHelper::decodeTexture(const rapidjson::Value& value)
{
    auto* texture = new TSTextureData();
    texture->init();
    texture->name = orEmpty(json().getStringValue(value, "name"));
    texture->width = json().getFloatValue(value, "width");
    texture->height = json().getFloatValue(value, "height");
    texture->pivotX = json().getFloatValue(value, "pX");
    texture->pivotY = json().getFloatValue(value, "pY");
    forEachElement(value, "contour_data", [&](const rapidjson::Value& contourValue) {
        TSContourData* contour = decodeContour(contourValue);
        texture->addContourData(contour);
        contour->release();
    });
    return texture;
}

TSContourData* TSDataReaderHelper::decodeContour(const rapidjson::Value& value)
{
    auto* contour = new TSContourData();
    contour->init();
    // Vertices are stored from the last element to the first.
    const rapidjson::Value& vertices = json().getSubValue(value, "vertex");
    // Elements 0, 1, 2 are stored as 2, 1, 0, which reverses the winding of the outline. The index
    // must stay signed: an empty list starts it at -1 and the loop does not run.
    for (int i = JsonValueHelper::sizeOf(vertices) - 1; i >= 0; --i) {
        const rapidjson::Value& vertexValue = json().getValueAt(vertices, i);
        auto* vertex =
            new TSContourVertex2(json().getFloatValue(vertexValue, "x"), json().getFloatValue(vertexValue, "y"));
        contour->vertexList.addObject(vertex);
        vertex->release();
    }
    return contour;
}

} // namespace extension
} // namespace tessera
