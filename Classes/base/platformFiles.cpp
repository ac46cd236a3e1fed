#include "base/platformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/TSFileUtils.h"

bool makeFolders(const std::string& folder, std::string* error)
{
    size_t start = 0;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string path = folder.substr(0, slash);
        if (!path.empty() && mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            if (error)
                *error = "cannot make the folder " + path + ": " + std::strerror(errno);
            return false;
        }
        start = slash + 1;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error)
            *error = folder + " is not a folder";
        return false;
    }
    return true;
}

std::string platformFolder(std::string* error)
{
    const std::string writable = tessera::TSFileUtils::sharedFileUtils()->getWritablePath();
    if (writable.empty()) {
        if (error)
            *error = "there is no writable folder";
        return "";
    }
    const std::string folder = writable + (writable.back() == '/' ? "" : "/") + "platform/";
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return folder;
    return makeFolders(folder, error) ? folder : std::string();
}

namespace {

bool fail(std::string* error, const std::string& path, int code)
{
    if (error)
        *error = code == EINVAL ? path + " is not a file" : path + ": " + std::strerror(code);
    errno = code;
    return false;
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

} // namespace

int openPlainFile(const std::string& path, PlainFileUse use, std::string* error)
{
    // What stands there is looked at before it is opened (opening a device
    // may do something), and again once open, in case it changed meanwhile.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        fail(error, path, EINVAL);
        return -1;
    }
    const int flags =
        (use == PlainFileUse::kRead ? O_RDONLY : O_RDWR | O_APPEND | O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        fail(error, path, errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(error, path, EINVAL);
        return -1;
    }
    // A regular file never waits; the flag only matters for what was refused.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readPlainFile(const std::string& path, std::string& bytes, bool* missing, std::string* error)
{
    bytes.clear();
    if (missing)
        *missing = false;
    const int fd = openPlainFile(path, PlainFileUse::kRead, error);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            return fail(error, path, code);
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

bool appendLineToPlainFile(const std::string& path, const std::string& header, const std::string& line,
                           std::string* error)
{
    const int fd = openPlainFile(path, PlainFileUse::kAppend, error);
    if (fd < 0)
        return false;
    std::string text;
    struct stat info;
    char last = '\n';
    if (fstat(fd, &info) == 0 && info.st_size == 0)
        text = header;
    else if (pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        text = "\n"; // the end of a line a cut-off write left open
    text += line;
    const bool written = writeAll(fd, text.data(), text.size());
    const int code = errno;
    ::close(fd);
    return written || fail(error, path, code);
}

bool replacePlainFile(const std::string& path, const std::string& temporary, const std::string& bytes,
                      std::string* error)
{
    // Whatever stands at the temporary's name (a link planted there
    // included) goes; the new file is made by this call alone.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        return fail(error, temporary, errno);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, temporary, errno);
    bool written = writeAll(fd, bytes.data(), bytes.size());
    int code = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        code = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(error, path, code);
    }
    return true;
}
