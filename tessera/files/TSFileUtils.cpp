#include "files/TSFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <typeinfo>

#include <unzip.h>

#include "core/TSCostBudget.h"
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

namespace {

/**
 * Opens a regular file for reading, never waiting on it: a FIFO or a device
 * would block the open or the reads, so only a regular file is kept. The
 * descriptor (its own size in *size when asked), or -1.
 */
int openRegularFile(const char* fullPath, uint64_t* size)
{
    const int fd = ::open(fullPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = static_cast<uint64_t>(info.st_size);
    return fd;
}

/**
 * minizip's file hook that opens an archive: a regular file only, as every
 * other read; its size goes to the uint64_t that `opaque` points to.
 */
voidpf ZCALLBACK openArchive(voidpf opaque, const void* path, int)
{
    const int fd = path ? openRegularFile(static_cast<const char*>(path), static_cast<uint64_t*>(opaque)) : -1;
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

/** The most bytes one call asks minizip for. */
constexpr uint64_t kZipReadStep = uint64_t(1) << 30;
/**
 * What minizip holds while it reads an entry, beside the entry's own bytes:
 * its records of the archive and the entry, its read buffer, zlib's state
 * and window, and the archive file's stdio buffer.
 */
constexpr uint64_t kZipReaderRoom = 128 * 1024;

/**
 * The open entry of `zip`, as `info` describes it, its data `stored` bytes
 * of the archive at most, read into one buffer sized at the length the
 * entry declares: new[] bytes with a NUL after them, their count in *size.
 * A declared length past the limit, or past what its stored bytes can give,
 * is refused before anything is allocated for it; data other than it
 * declares is refused as it shows. Null, the budget refused with the
 * reason, on failure.
 */
unsigned char* readEntry(unzFile zip, const unz_file_info64& info, uint64_t stored, uint64_t limit,
                         TSCostBudget& budget, uint64_t* size)
{
    *size = 0;
    const uint64_t declared = info.uncompressed_size;
    if (declared > limit) {
        budget.refuse("it declares " + std::to_string(declared) + " bytes, more than its " +
                      std::to_string(limit));
        return nullptr;
    }
    // A stored entry gives its bytes as they are; a deflated one what
    // deflate can make of them.
    const uint64_t most = info.compression_method == 0 ? stored : ZipUtils::tsInflateBound(stored);
    if (declared > most) {
        budget.refuse("it declares " + std::to_string(declared) + " bytes, more than its " +
                      std::to_string(stored) + " stored bytes can give");
        return nullptr;
    }
    if (!budget.chargeBytes(declared + 1, "its data"))
        return nullptr;
    auto* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(declared + 1)];
    if (!buffer) {
        budget.releaseBytes(declared + 1);
        budget.refuse("out of memory for " + std::to_string(declared + 1) + " bytes");
        return nullptr;
    }
    uint64_t done = 0;
    bool failed = false;
    for (;;) {
        // Into the buffer while it has room; once it is full, a byte more
        // tells data longer than it declares.
        unsigned char past = 0;
        const uint64_t room = declared - done;
        const int got = room > 0
                            ? unzReadCurrentFile(zip, buffer + done,
                                                 static_cast<unsigned>(room < kZipReadStep ? room : kZipReadStep))
                            : unzReadCurrentFile(zip, &past, 1);
        if (got == 0)
            break;
        if (got < 0 || room == 0) {
            failed = true;
            budget.refuse(got < 0 ? "its data is damaged"
                                  : "its data passes the " + std::to_string(declared) + " bytes it declares");
            break;
        }
        done += static_cast<uint64_t>(got);
    }
    // minizip checks the entry's checksum only when all its data was read.
    const int closed = unzCloseCurrentFile(zip);
    if (!failed && done < declared) {
        failed = true;
        budget.refuse("its data ends at " + std::to_string(done) + " bytes, short of the " +
                      std::to_string(declared) + " it declares");
    } else if (!failed && closed != UNZ_OK) {
        failed = true;
        budget.refuse("its data does not match its checksum");
    }
    if (failed) {
        delete[] buffer;
        return nullptr;
    }
    buffer[done] = 0;
    *size = done;
    return buffer;
}

} // namespace

unsigned char* TSFileUtils::readRegularFile(const std::string& fullPath, unsigned long* size)
{
    if (size)
        *size = 0;
    uint64_t length = 0;
    const int fd = fullPath.empty() ? -1 : openRegularFile(fullPath.c_str(), &length);
    if (fd < 0)
        return nullptr;
    auto* buffer = length < SIZE_MAX ? new (std::nothrow) unsigned char[static_cast<size_t>(length) + 1] : nullptr;
    if (!buffer) {
        ::close(fd);
        return nullptr;
    }
    uint64_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, buffer + done, static_cast<size_t>(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            delete[] buffer;
            ::close(fd);
            return nullptr;
        }
        if (got == 0)
            break; // the file shrank since we measured it
        done += static_cast<uint64_t>(got);
    }
    ::close(fd);
    buffer[done] = 0;
    if (size)
        *size = static_cast<unsigned long>(done);
    return buffer;
}

unsigned char* TSFileUtils::getFileData(const char* fileName, const char* mode, unsigned long* size)
{
    if (size)
        *size = 0;
    if (!fileName || !*fileName)
        return nullptr;
    // Only reading modes make sense here; "w" or "a" would damage the file.
    if (mode && mode[0] != 'r')
        return nullptr;
    return readRegularFile(fullPathForFilename(fileName), size);
}

unsigned char* TSFileUtils::getFileDataFromZip(const char* zipFilePath, const char* fileName, unsigned long* size,
                                               size_t limit)
{
    if (size)
        *size = 0;
    if (!zipFilePath || !fileName || !*zipFilePath)
        return nullptr;

    uint64_t archiveSize = 0;
    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    files.zopen64_file = openArchive;
    files.opaque = &archiveSize;
    unzFile zip = unzOpen2_64(zipFilePath, &files);
    if (!zip)
        return nullptr;

    unsigned char* buffer = nullptr;
    uint64_t done = 0;
    unz_file_info64 info;
    if (unzLocateFile(zip, fileName, 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
        // The entry's memory: its bytes, a NUL, and minizip's own.
        const uint64_t memory =
            uint64_t(limit) < UINT64_MAX / 2 ? uint64_t(limit) + 1 + kZipReaderRoom : TSCostBudget::kUnlimited;
        TSCostBudget budget("zip entry", std::string(fileName) + " of " + zipFilePath, memory);
        budget.chargeBytes(kZipReaderRoom, "the archive reader");
        // Its data lies within the archive, whatever its records say.
        const uint64_t stored = info.compressed_size < archiveSize ? info.compressed_size : archiveSize;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            budget.refuse("its data cannot be read (an unknown method, or enciphered)");
        else
            buffer = readEntry(zip, info, stored, limit, budget, &done);
    }
    unzClose(zip);
    if (size)
        *size = static_cast<unsigned long>(done);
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
