/*
 * Turns an XML configuration file into armature, animation and texture records and hands them to
 * the shared data manager. Control runs down through one decode method per element; each returns a
 * new object whose reference the caller gives up once a container holds it. Values missing from
 * the XML mostly leave the record's own defaults in place. On the way in, y coordinates and the kY
 * skew change sign, degrees become radians, and frames given in armature space are rewritten
 * relative to the parent bone's key frame. A finished track then has its skews smoothed and a
 * closing frame added.
 */
#include "Studio/Armature/utils/TSDataReaderHelper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <tinyxml2.h>

#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TransformUtil.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "Studio/Armature/utils/armatureNumbers.h"
#include "files/TSFileUtils.h"

using tinyxml2::XMLElement;

namespace tessera {
namespace extension {

namespace {

// In double precision because makeSkewsContinuous compares and turns skews in double and narrows
// only the result.
constexpr double kPi = 3.141592653589793;
/** Degrees to radians, in single precision. */
constexpr float kDegreesToRadians = 0.017453292f;

// Element and attribute names of the XML format.
constexpr const char* kArmaturesElement = "armatures";
constexpr const char* kArmatureElement = "armature";
// Serves two levels: a bone inside an armature, and that bone's track inside a movement.
constexpr const char* kBoneElement = "b";
constexpr const char* kDisplayElement = "d";
constexpr const char* kAnimationsElement = "animations";
constexpr const char* kAnimationElement = "animation";
constexpr const char* kMovementElement = "mov";
constexpr const char* kFrameElement = "f";
constexpr const char* kColorTransformElement = "colorTransform";
constexpr const char* kTextureAtlasElement = "TextureAtlas";
constexpr const char* kSubTextureElement = "SubTexture";
constexpr const char* kContourElement = "con";
constexpr const char* kContourVertexElement = "con_vt";

// A null element reads like a missing attribute. The returned text belongs to the parsed document
// and is valid only as long as that document.
const char* attributeText(const XMLElement* element, const char* name)
{
    return element ? element->Attribute(name) : nullptr;
}

void readString(const XMLElement* element, const char* name, std::string& target)
{
    if (const char* text = attributeText(element, name))
        target = text;
}

// tinyxml2 writes the target only when the attribute exists and parses, so otherwise the caller's
// default survives. Unlike readString, this needs a non-null element; the same holds for
// readFloat.
void readInt(const XMLElement* element, const char* name, int& target)
{
    element->QueryIntAttribute(name, &target);
}

void readFloat(const XMLElement* element, const char* name, float& target)
{
    element->QueryFloatAttribute(name, &target);
}

/** A float attribute, or `fallback` when absent or unreadable. */
float floatOr(const XMLElement* element, const char* name, float fallback)
{
    float value = fallback;
    if (element)
        element->QueryFloatAttribute(name, &value);
    return value;
}

/** "twE": "NaN" is linear, an integer its curve (2 standing for the sine in-out), other text no change. */
void readTweenEasing(const XMLElement* element, int& target)
{
    const char* text = attributeText(element, "twE");
    if (!text)
        return;
    // Tested before the number parse, which would fail on this text and leave the old easing in
    // place of linear.
    if (std::strcmp(text, "NaN") == 0) {
        target = kTweenLinear;
        return;
    }
    int value = 0;
    if (tinyxml2::XMLUtil::ToInt(text, &value))
        target = value == 2 ? kTweenSineEaseInOut : value;
}

/** A frame's position: the "tessera_" attributes from version 2.0 on, the plain ones below. */
void readPosition(const XMLElement* element, const _DataInfo* dataInfo, float& x, float& y)
{
    // Just one pair of names is consulted, so a file from version 2.0 on gets nothing from a plain
    // "x". The y keeps the file's sign; callers negate it themselves.
    const bool prefixed = dataInfo->xmlVersion >= kArmatureDataVersion2_0;
    x = floatOr(element, prefixed ? "tessera_x" : "x", x);
    y = floatOr(element, prefixed ? "tessera_y" : "y", y);
}

// Maps the file's blend number to a pair of OpenGL blend factors. Numbers without a case of their
// own get the usual pair for premultiplied alpha.
_tsBlendFunc blendFuncOf(int mode)
{
    switch (mode) {
    case 3:
        return {774 /* GL_DST_COLOR */, 771 /* GL_ONE_MINUS_SRC_ALPHA */};
    case 5:
        return {1 /* GL_ONE */, 769 /* GL_ONE_MINUS_SRC_COLOR */};
    case 8:
        return {770 /* GL_SRC_ALPHA */, 1 /* GL_ONE */};
    default:
        return {1 /* GL_ONE */, 771 /* GL_ONE_MINUS_SRC_ALPHA */};
    }
}

/** The frame's duration attribute as the parent scan reads it: `current` when absent. */
int durationOf(const XMLElement* frameXml, int current)
{
    // The caller passes the duration of the parent key before this one, so a key without "dr"
    // repeats it. A first key without "dr" gets 0 and therefore covers no frame.
    int value = current;
    frameXml->QueryIntAttribute("dr", &value);
    return value;
}

} // namespace

TSDataReaderHelper* TSDataReaderHelper::sharedDataReaderHelper()
{
    static TSDataReaderHelper* s_reader = new TSDataReaderHelper();
    return s_reader;
}

// Paths are compared as plain text, so two spellings of one file count as two files. Null counts
// as not loaded.
bool TSDataReaderHelper::isConfigFileLoaded(const char* configFile) const
{
    return configFile && std::find(m_loadedConfigFiles.begin(), m_loadedConfigFiles.end(), configFile) !=
                             m_loadedConfigFiles.end();
}

void TSDataReaderHelper::removeConfigFile(const char* configFile)
{
    if (!configFile)
        return;
    // The search runs from the back. A reverse iterator's base() points one element past the one
    // it refers to, so the iterator is advanced once before converting. In a list a, b, a the
    // match is index 2, base() would be the end, and std::next(last).base() is index 2 again.
    const auto last = std::find(m_loadedConfigFiles.rbegin(), m_loadedConfigFiles.rend(), configFile);
    if (last != m_loadedConfigFiles.rend())
        m_loadedConfigFiles.erase(std::next(last).base());
}

void TSDataReaderHelper::addDataFromFile(const char* filePath)
{
    if (!filePath || isConfigFileLoaded(filePath))
        return;
    // The file counts as read from here on, whatever follows.
    m_loadedConfigFiles.emplace_back(filePath);

    const std::string path = filePath;
    _DataInfo dataInfo;
    dataInfo.filename = path;
    // For "anim/hero.xml" the base path becomes "anim/", with its slash, and the extension ".xml".
    // Without a slash the base path keeps its default.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        dataInfo.baseFilePath = path.substr(0, slash + 1);
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    // The comparison is case-sensitive, so a ".XML" file is not decoded, although its path already
    // counts as loaded.
    const bool isXml = extension == ".xml";
    const bool isJson = extension == ".json" || extension == ".ExportJson";
    if (!isXml && !isJson)
        return;

    TSFileUtils* fileUtils = TSFileUtils::sharedFileUtils();
    const std::string fullPath = fileUtils->fullPathForFilename(filePath);
    unsigned long size = 0;
    unsigned char* bytes = fileUtils->getFileData(fullPath.c_str(), "r", &size);
    // A file that could not be read also stays on the loaded list; removeConfigFile has to be
    // called before another attempt does anything.
    if (!bytes)
        return;
    // Copied by length, so zero bytes do not cut the text short, and the raw buffer can be freed
    // before decoding starts.
    const std::string content(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;

    if (isXml)
        addDataFromXml(content.data(), content.size(), &dataInfo);
    else
        addDataFromJson(content.data(), content.size(), &dataInfo);
}

void TSDataReaderHelper::addDataFromXml(const char* content, size_t length, _DataInfo* dataInfo)
{
    if (!content)
        return;
    tinyxml2::XMLDocument document;
    document.Parse(content, length);
    const XMLElement* root = document.RootElement();
    if (!root)
        return;
    // Must be known before anything is decoded, since positions and pivots choose their attribute
    // names by version.
    dataInfo->xmlVersion = floatOr(root, "version", dataInfo->xmlVersion);

    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    // Points into dataInfo's string, so the filename must not change while the loops run. It is
    // the key under which the manager lists everything added here.
    const char* file = dataInfo->filename.c_str();

    if (const XMLElement* armatures = root->FirstChildElement(kArmaturesElement)) {
        for (const XMLElement* element = armatures->FirstChildElement(kArmatureElement); element;
             element = element->NextSiblingElement(kArmatureElement)) {
            TSArmatureData* armature = decodeArmature(element, dataInfo);
            manager->addArmatureData(armature->name.c_str(), armature, file);
            // Gives up the reference from new; from here on the manager's dictionary is what keeps
            // the record alive.
            armature->release();
        }
    }
    // Armatures are stored first: an animation looks its armature up.
    if (const XMLElement* animations = root->FirstChildElement(kAnimationsElement)) {
        for (const XMLElement* element = animations->FirstChildElement(kAnimationElement); element;
             element = element->NextSiblingElement(kAnimationElement)) {
            TSAnimationData* animation = decodeAnimation(element, dataInfo);
            manager->addAnimationData(animation->name.c_str(), animation, file);
            animation->release();
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement(kTextureAtlasElement)) {
        for (const XMLElement* element = atlas->FirstChildElement(kSubTextureElement); element;
             element = element->NextSiblingElement(kSubTextureElement)) {
            TSTextureData* texture = decodeTexture(element, dataInfo);
            manager->addTextureData(texture->name.c_str(), texture, file);
            texture->release();
        }
    }
}

TSArmatureData* TSDataReaderHelper::decodeArmature(const XMLElement* armatureXml, _DataInfo* dataInfo)
{
    auto* armature = new TSArmatureData();
    armature->init();
    readString(armatureXml, "name", armature->name);
    for (const XMLElement* element = armatureXml->FirstChildElement(kBoneElement); element;
         element = element->NextSiblingElement(kBoneElement)) {
        TSBoneData* bone = decodeBone(element, dataInfo);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

TSBoneData* TSDataReaderHelper::decodeBone(const XMLElement* boneXml, _DataInfo* dataInfo)
{
    auto* bone = new TSBoneData();
    bone->init();
    readString(boneXml, "name", bone->name);
    // Kept as a name and not resolved here, so a bone may be listed before its parent.
    readString(boneXml, "parent", bone->parentName);
    readInt(boneXml, "z", bone->zOrder);
    for (const XMLElement* element = boneXml->FirstChildElement(kDisplayElement); element;
         element = element->NextSiblingElement(kDisplayElement)) {
        TSDisplayData* display = decodeBoneDisplay(element, dataInfo);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

TSDisplayData* TSDataReaderHelper::decodeBoneDisplay(const XMLElement* displayXml, _DataInfo* /*dataInfo*/)
{
    // Without a readable attribute this stays 0 and the display becomes a sprite display.
    int isArmature = 0;
    displayXml->QueryIntAttribute("isArmature", &isArmature);
    TSDisplayData* display = nullptr;
    if (isArmature != 0)
        display = new TSArmatureDisplayData();
    else
        display = new TSSpriteDisplayData();
    readString(displayXml, "name", display->displayName);
    return display;
}

TSAnimationData* TSDataReaderHelper::decodeAnimation(const XMLElement* animationXml, _DataInfo* dataInfo)
{
    auto* animation = new TSAnimationData();
    readString(animationXml, "name", animation->name);
    // An animation belongs to the armature of the same name, which an earlier file may have
    // supplied. When there is none, null is passed on and the tracks are decoded without parents.
    TSArmatureData* armature =
        TSArmatureDataManager::sharedArmatureDataManager()->getArmatureData(animation->name.c_str());
    for (const XMLElement* element = animationXml->FirstChildElement(kMovementElement); element;
         element = element->NextSiblingElement(kMovementElement)) {
        TSMovementData* movement = decodeMovement(element, armature, dataInfo);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

TSMovementData* TSDataReaderHelper::decodeMovement(const XMLElement* movementXml, TSArmatureData* armatureData,
                                                   _DataInfo* dataInfo)
{
    auto* movement = new TSMovementData();
    readString(movementXml, "name", movement->name);
    readInt(movementXml, "dr", movement->duration);
    readInt(movementXml, "to", movement->durationTo);
    readInt(movementXml, "drTW", movement->durationTween);
    // Read as an integer so that a nonzero number turns looping on; without the attribute the
    // movement keeps its default.
    int loop = 0;
    if (movementXml->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS)
        movement->loop = loop != 0;
    readTweenEasing(movementXml, movement->tweenEasing);

    for (const XMLElement* element = movementXml->FirstChildElement(kBoneElement); element;
         element = element->NextSiblingElement(kBoneElement)) {
        const char* name = attributeText(element, "name");
        const std::string boneName = name ? name : "";
        // The first track of a name wins.
        if (movement->getMovementBoneData(boneName.c_str()))
            continue;
        // A bone the armature does not know (or an unknown armature) has no parent track.
        const XMLElement* parentXml = nullptr;
        TSBoneData* boneData = armatureData ? armatureData->getBoneData(boneName.c_str()) : nullptr;
        if (boneData && !boneData->parentName.empty()) {
            // The parent's track is looked up in the XML and not among the decoded tracks: it may
            // come later in the movement, and decoded frames are already relative to their own
            // parent, while the conversion needs armature space. If the parent has no track in
            // this movement, the frames stay as given.
            for (const XMLElement* candidate = movementXml->FirstChildElement(kBoneElement); candidate;
                 candidate = candidate->NextSiblingElement(kBoneElement)) {
                const char* candidateName = attributeText(candidate, "name");
                if (candidateName && boneData->parentName == candidateName) {
                    parentXml = candidate;
                    break;
                }
            }
        }
        TSMovementBoneData* track = decodeMovementBone(element, parentXml, dataInfo);
        movement->addMovementBoneData(track);
        track->release();
    }
    return movement;
}

TSMovementBoneData* TSDataReaderHelper::decodeMovementBone(const XMLElement* movBoneXml,
                                                           const XMLElement* parentXml, _DataInfo* dataInfo)
{
    auto* track = new TSMovementBoneData();
    track->init();
    readFloat(movBoneXml, "sc", track->scale);
    float delay = 0.0f;
    // Positive delays are shifted down by one, so 0.25 becomes -0.75 and 1 becomes 0. Zero and
    // negative values are kept.
    if (movBoneXml->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS)
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    readString(movBoneXml, "name", track->name);

    std::vector<const XMLElement*> parentFrames;
    // Collected up front so the parent's keys can be walked by index alongside this bone's frames.
    if (parentXml) {
        for (const XMLElement* element = parentXml->FirstChildElement(kFrameElement); element;
             element = element->NextSiblingElement(kFrameElement))
            parentFrames.push_back(element);
    }
    // Frame positions are summed in 64 bits and kept to the int range.
    size_t parentIndex = 0;
    long long parentStart = 0;
    long long parentDuration = 0;
    const XMLElement* parentFrame = nullptr;
    // The start of the next frame and, after the loop, the length of the track.
    long long total = 0;

    for (const XMLElement* element = movBoneXml->FirstChildElement(kFrameElement); element;
         element = element->NextSiblingElement(kFrameElement)) {
        // The scan goes on from where the previous frame left it instead of starting over. With
        // parent durations 5 and 10, child frames starting at 0, 5 and 12 get the parent's first,
        // second and second key. Beyond the parent's last key, that key stays in use.
        if (parentXml) {
            // The parent's key frame that covers frame `total`.
            while (parentIndex < parentFrames.size() &&
                   (!parentFrame || total < parentStart || total >= parentStart + parentDuration)) {
                parentFrame = parentFrames[parentIndex];
                // Adds the length of the key being left, so it has to run before parentDuration is
                // overwritten.
                parentStart = clampToInt(parentStart + parentDuration);
                parentDuration = durationOf(parentFrame, static_cast<int>(parentDuration));
                ++parentIndex;
            }
        }
        TSFrameData* frame = decodeFrame(element, parentFrame, dataInfo);
        track->addFrameData(frame);
        // A frame's ID is its start, the sum of the durations before it: durations 5 and 10 give
        // IDs 0 and 5 and a track duration of 15.
        frame->frameID = static_cast<int>(total);
        total = clampToInt(total + frame->duration);
        track->duration = static_cast<float>(total);
        frame->release();
    }

    // Both steps need the whole track: the skew pass runs backwards from the last frame, and the
    // closing frame is placed at the final duration.
    makeSkewsContinuous(track);
    addClosingFrame(track);
    return track;
}

TSFrameData* TSDataReaderHelper::decodeFrame(const XMLElement* frameXml, const XMLElement* parentFrameXml,
                                             _DataInfo* dataInfo)
{
    auto* frame = new TSFrameData();
    readString(frameXml, "mov", frame->strMovement);
    readString(frameXml, "evt", frame->strEvent);
    readString(frameXml, "sd", frame->strSound);
    readString(frameXml, "sdE", frame->strSoundEffect);
    bool isTween = frame->isTween;
    if (frameXml->QueryBoolAttribute("tweenFrame", &isTween) == tinyxml2::XML_SUCCESS)
        frame->isTween = isTween;

    // The default y is turned into the file's direction first and the result turned back
    // afterwards. A missing attribute thus leaves the default unchanged, while a y of 12 is stored
    // as -12.
    float x = frame->x;
    float y = -frame->y;
    readPosition(frameXml, dataInfo, x, y);
    frame->x = x;
    frame->y = -y;
    readFloat(frameXml, "cX", frame->scaleX);
    readFloat(frameXml, "cY", frame->scaleY);
    // The skews are written only when the attribute parses. A kX of 90 is stored as about 1.5708
    // and a kY of 90 as about -1.5708, the sign following the flipped y axis.
    float degrees = 0.0f;
    if (frameXml->QueryFloatAttribute("kX", &degrees) == tinyxml2::XML_SUCCESS)
        frame->skewX = degrees * kDegreesToRadians;
    if (frameXml->QueryFloatAttribute("kY", &degrees) == tinyxml2::XML_SUCCESS)
        frame->skewY = -degrees * kDegreesToRadians;
    readInt(frameXml, "dr", frame->duration);
    readInt(frameXml, "dI", frame->displayIndex);
    readInt(frameXml, "z", frame->zOrder);
    readFloat(frameXml, "twR", frame->tweenRotate);
    // Without the attribute the frame keeps its own blend function; a number unknown to
    // blendFuncOf replaces it with that method's default pair.
    int blend = 0;
    if (frameXml->QueryIntAttribute("bd", &blend) == tinyxml2::XML_SUCCESS)
        frame->blendFunc = blendFuncOf(blend);
    readTweenEasing(frameXml, frame->tweenEasing);

    if (const XMLElement* color = frameXml->FirstChildElement(kColorTransformElement)) {
        // Each channel is a percentage of 255 plus an offset. Percent 100 with offset 0 gives 255,
        // and percent 50 with offset 10 gives 137.5, which then goes through colorChannel.
        const auto channel = [color](const char* offsetName, const char* percentName) {
            int offset = 100;
            int percent = 0;
            color->QueryIntAttribute(offsetName, &offset);
            color->QueryIntAttribute(percentName, &percent);
            return colorChannel(2.55 * percent + offset);
        };
        frame->a = channel("a", "aM");
        frame->r = channel("r", "rM");
        frame->g = channel("g", "gM");
        frame->b = channel("b", "bM");
        frame->isUseColorInfo = true;
    }

    if (parentFrameXml) {
        // The frame is given in armature space: express it in the parent key frame's.
        TSBaseData parent;
        // The parent's values need the same sign changes and the same radians as the frame above,
        // or the two would not describe one space. Position and skew are all that is read here;
        // the parent's scale stays at the TSBaseData default.
        float parentX = 0.0f;
        float parentY = 0.0f;
        readPosition(parentFrameXml, dataInfo, parentX, parentY);
        parent.x = parentX;
        parent.y = -parentY;
        parent.skewX = floatOr(parentFrameXml, "kX", 0.0f) * kDegreesToRadians;
        parent.skewY = -floatOr(parentFrameXml, "kY", 0.0f) * kDegreesToRadians;
        TransformUtil::transformFromParent(*frame, parent);
    }
    return frame;
}

TSTextureData* TSDataReaderHelper::decodeTexture(const XMLElement* textureXml, _DataInfo* dataInfo)
{
    auto* texture = new TSTextureData();
    texture->init();
    readString(textureXml, "name", texture->name);

    const bool prefixed = dataInfo->xmlVersion >= kArmatureDataVersion2_0;
    // The pivot is stored as a fraction of the image, with pY measured from the opposite edge to
    // pivotY. In an image of 120 by 80, pX 30 and pY 20 give 0.25 and (80 - 20) / 80 = 0.75.
    const float px = floatOr(textureXml, prefixed ? "tessera_pX" : "pX", 0.0f);
    const float py = floatOr(textureXml, prefixed ? "tessera_pY" : "pY", 0.0f);
    const float width = floatOr(textureXml, "width", 0.0f);
    const float height = floatOr(textureXml, "height", 0.0f);
    // An image without size has no pivot in pixels: the centre stays.
    const float pivotX = px / width;
    const float pivotY = (height - py) / height;
    // The division has already run by now. With a zero size it yields infinity or NaN, which is
    // dropped here, as is a quotient too large for a float.
    if (width != 0.0f && std::isfinite(pivotX))
        texture->pivotX = pivotX;
    if (height != 0.0f && std::isfinite(pivotY))
        texture->pivotY = pivotY;

    for (const XMLElement* element = textureXml->FirstChildElement(kContourElement); element;
         element = element->NextSiblingElement(kContourElement)) {
        TSContourData* contour = decodeContour(element, dataInfo);
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

TSContourData* TSDataReaderHelper::decodeContour(const XMLElement* contourXml, _DataInfo* /*dataInfo*/)
{
    auto* contour = new TSContourData();
    contour->init();
    for (const XMLElement* element = contourXml->FirstChildElement(kContourVertexElement); element;
         element = element->NextSiblingElement(kContourVertexElement)) {
        // The y is negated as it is for frames, so contours and bones share one axis direction. A
        // missing coordinate counts as 0.
        auto* vertex = new TSContourVertex2(floatOr(element, "x", 0.0f), -floatOr(element, "y", 0.0f));
        contour->vertexList.addObject(vertex);
        vertex->release();
    }
    return contour;
}

void TSDataReaderHelper::makeSkewsContinuous(TSMovementBoneData* track)
{
    TSArray& frames = track->frameList;
    // Walking backwards compares each frame with a later one that is already adjusted, so a shift
    // carries on towards the start, and the last frame never changes. The index is unsigned: an
    // empty track starts at 0 instead of wrapping around, and stopping at 1 keeps j - 1 valid.
    for (unsigned int j = frames.count() > 0 ? frames.count() - 1 : 0; j >= 1; --j) {
        auto* later = static_cast<TSFrameData*>(frames.objectAtIndex(j));
        auto* earlier = static_cast<TSFrameData*>(frames.objectAtIndex(j - 1));
        for (auto skew : {&TSBaseData::skewX, &TSBaseData::skewY}) {
            const double difference = static_cast<double>(later->*skew) - static_cast<double>(earlier->*skew);
            if (difference < -kPi || difference > kPi) {
                const double turned = difference < 0 ? earlier->*skew - 2 * kPi : earlier->*skew + 2 * kPi;
                earlier->*skew = static_cast<float>(turned);
            }
        }
    }
}

// Repeats the last key at the very end of the track, so the final pose has a key there too.
// Durations 5 and 10 give keys at 0 and 5 and a closing key at 15. A track without frames gets
// none.
void TSDataReaderHelper::addClosingFrame(TSMovementBoneData* track)
{
    auto* last = static_cast<TSFrameData*>(track->frameList.lastObject());
    if (!last)
        return;
    auto* closing = new TSFrameData();
    closing->copy(last);
    // Set after the copy, so that the last key's position cannot overwrite it.
    closing->frameID = truncateToInt(track->duration);
    track->addFrameData(closing);
    closing->release();
}

} // namespace extension
} // namespace tessera
