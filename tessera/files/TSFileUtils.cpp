#include "files/TSFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <typeinfo>

#include <unzip.h>

#include "core/TSDictionary.h"
#include "core/TSString.h"

namespace tessera {

static bool s_popupNotify = true;
TSFileUtils* TSFileUtils::s_sharedFileUtils = nullptr;

TSFileUtils::TSFileUtils() : m_filenameLookupDict(nullptr) {}

TSFileUtils::~TSFileUtils()
{
    TS_SAFE_RELEASE(m_filenameLookupDict);
}

void TSFileUtils::purgeFileUtils()
{
    TS_SAFE_DELETE(s_sharedFileUtils);
}

uint32_t TSFileUtils::getClassTypeInfo()
{
    static const uint32_t id = tsHashTypeName(typeid(TSFileUtils).name());
    return id;
}

bool TSFileUtils::init()
{
    m_searchPathArray.push_back(m_defaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    return true;
}

void TSFileUtils::purgeCachedEntries()
{
    m_fullPathCache.clear();
}

// ---------------------------------------------------------------------------
// Reading data

unsigned char* TSFileUtils::getFileData(const char* fileName, const char* mode, unsigned long* size)
{
    if (size)
        *size = 0;
    if (!fileName || !*fileName)
        return nullptr;
    // Only reading modes make sense here; "w" or "a" would damage the file.
    if (mode && mode[0] != 'r')
        return nullptr;

    const std::string fullPath = fullPathForFilename(fileName);
    // Non-blocking open so that a FIFO cannot hang us before the type check.
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    const size_t length = static_cast<size_t>(info.st_size);
    auto* buffer = new (std::nothrow) unsigned char[length + 1];
    if (!buffer) {
        ::close(fd);
        return nullptr;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, buffer + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            delete[] buffer;
            ::close(fd);
            return nullptr;
        }
        if (got == 0)
            break; // the file shrank since we measured it
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    buffer[done] = 0;
    if (size)
        *size = done;
    return buffer;
}

unsigned char* TSFileUtils::getFileDataFromZip(const char* zipFilePath, const char* fileName, unsigned long* size)
{
    if (size)
        *size = 0;
    if (!zipFilePath || !fileName || !*zipFilePath)
        return nullptr;

    unzFile zip = unzOpen(zipFilePath);
    if (!zip)
        return nullptr;

    unsigned char* buffer = nullptr;
    unsigned long done = 0;
    unz_file_info info;
    if (unzLocateFile(zip, fileName, 1) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        const unsigned long expected = info.uncompressed_size;
        // A zip64 size of all ones would wrap the terminator's room to nothing.
        if (expected < ULONG_MAX)
            buffer = new (std::nothrow) unsigned char[expected + 1];
        bool failed = buffer == nullptr;
        while (!failed && done < expected) {
            const unsigned long want = expected - done;
            const int got = unzReadCurrentFile(zip, buffer + done,
                                               static_cast<unsigned>(want > 0x40000000ul ? 0x40000000ul : want));
            if (got < 0)
                failed = true;
            else if (got == 0)
                break;
            else
                done += static_cast<unsigned long>(got);
        }
        // The entry's checksum is only checked when all of it was read.
        const int closed = unzCloseCurrentFile(zip);
        if (closed != UNZ_OK && done == expected)
            failed = true;
        if (failed) {
            delete[] buffer;
            buffer = nullptr;
            done = 0;
        } else {
            buffer[done] = 0;
        }
    }
    unzClose(zip);
    if (size)
        *size = done;
    return buffer;
}

// ---------------------------------------------------------------------------
// Path resolution

std::string TSFileUtils::getNewFilename(const char* fileName)
{
    if (m_filenameLookupDict) {
        if (auto* text = dynamic_cast<TSString*>(m_filenameLookupDict->objectForKey(fileName)))
            if (text->length() > 0)
                return text->getString();
    }
    return fileName;
}

std::string TSFileUtils::getPathForFilename(const std::string& fileName, const std::string& resolutionDirectory,
                                            const std::string& searchPath)
{
    std::string file = fileName;
    std::string filePath;
    const size_t slash = fileName.find_last_of('/');
    if (slash != std::string::npos) {
        filePath = fileName.substr(0, slash + 1);
        file = fileName.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + filePath + resolutionDirectory, file);
}

std::string TSFileUtils::fullPathForFilename(const char* fileName)
{
    if (!fileName)
        return std::string();
    const std::string name(fileName);
    if (isAbsolutePath(name))
        return name;

    const auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end())
        return cached->second;

    const std::string newName = getNewFilename(fileName);
    for (const std::string& searchPath : m_searchPathArray) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newName, resolution, searchPath);
            if (!fullPath.empty()) {
                m_fullPathCache.emplace(name, fullPath);
                return fullPath;
            }
        }
    }
    return name;
}

