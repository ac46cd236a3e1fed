#ifndef TESSERA_PLATFORM_TSFILEUTILS_H
#define TESSERA_PLATFORM_TSFILEUTILS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/TSTypeInfo.h"
#include "files/ZipUtils.h"

namespace tessera {

class TSArray;
class TSDictionary;

/**
 * Process-wide file access: turns resource names into full paths (search paths
 * times resolution directories, with a renaming table and a cache), reads whole
 * files and zip entries, and converts property lists to and from the engine's
 * containers.
 */
class TSFileUtils : public TypeInfo {
public:
    /** The one instance; made and initialised on first call. */
    static TSFileUtils* sharedFileUtils();
    /** Deletes the instance; the next call of sharedFileUtils makes a new one. */
    static void purgeFileUtils();

    uint32_t getClassTypeInfo() override;
    virtual ~TSFileUtils();

    /** Forgets every resolved path. */
    virtual void purgeCachedEntries();

    /**
     * The whole file (a regular file only, never waited on) in a new buffer
     * released with delete[], its byte count in *size; null and 0 when it
     * cannot be read. The buffer holds one more byte, a NUL after the data.
     */
    virtual unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
    /**
     * One entry of a zip archive (a regular file, its path used as it is) of
     * at most `limit` bytes (where its caller names none, the engine's
     * largest ceiling for one load: ZipUtils::kInflateLimitDefault), in a
     * new buffer released with delete[] that holds a NUL after the data;
     * *size is its byte count. The buffer is sized once, at the length the
     * entry declares. An entry that declares more than the limit or than
     * its stored bytes can give is refused before anything is allocated for
     * it; one whose data ends short of what it declares, passes it or does
     * not match its checksum is refused as that shows. Each refusal is
     * logged once with the reason. Null and 0 on any failure.
     */
    virtual unsigned char* getFileDataFromZip(const char* zipFilePath, const char* fileName, unsigned long* size,
                                              size_t limit = ZipUtils::kInflateLimitDefault);
    /**
     * The whole regular file at `fullPath`, used as it is (getFileData
     * resolves a name first): what getFileData gives. A FIFO or a device is
     * no regular file, never waited on.
     */
    static unsigned char* readRegularFile(const std::string& fullPath, unsigned long* size);

    /** The full path of a resource name, or the name itself when no search path holds it. */
    virtual std::string fullPathForFilename(const char* fileName);
    /** Reads a renaming table ("metadata"/"version" 1 and "filenames"). */
    virtual void loadFilenameLookupDictionaryFromFile(const char* fileName);
    virtual void setFilenameLookupDictionary(TSDictionary* filenameLookupDict);
    /** The related file's folder followed by the (renamed) name; valid until the pool is cleared. */
    virtual const char* fullPathFromRelativeFile(const char* fileName, const char* relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual void addSearchPath(const char* path);
    virtual void removeSearchPath(const char* path);
    virtual const std::vector<std::string>& getSearchPaths();

    /** The folder where the application may write, ending with "/". */
    virtual std::string getWritablePath() = 0;
    virtual bool isFileExist(const std::string& filePath) = 0;
    virtual bool isAbsolutePath(const std::string& path);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();

    virtual bool init();

    /** The renaming table's substitute for the name, or the name. */
    virtual std::string getNewFilename(const char* fileName);
    virtual std::string getPathForFilename(const std::string& fileName, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    /** directory + file when that file exists, else "". */
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& fileName);

    /** A property-list dictionary (count 1, not autoreleased), or null. */
    virtual TSDictionary* createTSDictionaryWithContentsOfFile(const std::string& fileName);
    /**
     * Writes the dictionary as a property list, replacing the file atomically;
     * true when it reached the disk. Dictionaries, arrays and strings are
     * written, other objects skipped. When a written entry could not read back
     * equal (a text or key holding a NUL byte, nesting deeper than the reader
     * takes) nothing is written: false, and a log line names the entry.
     */
    virtual bool writeToFile(TSDictionary* dict, const std::string& fullPath);
    /** A property-list array (count 1, not autoreleased); empty when unreadable, never null. */
    virtual TSArray* createTSArrayWithContentsOfFile(const std::string& fileName);

protected:
    TSFileUtils();

    TSDictionary* m_filenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_defaultResRootPath;
    std::map<std::string, std::string> m_fullPathCache;

    static TSFileUtils* s_sharedFileUtils;
};

} // namespace tessera

#endif
