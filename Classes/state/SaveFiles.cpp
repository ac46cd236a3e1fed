#include "state/SaveFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Journal.h"
#include "core/TSDictionary.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"

using namespace tessera;

namespace {

bool s_lastSaveSucceeded = true;

const char kBackupSuffix[] = ".bak";
const char kDamagedSuffix[] = ".damaged";

std::string errorText(int error)
{
    return error != 0 ? std::strerror(error) : "the file could not be written";
}

void saveFailed(const std::string& name, const std::string& error)
{
    Journal::sharedJournal()->write("game", "save_failed", {{"file", name}, {"error", error}});
}

/** Whether something (a file, a folder, ...) stands at path. */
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

/**
 * Gives the file at `from` also the name `to`: a second name for the same
 * bytes, put in place in one step; a copy where the folder takes no second
 * names. The temporary name carries the mark removeLeftovers knows.
 */
bool secondName(const std::string& from, const std::string& to, const std::string& path)
{
    const std::string temporary = TSFileUtilsLinux::temporaryPathFor(path + kBackupSuffix, "link");
    unlink(temporary.c_str());
    if (link(from.c_str(), temporary.c_str()) == 0) {
        const bool renamed = rename(temporary.c_str(), to.c_str()) == 0;
        // A name that already is the file (a save that failed after keeping
        // its backup) takes no rename, and the second name stays.
        unlink(temporary.c_str());
        return renamed;
    }
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    std::string bytes;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, got);
    const bool read = !std::ferror(in);
    std::fclose(in);
    return read && TSFileUtilsLinux::writeDataAtomically(to, bytes.data(), bytes.size());
}

/** Makes the file at path also the backup. */
bool keepBackup(const std::string& path)
{
    if (!isRegularFile(path))
        return true; // nothing to keep
    return secondName(path, path + kBackupSuffix, path);
}

/** The dictionary at path (autoreleased); null when it is not a file that reads as one. */
TSDictionary* readDictionary(const std::string& path)
{
    if (!isRegularFile(path))
        return nullptr;
    return TSDictionary::createWithContentsOfFile(path.c_str());
}

/** Moves the damaged file at path aside, in place of the one moved aside before. */
void moveAside(const std::string& path)
{
    const std::string aside = path + kDamagedSuffix;
    struct stat info;
    if (lstat(aside.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        unlink(aside.c_str());
    if (rename(path.c_str(), aside.c_str()) != 0)
        Journal::sharedJournal()->write("game", "save_aside_failed",
                                        {{"file", path}, {"error", errorText(errno)}});
}

} // namespace

namespace SaveFiles {

std::string pathOf(const std::string& name)
{
    return TSFileUtils::sharedFileUtils()->getWritablePath() + name;
}

bool write(TSDictionary* file, const std::string& name, bool rotate)
{
    const std::string path = pathOf(name);
    // A folder (or anything else) standing in the file's place is not replaced.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        saveFailed(name, "not a file");
        return false;
    }
    if (rotate && !keepBackup(path)) {
        saveFailed(name, "the backup could not be kept: " + errorText(errno));
        return false;
    }
    errno = 0;
    if (!file || !file->writeToFile(path.c_str())) {
        saveFailed(name, errorText(errno));
        return false;
    }
    return true;
}

TSDictionary* read(const std::string& name, Found& found, const Check& check, bool* damagedOut)
{
    found = Found::kNone;
    const std::string path = pathOf(name);
    bool damaged = false;
    if (present(path)) {
        TSDictionary* dict = readDictionary(path);
        const Verdict verdict = !dict ? Verdict::kDamaged : check ? check(dict) : Verdict::kTake;
        if (verdict == Verdict::kTake) {
            found = Found::kFile;
            return dict;
        }
        if (verdict == Verdict::kDamaged) {
            damaged = true;
            moveAside(path);
        }
    }
    const std::string backup = path + kBackupSuffix;
    TSDictionary* dict = present(backup) ? readDictionary(backup) : nullptr;
    if (dict && check && check(dict) != Verdict::kTake)
        dict = nullptr;
    if (damagedOut)
        *damagedOut = damaged;
    else if (damaged)
        journalDamaged(name, dict != nullptr);
    if (dict)
        found = Found::kBackup;
    return dict;
}

TSDictionary* peek(const std::string& name, bool backup)
{
    const std::string path = pathOf(name) + (backup ? kBackupSuffix : "");
    return present(path) ? readDictionary(path) : nullptr;
}

void journalDamaged(const std::string& name, bool fromBackup)
{
    Journal::sharedJournal()->write("game", "save_damaged",
                                    {{"file", name}, {"recovered", fromBackup ? "backup" : "defaults"}});
}

void journalDamagedKeys(const std::string& name, const std::string& keys)
{
    Journal::sharedJournal()->write("game", "save_damaged", {{"file", name}, {"keys", keys}});
}

bool exists(const std::string& name)
{
    const std::string path = pathOf(name);
    return present(path) || present(path + kBackupSuffix);
}

bool isThere(const std::string& name)
{
    return present(pathOf(name));
}

bool putBackupInPlace(const std::string& name)
{
    const std::string path = pathOf(name);
    return isRegularFile(path + kBackupSuffix) && secondName(path + kBackupSuffix, path, path);
}

void removeLeftovers()
{
    const std::string folder = TSFileUtils::sharedFileUtils()->getWritablePath();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        if (TSFileUtilsLinux::isTemporaryName(file) && isRegularFile(folder + file))
            leftovers.push_back(file);
    }
    closedir(dir);
    std::sort(leftovers.begin(), leftovers.end());
    for (const std::string& file : leftovers)
        if (unlink((folder + file).c_str()) == 0)
            Journal::sharedJournal()->write("game", "leftover_removed", {{"file", file}});
}

void setLastSaveSucceeded(bool succeeded)
{
    s_lastSaveSucceeded = succeeded;
}

bool lastSaveSucceeded()
{
    return s_lastSaveSucceeded;
}

} // namespace SaveFiles
