#ifndef TESSERA_STUDIO_ARMATURE_UTILS_TSDATAREADERHELPER_H
#define TESSERA_STUDIO_ARMATURE_UTILS_TSDATAREADERHELPER_H

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Studio/Armature/TSArmatureData.h"
#include "core/TSObject.h"

namespace tinyxml2 {
class XMLElement;
}

namespace tessera {
namespace extension {

/** The state of reading one configuration file. */
struct _DataInfo {
    /** JSON "content_scale": multiplies bone, frame and skin positions. */
    float contentScale = 1.0f;
    /** The path as given; the key of the file's record in the data manager. */
    std::string filename;
    /** The path up to and including its last "/"; empty without one. */
    std::string baseFilePath;
    /** The XML root's "version" (0 without one). */
    float xmlVersion = 0.0f;
    /** The "version" of the JSON armature read last. */
    float jsonVersion = kArmatureDataVersionDefault;
};

/**
 * Reads armature configuration files (".xml", ".json", ".ExportJson") into
 * armature, animation and texture records and stores them in the data
 * manager under the file they came from. A file is read once until the data
 * manager removes it. Malformed input is never fatal: what cannot be read
 * takes its default or is skipped. Main thread only.
 */
class TSDataReaderHelper : public TSObject {
public:
    static TSDataReaderHelper* sharedDataReaderHelper();

    /** Reads the file unless it was read already (by this exact path). */
    void addDataFromFile(const char* filePath);
    /** Forgets the file, so that the next addDataFromFile reads it again. */
    void removeConfigFile(const char* configFile);
    bool isConfigFileLoaded(const char* configFile) const;

    /** Decodes an XML document of `length` bytes into the data manager. */
    void addDataFromXml(const char* content, size_t length, _DataInfo* dataInfo);
    /** Decodes a JSON document of `length` bytes into the data manager. */
    void addDataFromJson(const char* content, size_t length, _DataInfo* dataInfo);

    // The XML form of the format. Each returns a new record (count 1).
    TSArmatureData* decodeArmature(const tinyxml2::XMLElement* armatureXml, _DataInfo* dataInfo);
    TSBoneData* decodeBone(const tinyxml2::XMLElement* boneXml, _DataInfo* dataInfo);
    TSDisplayData* decodeBoneDisplay(const tinyxml2::XMLElement* displayXml, _DataInfo* dataInfo);
    TSAnimationData* decodeAnimation(const tinyxml2::XMLElement* animationXml, _DataInfo* dataInfo);
    /** `armatureData` may be null (an animation of an unknown armature): no bone has a parent then. */
    TSMovementData* decodeMovement(const tinyxml2::XMLElement* movementXml, TSArmatureData* armatureData,
                                   _DataInfo* dataInfo);
    TSMovementBoneData* decodeMovementBone(const tinyxml2::XMLElement* movBoneXml,
                                           const tinyxml2::XMLElement* parentXml, _DataInfo* dataInfo);
    TSFrameData* decodeFrame(const tinyxml2::XMLElement* frameXml, const tinyxml2::XMLElement* parentFrameXml,
                             _DataInfo* dataInfo);
    TSTextureData* decodeTexture(const tinyxml2::XMLElement* textureXml, _DataInfo* dataInfo);
    TSContourData* decodeContour(const tinyxml2::XMLElement* contourXml, _DataInfo* dataInfo);

    // The JSON form of the format.
    TSArmatureData* decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo);
    TSBoneData* decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    void decodeNode(TSBaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo);
    TSDisplayData* decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo);
    TSAnimationData* decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo);
    TSMovementData* decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo);
    TSMovementBoneData* decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    TSFrameData* decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo);
    TSTextureData* decodeTexture(const rapidjson::Value& json);
    TSContourData* decodeContour(const rapidjson::Value& json);

    /**
     * Brings consecutive skews within pi of each other, from the last frame
     * down to the second: a jump larger than pi turns the earlier frame by
     * 2 pi towards the later one.
     */
    static void makeSkewsContinuous(TSMovementBoneData* track);
    /** Appends a copy of the last frame at the track's end (nothing for an empty track). */
    static void addClosingFrame(TSMovementBoneData* track);

private:
    TSDataReaderHelper() = default;

    std::vector<std::string> m_loadedConfigFiles;
};

} // namespace extension
} // namespace tessera

#endif
