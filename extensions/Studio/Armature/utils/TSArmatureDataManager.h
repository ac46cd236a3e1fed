#ifndef TESSERA_STUDIO_ARMATURE_UTILS_TSARMATUREDATAMANAGER_H
#define TESSERA_STUDIO_ARMATURE_UTILS_TSARMATUREDATAMANAGER_H

#include <map>
#include <string>
#include <vector>

#include "Studio/Armature/TSArmatureData.h"
#include "core/TSDictionary.h"
#include "core/TSObject.h"

namespace tessera {
namespace extension {

/** What one configuration file brought in, in order of addition. */
struct TSRelativeData {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

/**
 * Holds the loaded armature, animation and texture records by name, and for
 * every configuration file the names and sprite sheets it added, so that
 * one call removes everything a file brought in. Main thread only.
 */
class TSArmatureDataManager : public TSObject {
public:
    /** The one manager, made on first use. */
    static TSArmatureDataManager* sharedArmatureDataManager();

    TSArmatureDataManager();
    ~TSArmatureDataManager() override;

    virtual bool init();

    /** Reads a configuration file (once until it is removed) and registers its sprite sheets. */
    void addArmatureFileInfo(const char* configFilePath);
    /** Removes every record and sprite sheet the file added, and forgets the file. */
    virtual void removeArmatureFileInfo(const char* configFilePath);

    void addArmatureData(const char* name, TSArmatureData* data, const char* configFilePath = "");
    TSArmatureData* getArmatureData(const char* name);
    void removeArmatureData(const char* name);

    void addAnimationData(const char* name, TSAnimationData* data, const char* configFilePath = "");
    TSAnimationData* getAnimationData(const char* name);
    void removeAnimationData(const char* name);

    void addTextureData(const char* name, TSTextureData* data, const char* configFilePath = "");
    TSTextureData* getTextureData(const char* name);
    void removeTextureData(const char* name);

    void addRelativeData(const char* configFilePath);
    /** The file's record, made empty when it has none; never null. */
    TSRelativeData* getRelativeData(const char* configFilePath);

    /** Registers a sprite sheet with the sprite-frame cache and lists it under the file. */
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath, const char* configFilePath = "");

    bool isAutoLoadSpriteFile() const { return m_autoLoadSpriteFile; }

    TSDictionary* getArmatureDatas() const { return m_armatureDatas; }
    TSDictionary* getAnimationDatas() const { return m_animationDatas; }
    TSDictionary* getTextureDatas() const { return m_textureDatas; }

private:
    TSArmatureDataManager(const TSArmatureDataManager&) = delete;
    TSArmatureDataManager& operator=(const TSArmatureDataManager&) = delete;

    static void addRecord(TSDictionary* dictionary, const char* name, TSObject* data);
    static TSObject* findRecord(TSDictionary* dictionary, const char* name);
    static void removeRecord(TSDictionary* dictionary, const char* name);

    TSDictionary* m_armatureDatas;
    TSDictionary* m_animationDatas;
    TSDictionary* m_textureDatas;
    bool m_autoLoadSpriteFile;
    std::map<std::string, TSRelativeData> m_relativeDatas;
};

} // namespace extension
} // namespace tessera

#endif