std::string TSFileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                            const std::string& fileName)
{
    std::string path = directory + fileName;
    return isFileExist(path) ? path : std::string();
}

const char* TSFileUtils::fullPathFromRelativeFile(const char* fileName, const char* relativeFile)
{
    std::string related = relativeFile ? relativeFile : "";
    const size_t slash = related.find_last_of('/');
    related = slash == std::string::npos ? std::string() : related.substr(0, slash + 1);
    TSString* path = TSString::create(related + getNewFilename(fileName ? fileName : ""));
    return path->getCString();
}

bool TSFileUtils::isAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// ---------------------------------------------------------------------------
// Search configuration

void TSFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    bool hasEmpty = false;
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    for (std::string order : searchResolutionsOrder) {
        if (order.empty())
            hasEmpty = true;
        else if (order.back() != '/')
            order += "/";
        m_searchResolutionsOrderArray.push_back(order);
    }
    if (!hasEmpty)
        m_searchResolutionsOrderArray.push_back("");
}

void TSFileUtils::addSearchResolutionsOrder(const char* order)
{
    m_searchResolutionsOrderArray.push_back(order ? order : "");
}

const std::vector<std::string>& TSFileUtils::getSearchResolutionsOrder()
{
    return m_searchResolutionsOrderArray;
}

static std::string normaliseSearchPath(TSFileUtils* utils, const std::string& root, const std::string& path)
{
    std::string result = utils->isAbsolutePath(path) ? path : root + path;
    if (!result.empty() && result.back() != '/')
        result += "/";
    return result;
}

void TSFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    bool hasRoot = false;
    m_fullPathCache.clear();
    m_searchPathArray.clear();
    for (const std::string& entry : searchPaths) {
        std::string path = normaliseSearchPath(this, m_defaultResRootPath, entry);
        if (path == m_defaultResRootPath)
            hasRoot = true;
        m_searchPathArray.push_back(path);
    }
    if (!hasRoot)
        m_searchPathArray.push_back(m_defaultResRootPath);
}

void TSFileUtils::addSearchPath(const char* path)
{
    m_searchPathArray.push_back(normaliseSearchPath(this, m_defaultResRootPath, path ? path : ""));
}

void TSFileUtils::removeSearchPath(const char* path)
{
    const std::string normalised = normaliseSearchPath(this, m_defaultResRootPath, path ? path : "");
    for (auto it = m_searchPathArray.begin(); it != m_searchPathArray.end(); ++it) {
        if (*it == normalised) {
            m_searchPathArray.erase(it);
            return;
        }
    }
}

const std::vector<std::string>& TSFileUtils::getSearchPaths()
{
    return m_searchPathArray;
}

void TSFileUtils::setFilenameLookupDictionary(TSDictionary* filenameLookupDict)
{
    m_fullPathCache.clear();
    TS_SAFE_RETAIN(filenameLookupDict);
    TS_SAFE_RELEASE(m_filenameLookupDict);
    m_filenameLookupDict = filenameLookupDict;
}

void TSFileUtils::loadFilenameLookupDictionaryFromFile(const char* fileName)
{
    const std::string fullPath = fullPathForFilename(fileName);
    if (fullPath.empty())
        return;
    TSDictionary* dict = TSDictionary::createWithContentsOfFile(fullPath.c_str());
    if (!dict)
        return;
    auto* metadata = dynamic_cast<TSDictionary*>(dict->objectForKey("metadata"));
    if (!metadata)
        return;
    auto* version = dynamic_cast<TSString*>(metadata->objectForKey("version"));
    if (!version || version->intValue() != 1)
        return;
    setFilenameLookupDictionary(dynamic_cast<TSDictionary*>(dict->objectForKey("filenames")));
}

void TSFileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool TSFileUtils::isPopupNotify()
{
    return s_popupNotify;
}

// ---------------------------------------------------------------------------
// Property lists: platform work.

TSDictionary* TSFileUtils::createTSDictionaryWithContentsOfFile(const std::string&)
{
    return nullptr;
}

bool TSFileUtils::writeToFile(TSDictionary*, const std::string&)
{
    return false;
}

TSArray* TSFileUtils::createTSArrayWithContentsOfFile(const std::string&)
{
    return nullptr;
}

} // namespace tessera
