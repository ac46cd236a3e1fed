#include "state/SaveGenerations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Journal.h"
#include "core/TSDictionary.h"
#include "files/TSFileUtils.h"
#include "files/tsOwnFiles.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveFiles.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

/** The highest number this program took for a save, kept by folder: a failed save's number is not taken again. */
std::map<std::string, int>& takenNumbers()
{
    static std::map<std::string, int> s_taken;
    return s_taken;
}

/** Makes what was renamed into or out of the folder durable; some file systems cannot sync a folder. */
void syncFolder(const std::string& path)
{
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

/** What a save's folder is renamed to while it is removed. */
const char kRemovalMark[] = ".tessera-removed";

/** The name a save's folder has while it is removed: ".<number>.tessera-removed". */
std::string removalName(int number)
{
    return "." + std::to_string(number) + kRemovalMark;
}

/** The number of a folder named as being removed; 0 when the name is not one. */
int removalNumber(const std::string& name)
{
    const size_t mark = name.size() - std::min(name.size(), sizeof kRemovalMark - 1);
    if (name.size() < 2 || name[0] != '.' || name.compare(mark, std::string::npos, kRemovalMark) != 0)
        return 0;
    return SaveGenerations::numberOf(name.substr(1, mark - 1));
}

/** The names in the folder at path (ending with '/'), sorted. */
std::vector<std::string> namesIn(const std::string& path)
{
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    std::vector<std::string> names = tsNamesInFolder(folder);
    ::close(folder);
    return names;
}

/**
 * Empties the folder of save `number` marked as being removed (its name
 * `marked` in the folder of the saves) of the files of a save and removes
 * it. When what stays is none of them (the player's), the folder goes back
 * to its number, journaled as kept; when a file of a save stays (a failing
 * disk), it stays marked, for a later launch. True when the folder is gone.
 */
bool emptyMarked(const std::string& marked, int number)
{
    const std::string saves = SaveGenerations::folder();
    const std::string at = saves + marked + "/";
    bool saveFileLeft = false;
    for (const std::string& name : SaveGenerations::fileNames()) {
        struct stat info;
        // Only a file: a folder put under a file's name is not the save's.
        if (lstat((at + name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && unlink((at + name).c_str()) != 0)
            saveFileLeft = true;
    }
    if (rmdir(at.c_str()) == 0 || errno == ENOENT)
        return true;
    if (saveFileLeft || (errno != ENOTEMPTY && errno != EEXIST))
        return false;
    const std::string back = SaveGenerations::kFolderName + std::to_string(number);
    const bool numbered = !SaveFiles::present(saves + std::to_string(number)) &&
                          rename((saves + marked).c_str(), (saves + std::to_string(number)).c_str()) == 0;
    std::string files;
    for (const std::string& name : namesIn(numbered ? SaveGenerations::folderOf(number) : at))
        files += (files.empty() ? "" : ",") + name;
    Journal::sharedJournal()->write(
        "game", "save_kept",
        {{"folder", numbered ? back : std::string(SaveGenerations::kFolderName) + marked}, {"files", files}});
    return false;
}

} // namespace

namespace SaveGenerations {

std::string folder()
{
    return TSFileUtils::sharedFileUtils()->getWritablePath() + kFolderName;
}

std::string folderOf(int number)
{
    return folder() + std::to_string(number) + "/";
}

int numberOf(const std::string& name)
{
    if (name.empty() || name.size() > 9 || name[0] == '0')
        return 0;
    int number = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::vector<int> numbers()
{
    std::vector<int> found;
    const std::string saves = folder();
    DIR* dir = opendir(saves.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        const int number = numberOf(entry->d_name);
        struct stat info;
        if (number > 0 && lstat((saves + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            found.push_back(number);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](int a, int b) { return a > b; });
    return found;
}

std::vector<std::string> otherNames()
{
    std::vector<std::string> found;
    const std::string saves = folder();
    DIR* dir = opendir(saves.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info;
        if (name == "." || name == ".." || TSFileUtilsLinux::isTemporaryName(name))
            continue;
        const bool isFolder = lstat((saves + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isFolder && (numberOf(name) > 0 || removalNumber(name) > 0))
            continue;
        found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

void removeSave(int number)
{
    const std::string saves = folder();
    const std::string marked = removalName(number);
    // Marked first: whatever a kill leaves of it is known as a save being removed.
    if (rename((saves + std::to_string(number)).c_str(), (saves + marked).c_str()) == 0)
        emptyMarked(marked, number);
}

void finishRemovals()
{
    const std::string saves = folder();
    for (const std::string& name : namesIn(saves)) {
        const int number = removalNumber(name);
        struct stat info;
        if (number > 0 && lstat((saves + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            emptyMarked(name, number))
            Journal::sharedJournal()->write("game", "leftover_removed",
                                            {{"file", std::string(kFolderName) + name}});
    }
}

void forgetTakenNumbers()
{
    takenNumbers().clear();
}

std::vector<std::string> stateNames(const std::string& stateName)
{
    return {stateName, stateName + kCopySuffix, kManifestName};
}

std::vector<std::string> fileNames()
{
    std::vector<std::string> names = stateNames(VariableBank::kVariableFileName);
    names.insert(names.end(), {VariableBank::kLevelScoreFileName, VariableBank::kLevelStarFileName,
                               SaveFiles::kBoardFileName, SaveFiles::kFlyingScoresFileName});
    return names;
}

Commit::Commit(int highest)
{
    const std::string saves = folder();
    int& taken = takenNumbers()[saves];
    const long long number = static_cast<long long>(std::max(highest, taken)) + 1;
    if (number > kHighestNumber) {
        SaveFiles::journalFailed(kFolderName, "no save number is left");
        m_failed = true;
        return;
    }
    m_number = static_cast<int>(number);
    taken = m_number;
    // A name something else stands under (the player's folder, a save that
    // is not proven) is not taken over: this save fails, the next one takes
    // the number after it.
    if (SaveFiles::present(saves + std::to_string(m_number))) {
        SaveFiles::journalFailed(kFolderName + std::to_string(m_number), SaveFiles::errorText(EEXIST));
        m_failed = true;
    }
}

Commit::~Commit()
{
    if (!m_finished && !m_partial.empty())
        tsRemoveOwnFolder(m_partial);
}

bool Commit::open()
{
    if (m_failed)
        return false;
    if (!m_partial.empty())
        return true;
    const std::string saves = folder();
    struct stat info;
    errno = 0;
    if (stat(saves.c_str(), &info) != 0 && mkdir(saves.c_str(), 0755) != 0 && errno != EEXIST) {
        SaveFiles::journalFailed(kFolderName, SaveFiles::errorText(errno));
        m_failed = true;
        return false;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string partial = TSFileUtilsLinux::temporaryPathFor(saves + std::to_string(m_number)) + "/";
        errno = 0;
        if (mkdir(partial.c_str(), 0755) == 0) {
            m_partial = partial;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    SaveFiles::journalFailed(kFolderName + std::to_string(m_number), SaveFiles::errorText(errno));
    m_failed = true;
    return false;
}

bool Commit::write(const std::string& name, const SaveFiles::Stored& stored)
{
    if (!open())
        return false;
    if (!SaveFiles::writeNew(stored.bytes, m_partial + name, name)) {
        m_failed = true;
        return false;
    }
    m_digests[name] = stored.digest;
    return true;
}

bool Commit::write(const std::string& name, TSDictionary* file)
{
    SaveFiles::Stored stored;
    return write(name, file, stored);
}

bool Commit::write(const std::string& name, TSDictionary* file, SaveFiles::Stored& stored)
{
    return (!stored.bytes.empty() || store(file, name, stored)) && write(name, stored);
}

bool Commit::writeState(const std::string& name, TSDictionary* state)
{
    SaveFiles::Stored stored;
    if (!store(state, name, stored))
        return false;
    for (const std::string& place : stateNames(name))
        if (!write(place, stored))
            return false;
    return true;
}

bool Commit::store(TSDictionary* file, const std::string& name, SaveFiles::Stored& stored)
{
    if (!open())
        return false;
    m_failed = !SaveFiles::store(file, name, stored);
    return !m_failed;
}

bool Commit::finish(const std::vector<int>& removed)
{
    if (!open())
        return false;
    const std::string saves = folder();
    const std::string target = folderOf(m_number);
    // What the folder holds is on the disk before its new name is.
    syncFolder(m_partial);
    errno = 0;
    if (rename(m_partial.c_str(), target.c_str()) != 0) {
        SaveFiles::journalFailed(kFolderName + std::to_string(m_number), SaveFiles::errorText(errno));
        m_failed = true;
        return false;
    }
    m_finished = true;
    syncFolder(saves);
    // The save is in: the saves it replaces go.
    for (const int number : removed)
        if (number != m_number)
            removeSave(number);
    return true;
}

} // namespace SaveGenerations
