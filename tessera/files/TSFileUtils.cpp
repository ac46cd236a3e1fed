#include "files/TSFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

/** minizip's file hook that opens an archive: a regular file only, as every other read. */
voidpf ZCALLBACK openArchive(voidpf, const void* path, int)
{
    const int fd = path ? openRegularFile(static_cast<const char*>(path), nullptr) : -1;
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

/** The pieces an entry is read in, and the least room its buffer starts with. */
constexpr uint64_t kZipPiece = 64 * 1024;
/**
 * What minizip holds while it reads an entry, beside the entry's own bytes:
 * its records of the archive and the entry, its read buffer, zlib's state
 * and window, and the archive file's stdio buffer.
 */
constexpr uint64_t kZipReaderRoom = 128 * 1024;

/** A buffer of `bytes` charged to `budget` first; null when refused. */
unsigned char* chargedBuffer(TSCostBudget& budget, uint64_t bytes)
{
    if (!budget.chargeBytes(bytes, "its data"))
        return nullptr;
    auto* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    if (!buffer) {
        budget.releaseBytes(bytes);
        budget.refuse("out of memory for " + std::to_string(bytes) + " bytes");
    }
    return buffer;
}

/**
 * The open entry of `zip`, declared `declared` bytes long, read in pieces
 * into a buffer that grows only as its data arrives: new[] bytes with a NUL
 * after them, their count in *size. Null, the budget refused with the
 * reason, for data past the limit or other than the entry declares.
 */
unsigned char* readEntry(unzFile zip, uint64_t declared, uint64_t limit, TSCostBudget& budget, uint64_t* size)
{
    *size = 0;
    if (declared > limit) {
        budget.refuse("it declares " + std::to_string(declared) + " bytes, more than its " +
                      std::to_string(limit));
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> piece(chargedBuffer(budget, kZipPiece));
    uint64_t capacity = declared < kZipPiece ? declared : kZipPiece;
    unsigned char* buffer = piece ? chargedBuffer(budget, capacity + 1) : nullptr;
    uint64_t done = 0;
    bool failed = buffer == nullptr;
    while (!failed) {
        // Into the buffer while it has room; past it, into the piece, and
        // the buffer grows once the piece holds data.
        const bool intoBuffer = done < capacity;
        const uint64_t room = intoBuffer ? capacity - done : kZipPiece;
        const int got = unzReadCurrentFile(zip, intoBuffer ? buffer + done : piece.get(),
                                           static_cast<unsigned>(room < kZipPiece * 16 ? room : kZipPiece * 16));
        if (got <= 0) {
            failed = got < 0;
            if (failed)
                budget.refuse("its data is damaged");
            break;
        }
        const uint64_t arrived = done + static_cast<uint64_t>(got);
        if (arrived > declared) {
            failed = true;
            budget.refuse("its data passes the " + std::to_string(declared) + " bytes it declares");
            break;
        }
        if (!intoBuffer) {
            const uint64_t grown = capacity * 2 > arrived ? capacity * 2 : arrived;
            const uint64_t newCapacity = grown < declared ? grown : declared;
            unsigned char* larger = chargedBuffer(budget, newCapacity + 1);
            if (!larger) {
                failed = true;
                break;
            }
            std::memcpy(larger, buffer, static_cast<size_t>(done));
            std::memcpy(larger + done, piece.get(), static_cast<size_t>(got));
            delete[] buffer;
            budget.releaseBytes(capacity + 1);
            buffer = larger;
            capacity = newCapacity;
        }
        done = arrived;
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

    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    files.zopen64_file = openArchive;
    unzFile zip = unzOpen2_64(zipFilePath, &files);
    if (!zip)
        return nullptr;

    unsigned char* buffer = nullptr;
    uint64_t done = 0;
    unz_file_info64 info;
    if (unzLocateFile(zip, fileName, 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
        // The entry's memory: its bytes (twice while its buffer grows, the
        // old one and the new held together), a piece, and minizip's own.
        const uint64_t memory = uint64_t(limit) < UINT64_MAX / 4
                                    ? 2 * (uint64_t(limit) + 1) + kZipPiece + kZipReaderRoom
                                    : TSCostBudget::kUnlimited;
        TSCostBudget budget("zip entry", std::string(fileName) + " of " + zipFilePath, memory);
        budget.chargeBytes(kZipReaderRoom, "the archive reader");
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            budget.refuse("its data cannot be read (an unknown method, or enciphered)");
        else
            buffer = readEntry(zip, info.uncompressed_size, limit, budget, &done);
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
