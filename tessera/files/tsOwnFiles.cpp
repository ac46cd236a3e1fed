#include "files/tsOwnFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "files/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"

namespace tessera {

namespace {

struct Listener {
    std::mutex mutex;
    OwnFileRefusalListener call;
};

Listener& listener()
{
    static Listener* s_listener = new Listener(); // lives for the whole process
    return *s_listener;
}

const char kLinkReason[] = "a symbolic link stands in its place";

/**
 * Tells the listener and the caller that the rule refuses what stands at
 * path (named as the program shows it).
 */
void refuse(const std::string& path, const std::string& reason, int code, std::string* error)
{
    OwnFileRefusalListener call;
    {
        std::lock_guard<std::mutex> lock(listener().mutex);
        call = listener().call;
    }
    const std::string shown = TSFileUtilsLinux::shownPath(path);
    if (call)
        call(shown, reason);
    if (error)
        *error = shown + ": " + reason;
    errno = code;
}

void fail(const std::string& path, int code, std::string* error)
{
    if (error)
        *error = TSFileUtilsLinux::shownPath(path) + ": " + std::strerror(code);
    errno = code;
}

/**
 * The files refused past their ceiling that could not be set aside, by
 * device and inode: each stays as it is for the process's life, so none is
 * written over, appended to or replaced (any thread).
 */
struct KeptAsTheyWere {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
};

KeptAsTheyWere& keptAsTheyWere()
{
    static KeptAsTheyWere* s_kept = new KeptAsTheyWere(); // lives for the whole process
    return *s_kept;
}

void keepAsItIs(const struct stat& info)
{
    std::lock_guard<std::mutex> lock(keptAsTheyWere().mutex);
    keptAsTheyWere().files.emplace(info.st_dev, info.st_ino);
}

const char kKeptReason[] = "it was refused and could not be set aside: nothing is written over it";

/** Whether the file standing as `info` is one refused and kept as it was (keepAsItIs). */
bool keptAsItIs(const struct stat& info)
{
    std::lock_guard<std::mutex> lock(keptAsTheyWere().mutex);
    return keptAsTheyWere().files.count({info.st_dev, info.st_ino}) > 0;
}

/**
 * Why the rule refuses a file standing as `info` tells (not following it):
 * null when it does not. A file with other names (hard links) is not
 * refused: it is read as it is, and never written through
 * (see tsOpenOwnFile and putNewFileIn).
 */
const char* fileRefusal(const struct stat& info, int* code)
{
    if (S_ISLNK(info.st_mode)) {
        *code = ELOOP;
        return kLinkReason;
    }
    if (!S_ISREG(info.st_mode)) {
        *code = EINVAL;
        return "it is not a regular file";
    }
    return nullptr;
}

/** A folder held open by its descriptor, and a name in it. */
struct Place {
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place()
    {
        if (folder >= 0)
            ::close(folder);
    }

