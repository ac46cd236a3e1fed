#ifndef TESSERA_SUPPORT_USER_DEFAULT_TSUSERDEFAULT_H
#define TESSERA_SUPPORT_USER_DEFAULT_TSUSERDEFAULT_H

#include <cstddef>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace tessera {

class TSDictionary;

/**
 * Persistent boolean settings. The values live in a property list of their
 * own, "UserDefaults.plist" in the writable path. A value still found in the
 * legacy "UserDefault.xml" of the caches folder moves over to the store the
 * first time its key is read or written. Both are the program's own files
 * (files/tsOwnFiles.h): one that their rule refuses is neither read nor
 * written, and the values live in memory only. Each is read within its
 * ceiling: a larger file is damaged, set aside as "<name>.damaged" and
 * taken as none.
 */
class UserDefault {
public:
    /**
     * The most bytes the store's file holds: a setting takes some 50, so
     * this is room for tens of thousands. A store that would be larger is
     * not written (it could not be read back).
     */
    static constexpr size_t kStoreCeiling = 4 * 1024 * 1024;
    /** The most bytes the legacy file holds, as the store's. */
    static constexpr size_t kLegacyCeiling = kStoreCeiling;

    static UserDefault* sharedUserDefault();
    /** Forgets the shared instance; the next call makes a new one (reading the store again). */
    static void purgeSharedUserDefault();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    void setBoolForKey(const char* key, bool value);
    /** Writes unsaved changes to storage. */
    void flush();

    /** The store's file. */
    static std::string getStorePath();
    /** The legacy file (fixed on first use). */
    static const std::string& getXMLFilePath();

    ~UserDefault();

private:
    UserDefault();

    static void initXMLFilePath();
    /** The legacy element of the key; *doc receives the loaded document (delete it). */
    static tinyxml2::XMLElement* getXMLNodeForKey(const char* key, tinyxml2::XMLDocument** doc);
    /** Removes the element, saves the legacy file and deletes the document. */
    static void deleteNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node);

    TSDictionary* m_store;
    std::string m_storePath;
    bool m_dirty;

    static UserDefault* s_sharedUserDefault;
    static std::string s_xmlFilePath;
    static bool s_filePathInitialized;
};

} // namespace tessera

#endif
