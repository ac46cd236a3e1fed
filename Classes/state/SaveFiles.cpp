#include "state/SaveFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Journal.h"
#include "base/platformFiles.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "files/tsOwnFiles.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveDataCipher.h"
#include "state/SaveDigest.h"
#include "state/SaveGenerations.h"

using namespace tessera;

namespace {

bool s_lastSaveSucceeded = true;
std::function<void()> s_saveFailedListener;

const char kDigestKey[] = "digest";

// ---------------------------------------------------------------------------
// Digests

/** The enciphered key under which a file keeps its digest. */
const std::string& digestKey()
{
    static const std::string s_key = encodeString(kDigestKey, kSaveDataKey);
    return s_key;
}

/** The digest of the file's entries but its own, in hexadecimal; empty when it cannot be made. */
std::string digestOf(TSDictionary* file)
{
    return saveFileDigest(file, digestKey());
}

/**
 * Takes the digest entry out of the file; false when there is one and it
 * does not match what the rest holds. A file without one is taken as it is.
 */
bool takeDigest(TSDictionary* file, std::string* digest)
{
    TSObject* entry = file->getKeyType() == kDictKeyInt ? nullptr : file->objectForKey(digestKey());
    if (digest)
        digest->clear();
    if (!entry)
        return true;
    auto* text = dynamic_cast<TSString*>(entry);
    const std::string saved = text ? decodeString(text->getString(), kSaveDataKey) : std::string();
    const bool matches = !saved.empty() && saved == digestOf(file);
    file->removeObjectForKey(digestKey());
    if (matches && digest)
        *digest = saved;
    return matches;
}

// ---------------------------------------------------------------------------
// The compact form

/** Whether the bytes are a file's compact form: a gzip stream (a property list's text begins otherwise). */
bool isCompact(const std::string& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

/** The text compressed as one gzip stream (no name, no time: the same text gives the same bytes); false on failure. */
bool compress(const std::string& text, std::string& bytes)
{
    z_stream stream = {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bytes.resize(deflateBound(&stream, static_cast<uLong>(text.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&bytes[0]);
    stream.avail_out = static_cast<uInt>(bytes.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    bytes.resize(stream.total_out);
    deflateEnd(&stream);
    return done;
}

/** The text of a compact form, at most kTextLimit bytes; false when it does not inflate whole within them. */
bool inflateText(const std::string& bytes, std::string& text)
{
    unsigned char* inflated = nullptr;
    const unsigned int length = ZipUtils::tsInflateMemoryWithLimit(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()), &inflated,
        static_cast<unsigned int>(SaveFiles::kTextLimit));
    if (!inflated)
        return false;
    text.assign(reinterpret_cast<const char*>(inflated), length);
    delete[] inflated;
    return true;
}

/** Journals each leftover removed, named by `prefix` and its path in the folder cleaned. */
void journalRemoved(const std::string& prefix, const std::vector<std::string>& removed)
{
    for (const std::string& name : removed)
        Journal::sharedJournal()->write("game", "leftover_removed", {{"file", prefix + name}});
}

} // namespace

namespace SaveFiles {

std::string sign(TSDictionary* file)
{
    file->removeObjectForKey(digestKey());
    std::string digest = digestOf(file);
    file->setObject(TSString::create(encodeString(digest, kSaveDataKey)), digestKey());
    return digest;
}

bool store(TSDictionary* file, const std::string& name, Stored& stored)
{
    if (!file) {
        journalFailed(name, errorText(0));
        return false;
    }
    std::string text;
    std::string failure;
    stored.digest = sign(file);
    const bool written = TSFileUtilsLinux::plistText(file, text, &failure);
    file->removeObjectForKey(digestKey());
    if (!written) {
        journalFailed(name, failure);
        return false;
    }
    // What could not be read back is not written.
    if (text.size() > kTextLimit) {
        journalFailed(name, "the file is larger than a save file may be");
        return false;
    }
    if (text.size() < kCompactFrom) {
        stored.bytes = std::move(text);
    } else if (!compress(text, stored.bytes)) {
        journalFailed(name, "the file could not be compressed");
        return false;
    }
    return true;
}

TSDictionary* readStored(const std::string& path)
{
    std::string bytes;
    if (!readBytes(path, bytes))
        return nullptr;
    if (isCompact(bytes)) {
        std::string text;
        if (!inflateText(bytes, text))
            return nullptr;
        bytes.swap(text);
    }
    return TSFileUtilsLinux::dictionaryWithPlistText(bytes, path);
}

TSDictionary* readSound(const std::string& path, std::string* digest)
{
    if (digest)
        digest->clear();
    TSDictionary* file = readStored(path);
    return file && takeDigest(file, digest) ? file : nullptr;
}

TSDictionary* readAsItStands(const std::string& path)
{
    TSDictionary* file = readStored(path);
    if (file)
        takeDigest(file, nullptr);
    return file;
}

bool writeNew(const std::string& bytes, const std::string& path, const std::string& name)
{
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        if (written)
            done += static_cast<size_t>(wrote);
        else if (wrote == 0)
            errno = EIO;
    }
    written = written && fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (!written) {
        if (fd >= 0)
            unlink(path.c_str());
        journalFailed(name, errorText(error));
        return false;
    }
    return true;
}

bool readBytes(const std::string& path, std::string& bytes, size_t limit)
{
    bytes.clear();
    const int fd = isRegularFile(path) ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got = 0;
    while (bytes.size() <= limit && ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
        if (got > 0)
            bytes.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return got == 0 && bytes.size() <= limit;
}

void journalFailed(const std::string& name, const std::string& error)
{
    Journal::sharedJournal()->write("game", "save_failed", {{"file", name}, {"error", error}});
}

std::string errorText(int error)
{
    return error != 0 ? std::strerror(error) : "the file could not be written";
}

void journalDamaged(const std::string& name, int generation, const std::string& recovered, const std::string& keys)
{
    std::vector<Journal::Field> fields = {{"file", name}, {"generation", generation}, {"recovered", recovered}};
    if (!keys.empty())
        fields.emplace_back("keys", keys);
    Journal::sharedJournal()->write("game", "save_damaged", fields.data(), fields.size());
}

bool present(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void removeLeftovers()
{
    // Only the folders the game writes in, each named as the journal gives it.
    const std::string writable = TSFileUtils::sharedFileUtils()->getWritablePath();
    const std::string platform = kPlatformFolderName;
    const std::string caches = TSFileUtilsLinux::getCachesPath();
    const struct {
        std::string name;
        std::string path;
        LeftoverSearch search;
    } folders[] = {
        // The settings, the promoted apps' list and their images.
        {"", writable, LeftoverSearch::kFiles},
        // Saves cut short before they were switched in: their folders and what they hold.
        {SaveGenerations::kFolderName, SaveGenerations::folder(), LeftoverSearch::kFilesAndFolders},
        // The platform stand-ins' files (the journal, the tables) and the mail.
        {platform, writable + platform, LeftoverSearch::kFiles},
        {platform + kOutboxFolderName + "/", writable + platform + kOutboxFolderName + "/",
         LeftoverSearch::kFiles},
        {platform + kDraftsFolderName + "/", writable + platform + kDraftsFolderName + "/",
         LeftoverSearch::kFiles},
        // The earlier settings.
        {caches, caches, LeftoverSearch::kFiles},
    };
    for (const auto& folder : folders)
        journalRemoved(folder.name, tsRemoveOwnLeftovers(folder.path, folder.search));
    SaveGenerations::finishRemovals();
}

void setLastSaveSucceeded(bool succeeded)
{
    const bool firstFailure = s_lastSaveSucceeded && !succeeded;
    s_lastSaveSucceeded = succeeded;
    if (firstFailure && s_saveFailedListener)
        s_saveFailedListener();
}

void setSaveFailedListener(std::function<void()> listener)
{
    s_saveFailedListener = std::move(listener);
}

bool lastSaveSucceeded()
{
    return s_lastSaveSucceeded;
}

} // namespace SaveFiles
