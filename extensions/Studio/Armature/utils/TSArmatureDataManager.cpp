/*
 * Stores armature, animation and texture records in three dictionaries by name, and beside them a
 * map from configuration file to the names that file added. Each add method lists the name under
 * its file before storing the record, and removing a file walks those lists. The reader helper is
 * started from here and calls back into the add methods while it decodes, passing the same path,
 * so reading and removal share one key. A null name or path counts as an empty string.
 */
#include "Studio/Armature/utils/TSArmatureDataManager.h"

#include "Studio/Armature/utils/TSDataReaderHelper.h"
#include "Studio/Armature/utils/TSSpriteSheetHelper.h"
#include "sprites/TSSpriteFrameCache.h"

namespace tessera {
namespace extension {

namespace {

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

TSArmatureDataManager* TSArmatureDataManager::sharedArmatureDataManager()
{
    static TSArmatureDataManager* s_manager = nullptr;
    if (!s_manager) {
        // The add methods for records return early until init has made the dictionaries, so it
        // runs before the manager is handed out.
        s_manager = new TSArmatureDataManager();
        s_manager->init();
    }
    return s_manager;
}

TSArmatureDataManager::TSArmatureDataManager()
    : m_armatureDatas(nullptr), m_animationDatas(nullptr), m_textureDatas(nullptr), m_autoLoadSpriteFile(false)
{
}

TSArmatureDataManager::~TSArmatureDataManager()
{
    for (TSDictionary* dictionary : {m_animationDatas, m_armatureDatas, m_textureDatas}) {
        if (dictionary) {
            dictionary->removeAllObjects();
            dictionary->release();
        }
    }
    m_relativeDatas.clear();
}

bool TSArmatureDataManager::init()
{
    for (TSDictionary** dictionary : {&m_armatureDatas, &m_animationDatas, &m_textureDatas}) {
        // Existing dictionaries are kept, so a second init loses no records.
        if (!*dictionary)
            *dictionary = new TSDictionary();
    }
    return true;
}

void TSArmatureDataManager::addArmatureFileInfo(const char* configFilePath)
{
    // For a file that is already loaded this changes no records: the existing entry is kept and
    // the reader skips a path it has read.
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = true;
    TSDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(orEmpty(configFilePath));
}

void TSArmatureDataManager::removeArmatureFileInfo(const char* configFilePath)
{
    // For an unknown file, getRelativeData makes an empty entry, the loops find nothing to do, and
    // the erase below drops the entry again.
    const std::string key = orEmpty(configFilePath);
    // Copied out first: removing records must not touch the entry being walked.
    const TSRelativeData record = *getRelativeData(key.c_str());
    for (const std::string& name : record.armatures)
        removeArmatureData(name.c_str());
    for (const std::string& name : record.animations)
        removeAnimationData(name.c_str());
    for (const std::string& name : record.textures)
        removeTextureData(name.c_str());
    for (const std::string& plist : record.plistFiles)
        TSSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(plist.c_str());
    m_relativeDatas.erase(key);
    // Without this the reader would still count the file as loaded, and adding it again would
    // bring nothing in.
    TSDataReaderHelper::sharedDataReaderHelper()->removeConfigFile(key.c_str());
}

void TSArmatureDataManager::addRecord(TSDictionary* dictionary, const char* name, TSObject* data)
{
    if (dictionary && data)
        dictionary->setObject(data, orEmpty(name));
}

TSObject* TSArmatureDataManager::findRecord(TSDictionary* dictionary, const char* name)
{
    return dictionary ? dictionary->objectForKey(orEmpty(name)) : nullptr;
}

void TSArmatureDataManager::removeRecord(TSDictionary* dictionary, const char* name)
{
    if (dictionary)
        dictionary->removeObjectForKey(orEmpty(name));
}

void TSArmatureDataManager::addArmatureData(const char* name, TSArmatureData* data, const char* configFilePath)
{
    // Checked before the name is listed, so the file's entry gains no name when there is no
    // dictionary to hold the record.
    if (!m_armatureDatas)
        return;
    getRelativeData(configFilePath)->armatures.push_back(orEmpty(name));
    addRecord(m_armatureDatas, name, data);
}

TSArmatureData* TSArmatureDataManager::getArmatureData(const char* name)
{
    return static_cast<TSArmatureData*>(findRecord(m_armatureDatas, name));
}

void TSArmatureDataManager::removeArmatureData(const char* name)
{
    removeRecord(m_armatureDatas, name);
}

void TSArmatureDataManager::addAnimationData(const char* name, TSAnimationData* data, const char* configFilePath)
{
    if (!m_animationDatas)
        return;
    getRelativeData(configFilePath)->animations.push_back(orEmpty(name));
    addRecord(m_animationDatas, name, data);
}

TSAnimationData* TSArmatureDataManager::getAnimationData(const char* name)
{
    return static_cast<TSAnimationData*>(findRecord(m_animationDatas, name));
}

void TSArmatureDataManager::removeAnimationData(const char* name)
{
    removeRecord(m_animationDatas, name);
}

void TSArmatureDataManager::addTextureData(const char* name, TSTextureData* data, const char* configFilePath)
{
    if (!m_textureDatas)
        return;
    getRelativeData(configFilePath)->textures.push_back(orEmpty(name));
    addRecord(m_textureDatas, name, data);
}

TSTextureData* TSArmatureDataManager::getTextureData(const char* name)
{
    return static_cast<TSTextureData*>(findRecord(m_textureDatas, name));
}

void TSArmatureDataManager::removeTextureData(const char* name)
{
    removeRecord(m_textureDatas, name);
}

void TSArmatureDataManager::addRelativeData(const char* configFilePath)
{
    // emplace leaves an existing entry alone; assigning a fresh one would lose the names by which
    // the file's records are later removed.
    m_relativeDatas.emplace(orEmpty(configFilePath), TSRelativeData());
}

TSRelativeData* TSArmatureDataManager::getRelativeData(const char* configFilePath)
{
    // Map entries do not move when others are inserted, so the pointer stays valid until this
    // file's entry is erased.
    return &m_relativeDatas[orEmpty(configFilePath)];
}

void TSArmatureDataManager::addSpriteFrameFromFile(const char* plistPath, const char* imagePath,
                                                   const char* configFilePath)
{
    // Listed so that removeArmatureFileInfo can take the sheet's frames out of the sprite frame
    // cache.
    getRelativeData(configFilePath)->plistFiles.push_back(orEmpty(plistPath));
    TSSpriteSheetHelper::sharedSpriteSheetHelper()->addSpriteSheet(orEmpty(plistPath), orEmpty(imagePath));
}

} // namespace extension
} // namespace tessera
