// Damage to a save file as storage does it: one byte changed in place, the
// file keeping its name, its inode and its length; and copies of saves as
// the game left them, files that share their bytes sharing them still.
#ifndef TESSERA_TESTS_CLASSES_SAVEDAMAGETESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_SAVEDAMAGETESTSUPPORT_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace savedamage {

/**
 * Changes one byte of the file at path in place, where it changes what the
 * file holds: in a compact form (a gzip stream) the middle byte, in text
 * the first of a value's text from the middle on (a letter's case, or a
 * character of base64 turned into another). False when the file does not
 * open or is empty.
 */
inline bool flipByteInPlace(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    const bool compact = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
                         static_cast<unsigned char>(bytes[1]) == 0x8b;
    size_t at = bytes.size() / 2;
    if (!compact) {
        const std::string value = "<string>";
        size_t found = bytes.find(value, at);
        if (found == std::string::npos)
            found = bytes.find(value);
        at = found == std::string::npos ? at : found + value.size();
    }
    bool changed = false;
    if (at < bytes.size()) {
        const char byte = static_cast<char>(bytes[at] ^ 0x20);
        changed = ::pwrite(fd, &byte, 1, static_cast<off_t>(at)) == 1;
    }
    ::close(fd);
    return changed;
}

/**
 * Copies the folder `from` into `to` (made anew) with everything in it, as
 * it is: files that are one file under several names (hard links) are one
 * file in the copy too, so that damage to one of them reaches the others as
 * it would have there.
 */
inline void copyAsItIs(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    fs::remove_all(to);
    fs::create_directories(to);
    std::map<ino_t, fs::path> copied;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
        struct stat info;
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else if (lstat(entry.path().c_str(), &info) == 0 && copied.count(info.st_ino)) {
            fs::create_hard_link(copied[info.st_ino], target);
        } else {
            fs::copy_file(entry.path(), target);
            copied[info.st_ino] = target;
        }
    }
}

} // namespace savedamage

#endif