    int folder = -1;
    std::string name;
};

/**
 * Opens the folders of `path` in turn, from the writable folder when the
 * path lies in it (else from the path's own folder), following no link
 * below it and making the missing ones when `make`. Every component is a
 * folder when `all`; else the last is the name left in `place`.
 */
bool openPlace(const std::string& path, bool all, bool make, Place& place, std::string* error)
{
    const std::string writable = TSFileUtils::sharedFileUtils()->getWritablePath();
    std::string root;
    std::string rest;
    if (!writable.empty() && path.size() > writable.size() && path.compare(0, writable.size(), writable) == 0) {
        root = writable;
        rest = path.substr(writable.size());
    } else {
        const size_t slash = path.find_last_of('/');
        root = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        rest = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::vector<std::string> parts;
    for (size_t start = 0; start <= rest.size();) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos)
            slash = rest.size();
        const std::string part = rest.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    if (!all && (parts.empty() || rest.back() == '/')) {
        fail(path, EISDIR, error);
        return false;
    }
    place.folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0) {
        fail(path, errno, error);
        return false;
    }
    const size_t folders = all ? parts.size() : parts.size() - 1;
    std::string walked;
    for (size_t i = 0; i < folders; ++i) {
        walked += (walked.empty() ? "" : "/") + parts[i];
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int next = ::openat(place.folder, parts[i].c_str(), flags);
        if (next < 0 && errno == ENOENT && make && ::mkdirat(place.folder, parts[i].c_str(), 0755) == 0)
            next = ::openat(place.folder, parts[i].c_str(), flags);
        if (next < 0) {
            // Only a folder is gone into: neither a link nor anything else in a folder's place.
            const int code = errno;
            const bool last = i + 1 == parts.size();
            struct stat info;
            if (fstatat(place.folder, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
                fail(path, code, error);
            else if (S_ISLNK(info.st_mode))
                refuse(path,
                       last ? std::string(kLinkReason)
                            : "a symbolic link stands in the place of its folder " + walked,
                       ELOOP, error);
            else
                refuse(path,
                       last ? std::string("it is not a folder") : "its folder " + walked + " is not a folder",
                       ENOTDIR, error);
            return false;
        }
        ::close(place.folder);
        place.folder = next;
    }
    if (!all)
        place.name = parts.back();
    return true;
}

int openIn(const Place& place, const std::string& path, OwnFileUse use, std::string* error)
{
    // What stands there is looked at before it is opened (opening a device
    // may do something), and again once open, in case it changed meanwhile.
    // A new file is made where nothing stands, whatever stands there.
    struct stat info;
    int code = 0;
    if (use != OwnFileUse::kCreate && fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const char* reason = fileRefusal(info, &code)) {
            refuse(path, reason, code, error);
            return -1;
        }
        if (use == OwnFileUse::kAppend && keptAsItIs(info)) {
            refuse(path, kKeptReason, EFBIG, error);
            return -1;
        }
    }
    int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    switch (use) {
    case OwnFileUse::kRead:
        flags |= O_RDONLY;
        break;
    case OwnFileUse::kAppend:
        flags |= O_RDWR | O_APPEND | O_CREAT;
        break;
    case OwnFileUse::kCreate:
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    }
    const int fd = ::openat(place.folder, place.name.c_str(), flags, 0644);
    if (fd < 0) {
        code = errno;
        if (code == ELOOP)
            refuse(path, kLinkReason, code, error);
        else if (code == ENXIO) // a FIFO without a reader put there since
            refuse(path, "it is not a regular file", EINVAL, error);
        else
            fail(path, code, error);
        return -1;
    }
    const char* reason = fstat(fd, &info) == 0 ? fileRefusal(info, &code) : "it cannot be examined";
    if (reason) {
        ::close(fd);
        refuse(path, reason, code ? code : EINVAL, error);
        return -1;
    }
    // A regular file never waits: the flag only kept the open from waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

/** Copies the bytes of `from` from `start` to its end to the end of `to` (its offset left as it was). */
bool copyBytes(int from, off_t start, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, start);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!writeAll(to, buffer, static_cast<size_t>(got)))
            return false;
        start += got;
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/**
 * Takes the lock on the temporary file just made as `fd` under `name` in
 * `folder`: false when the launch's cleaning (tsRemoveOwnLeftovers) holds
 * it, or has already removed it. A file system without locks holds nothing.
 */
bool holdTemporary(int folder, const std::string& name, int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    struct stat open;
    struct stat named;
    return fstat(fd, &open) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(open, named);
}

/** What putNewFileIn gives back of the new file. */
enum class NewFile {
    /** Nothing: it is closed, its rename made durable. */
    kClosed,
    /** Its descriptor, open at its end. */
    kOpen,
    /** Its descriptor, open at its end, and the lock (flock) it was made under, kept. */
    kOpenLocked,
};

/**
 * Puts a new file in place of the own file at `path` (in `place`): the
 * bytes given, or all those of the descriptor `copyFrom` when it is not -1.
 * Its descriptor when `kept` says so (else 0); -1 with `error`. A file with
 * other names keeps its bytes under them: only this name is given the new
 * file.
 */
int putNewFileIn(const Place& place, const std::string& path, const char* data, size_t size, int copyFrom,
                 NewFile kept, std::string* error)
{
    const bool keepOpen = kept != NewFile::kClosed;
    struct stat info;
    mode_t mode = 0644;
    int code = 0;
    if (fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const char* reason = fileRefusal(info, &code)) {
            refuse(path, reason, code, error);
            return -1;
        }
        if (keptAsItIs(info)) {
            refuse(path, kKeptReason, EFBIG, error);
            return -1;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail(path, errno, error);
        return -1;
    }
    // The new file is made by this call alone: nothing that stands at a
    // temporary's name is opened.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TSFileUtilsLinux::temporaryPathFor(place.name);
        fd = ::openat(place.folder, temporary.c_str(),
                      (keepOpen ? O_RDWR | O_APPEND : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
        // Held until it takes the name, so that a launch's cleaning passes
        // over it (another program's, on a folder they share). One that
        // cleaning took first is its to remove.
        if (fd >= 0 && !holdTemporary(place.folder, temporary, fd)) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    if (fd < 0) {
        fail(path, errno, error);
        return -1;
    }
    bool ok = fchmod(fd, mode) == 0 && (copyFrom >= 0 ? copyBytes(copyFrom, 0, fd) : writeAll(fd, data, size)) &&
              (keepOpen || fsync(fd) == 0);
    code = errno;
    if (!keepOpen) {
        if (::close(fd) != 0 && ok) {
            ok = false;
            code = errno;
        }
        fd = -1;
    }
    if (ok && ::renameat(place.folder, temporary.c_str(), place.folder, place.name.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(place.folder, temporary.c_str(), 0);
        fail(path, code, error);
        return -1;
    }
    if (keepOpen) {
        if (kept != NewFile::kOpenLocked)
            flock(fd, LOCK_UN);
        return fd;
    }
    // The rename itself made durable, where the file system can.
    fsync(place.folder);
    return 0;
}

int putNewFile(const std::string& path, const char* data, size_t size, bool keepOpen, std::string* error)
{
    Place place;
    if (!openPlace(path, false, false, place, error))
        return -1;
    return putNewFileIn(place, path, data, size, -1, keepOpen ? NewFile::kOpen : NewFile::kClosed, error);
}

/** Reads up to `size` bytes of `fd` at `offset`: fewer only at its end; -1 on failure. */
ssize_t readAt(int fd, char* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

/**
 * How many bytes the files open as `a` and `b` share from their start, and
 * in `lineEnd` where the last whole line of them ends (0 when none).
 */
off_t sharedStart(int a, int b, off_t& lineEnd)
{
    char left[32768];
    char right[32768];
    off_t at = 0;
    lineEnd = 0;
    for (;;) {
        const ssize_t x = readAt(a, left, sizeof left, at);
        const ssize_t y = readAt(b, right, sizeof right, at);
        if (x <= 0 || y <= 0)
            return at;
        const size_t both = static_cast<size_t>(std::min(x, y));
        const size_t same = static_cast<size_t>(std::mismatch(left, left + both, right).first - left);
        for (size_t i = same; i > 0; --i)
            if (left[i - 1] == '\n') {
                lineEnd = at + static_cast<off_t>(i);
                break;
            }
        at += static_cast<off_t>(same);
        if (same < sizeof left)
            return at;
    }
}

/**
 * Refuses the own file open as `fd`, at its name in `place`, past its
 * ceiling, as damaged: set aside as "<name>.damaged" (true), or, when it
 * cannot be, kept as it is (keepAsItIs), and told.
 */
bool refuseDamaged(const Place& place, const std::string& path, int fd, size_t ceiling, std::string* error)
{
    const std::string aside = place.name + ".damaged";
    std::string reason = "it holds more than " + std::to_string(ceiling) + " bytes";
    struct stat open;
    struct stat named;
    bool setAside = false;
    if (fstat(fd, &open) != 0) {
        reason += " and cannot be examined";
    } else if (fstatat(place.folder, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
               !sameFile(open, named)) {
        // Only the file judged is set aside: another one that took its name meanwhile stays.
        reason += " and is no longer at its name";
    } else if (::renameat(place.folder, place.name.c_str(), place.folder, aside.c_str()) != 0) {
        reason += ", cannot be set aside as " + aside + " (" + std::strerror(errno) +
                  ") and is left as it is: nothing is written over it";
        keepAsItIs(open);
    } else {
        fsync(place.folder);
        reason += ", set aside as " + aside;
        setAside = true;
    }
    refuse(path, reason, EFBIG, error);
    return setAside;
}

/** tsOpenOwnFileWithin in its place. */
int openWithin(const Place& place, const std::string& path, size_t ceiling, bool* missing, std::string* error)
{
    if (missing)
        *missing = false;
    const int fd = openIn(place, path, OwnFileUse::kRead, error);
    struct stat info;
    if (fd < 0 && missing)
        *missing = errno == ENOENT;
    if (fd < 0 || fstat(fd, &info) != 0 || static_cast<unsigned long long>(info.st_size) <= ceiling)
        return fd;
    const bool setAside = refuseDamaged(place, path, fd, ceiling, error);
    if (missing)
        *missing = setAside;
    ::close(fd);
    errno = EFBIG;
    return -1;
}

// The deepest folder below one removed with all it holds that is emptied.
constexpr int kDeepestLeftover = 16;

/** Removes the folder `name` in `folder` with all it holds, following no link; false when something stays. */
bool removeTree(int folder, const std::string& name, int depth)
{
    const int inside =
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (inside >= 0) {
        for (const std::string& entry : tsNamesInFolder(inside)) {
            struct stat info;
            const bool isFolder =
                fstatat(inside, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            if (!isFolder)
                ::unlinkat(inside, entry.c_str(), 0);
            else if (depth < kDeepestLeftover)
                removeTree(inside, entry, depth + 1);
        }
        ::close(inside);
    }
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

/** Removes the temporary file `name` (as `info` stands) in `folder` unless its writer holds it. */
bool removeTemporaryFile(int folder, const std::string& name, const struct stat& info)
{
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat open;
    struct stat named;
    bool removed = fstat(fd, &open) == 0 && sameFile(open, info) &&
                   (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) &&
                   fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, info) &&
                   ::unlinkat(folder, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

void removeLeftoversIn(int folder, LeftoverSearch search, std::vector<std::string>& removed)
{
    for (const std::string& name : tsNamesInFolder(folder)) {
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) && TSFileUtilsLinux::isTemporaryName(name)) {
            if (removeTemporaryFile(folder, name, info))
                removed.push_back(name);
        } else if (S_ISDIR(info.st_mode) && search == LeftoverSearch::kFilesAndFolders &&
                   TSFileUtilsLinux::isTemporaryFolderName(name)) {
            if (removeTree(folder, name, 0))
                removed.push_back(name);
        }
    }
}

} // namespace

int tsOpenOwnFile(const std::string& path, OwnFileUse use, std::string* error)
{
    Place place;
    if (!openPlace(path, false, false, place, error))
        return -1;
    const int fd = openIn(place, path, use, error);
    struct stat info;
    if (fd < 0 || use != OwnFileUse::kAppend || fstat(fd, &info) != 0 || info.st_nlink == 1)
        return fd;
    // Its bytes are another name's too (a backup made with hard links): a
    // copy of them becomes this name's own file, which is written instead.
    const int own = putNewFileIn(place, path, nullptr, 0, fd, NewFile::kOpen, error);
    ::close(fd);
    return own;
}

int tsOpenOwnFileWithin(const std::string& path, size_t ceiling, bool* missing, std::string* error)
{
    Place place;
    if (!openPlace(path, false, false, place, error)) {
        if (missing)
            *missing = errno == ENOENT;
        return -1;
    }
    return openWithin(place, path, ceiling, missing, error);
}

bool tsReadOwnFile(const std::string& path, std::string& bytes, size_t ceiling, bool* missing, std::string* error)
{
    bytes.clear();
    if (missing)
        *missing = false;
    Place place;
    if (!openPlace(path, false, false, place, error)) {
        if (missing)
            *missing = errno == ENOENT;
        return false;
    }
    const int fd = openWithin(place, path, ceiling, missing, error);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) == 0)
        bytes.reserve(static_cast<size_t>(info.st_size)); // within the ceiling
    // One byte past the ceiling tells of a file that grew past it since.
    char buffer[65536];
    for (;;) {
        const size_t room = bytes.size() > ceiling ? 0 : ceiling - bytes.size() + 1;
        const ssize_t got = room == 0 ? 0 : ::read(fd, buffer, std::min(sizeof buffer, room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() > ceiling) {
            const int code = errno;
            const bool setAside = got < 0 ? false : refuseDamaged(place, path, fd, ceiling, error);
            if (got < 0)
                fail(path, code, error);
            ::close(fd);
            bytes.clear();
            if (missing)
                *missing = setAside;
            errno = got < 0 ? code : EFBIG;
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

bool tsAppendLineToOwnFile(const std::string& path, const std::string& header, const std::string& text,
                           std::string* error)
{
    const int fd = tsOpenOwnFile(path, OwnFileUse::kAppend, error);
    if (fd < 0)
        return false;
    std::string bytes;
    struct stat info;
    char last = '\n';
    if (fstat(fd, &info) == 0 && info.st_size == 0)
        bytes = header;
    else if (pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        bytes = "\n"; // the end of a line a cut-off write left open
    bytes += text;
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    const int code = errno;
    ::close(fd);
    if (!written)
        fail(path, code, error);
    return written;
}

bool tsReplaceOwnFile(const std::string& path, const char* data, size_t size, std::string* error)
{
    if (size > 0 && !data) {
        fail(path, EINVAL, error);
        return false;
    }
    return putNewFile(path, data, size, false, error) == 0;
}

int tsStartOwnFile(const std::string& path, std::string* error)
{
    return putNewFile(path, nullptr, 0, true, error);
}

int tsPutLockedOwnFile(int folder, const std::string& name, std::string* error)
{
    Place place;
    place.folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    place.name = name;
    if (place.folder < 0) {
        fail(name, errno, error);
        return -1;
    }
    return putNewFileIn(place, name, nullptr, 0, -1, NewFile::kOpenLocked, error);
}

bool tsKeepOwnFile(const std::string& path, HeldOwnFile& held, std::string* error)
{
    struct stat mine;
    struct stat named;
    if (held.descriptor < 0 || fstat(held.descriptor, &mine) != 0) {
        fail(path, held.descriptor < 0 ? EBADF : errno, error);
        return false;
    }
    if (mine.st_nlink == 1 && fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(mine, named)) {
        held.checked = mine.st_size;
        return true;
    }
    Place place;
    if (!openPlace(path, false, false, place, error))
        return false;
    // What stands at the name (made, empty, where nothing does).
    const int at = openIn(place, path, OwnFileUse::kAppend, error);
    if (at < 0)
        return false;
    int own = -1;
    off_t from = mine.st_size; // the held file's bytes from there on go at the end of the name's own file
    off_t lineEnd = 0;
    off_t shared = 0;
    if (fstat(at, &named) != 0) {
        fail(path, errno, error);
    } else if (!sameFile(named, mine) && (shared = sharedStart(held.descriptor, at, lineEnd)) > 0 &&
               shared >= held.checked) {
        // A file that continues the held one: its lines, and after them
        // those of the held file it lacks (from the end of the last line
        // they share).
        if (shared < mine.st_size)
            from = lineEnd;
        own = named.st_nlink == 1 ? at : putNewFileIn(place, path, nullptr, 0, at, NewFile::kOpen, error);
    } else {
        // The held file itself with another name, or something else at the name: a copy of it.
        own = putNewFileIn(place, path, nullptr, 0, held.descriptor, NewFile::kOpen, error);
    }
    if (own != at)
        ::close(at);
    if (own < 0)
        return false;
    // A line a cut-off write left open is ended first.
    char last = '\n';
    struct stat now;
    bool ok = true;
    if (fstat(own, &now) == 0 && now.st_size > 0 && readAt(own, &last, 1, now.st_size - 1) == 1 && last != '\n')
        ok = writeAll(own, "\n", 1);
    if (from < mine.st_size)
        ok = ok && copyBytes(held.descriptor, from, own);
    // The same descriptor from now on: whoever holds its number (a crash report) writes there too.
    ok = ok && ::dup3(own, held.descriptor, O_CLOEXEC) >= 0;
    const int code = errno;
    ::close(own);
    if (!ok) {
        fail(path, code, error);
        return false;
    }
    held.checked = fstat(held.descriptor, &now) == 0 ? now.st_size : 0;
    return true;
}

std::vector<std::string> tsRemoveOwnLeftovers(const std::string& folder, LeftoverSearch search)
{
    std::vector<std::string> removed;
    Place place;
    if (openPlace(folder, true, false, place, nullptr))
        removeLeftoversIn(place.folder, search, removed);
    return removed;
}

std::vector<std::string> tsNamesInFolder(int folder)
{
    std::vector<std::string> names;
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool tsRemoveOwnFolder(const std::string& path)
{
    const size_t end = path.find_last_not_of('/');
    Place place;
    return end != std::string::npos && openPlace(path.substr(0, end + 1), false, false, place, nullptr) &&
           removeTree(place.folder, place.name, 0);
}

bool tsMakeOwnFolder(const std::string& path, std::string* error)
{
    Place place;
    return openPlace(path, true, true, place, error);
}

void tsSetOwnFileRefusalListener(OwnFileRefusalListener call)
{
    std::lock_guard<std::mutex> lock(listener().mutex);
    listener().call = std::move(call);
}

} // namespace tessera
