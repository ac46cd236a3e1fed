/*
 * Makes folders, finds the platform folder and reads whole plain files; failure shows in the
 * return value, with the reason in `error` when the caller passed one.
 */
#include "base/platformFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/TSFileUtils.h"
#include "files/tsOwnFiles.h"

bool makeFolders(const std::string& folder, std::string* error)
{
    size_t start = 0;
    while (start <= folder.size()) {
        // Each pass makes one longer prefix: "/a/b" gives "", "/a" and "/a/b", and the empty one
        // is skipped.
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
    // mkdir answers EEXIST for a plain file of that name as well, so the last word is whether a
    // folder stands there now.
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
    const std::string folder = writable + (writable.back() == '/' ? "" : "/") + kPlatformFolderName;
    std::string why;
    if (tessera::tsMakeOwnFolder(folder, &why))
        return folder;
    if (error)
        *error = "cannot use the folder " + why;
    return "";
}

bool readPlainFile(const std::string& path, std::string& bytes, bool* missing, std::string* error)
{
    bytes.clear();
    if (missing)
        *missing = false;
    unsigned long size = 0;
    if (unsigned char* data = tessera::TSFileUtils::readRegularFile(path, &size)) {
        bytes.assign(reinterpret_cast<const char*>(data), size);
        // The reader hands over an array that this function must free once its bytes are copied.
        delete[] data;
        return true;
    }
    // Asked after the failed read, just to tell the reason. stat follows links, so a link that
    // leads nowhere counts as missing.
    struct stat info;
    const bool found = stat(path.c_str(), &info) == 0;
    if (missing)
        *missing = !found && errno == ENOENT;
    if (error)
        *error = !found ? path + ": " + std::strerror(errno)
                        : path + (S_ISREG(info.st_mode) ? " cannot be read" : " is not a file");
    return false;
}
