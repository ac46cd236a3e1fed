#include "state/SaveGenerations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "base/Journal.h"
#include "core/TSDictionary.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveFiles.h"

using namespace tessera;

namespace {

/** The highest number this program took for a save, kept by folder: a failed save's number is not taken again. */
std::map<std::string, int>& takenNumbers()
{
    static std::map<std::string, int> s_taken;
    return s_taken;
}

/** Six letters or digits, different at every call. */
std::string uniqueText()
{
    static std::mt19937 s_random{std::random_device{}()};
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += kCharacters[pick(s_random)];
    return text;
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

/** Whether a link failed with `error` because the file system does not link (its bytes are then copied). */
bool cannotLink(int error)
{
    return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
           error == ENOSYS;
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
        if (numberOf(name) > 0 && lstat((saves + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

void removeSave(const Listed& save)
{
    const std::string at = folderOf(save.number);
    for (const std::string& name : save.names) {
        struct stat info;
        // Only a file: a folder put under a file's name is not the save's.
        if (name.find('/') == std::string::npos && lstat((at + name).c_str(), &info) == 0 &&
            !S_ISDIR(info.st_mode))
            unlink((at + name).c_str());
    }
    if (rmdir(at.c_str()) == 0 || errno == ENOENT)
        return;
    std::vector<std::string> left;
    if (DIR* dir = opendir(at.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                left.push_back(name);
        }
        closedir(dir);
    }
    std::sort(left.begin(), left.end());
    std::string files;
    for (const std::string& name : left)
        files += (files.empty() ? "" : ",") + name;
    Journal::sharedJournal()->write("game", "save_kept",
                                    {{"folder", kFolderName + std::to_string(save.number)}, {"files", files}});
}

bool removeFolder(const std::string& path)
{
    // Whatever it holds, also a folder put in a file's place.
    const std::string inside = path.back() == '/' ? path : path + "/";
    if (DIR* dir = opendir(inside.c_str())) {
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) {
            struct stat info;
            const std::string at = inside + name;
            if (lstat(at.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                removeFolder(at);
            else
                unlink(at.c_str());
        }
    }
    return rmdir(inside.c_str()) == 0;
}

void forgetTakenNumbers()
{
    takenNumbers().clear();
}

std::vector<std::string> stateNames(const std::string& stateName)
{
    return {stateName, stateName + kCopySuffix, kManifestName};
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
        removeFolder(m_partial);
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
        const std::string partial =
            TSFileUtilsLinux::temporaryPathFor(saves + std::to_string(m_number), uniqueText()) + "/";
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

void Commit::standOn(const std::string& folder, const std::map<std::string, std::string>& digests)
{
    m_base = folder;
    m_baseDigests = digests;
}

bool Commit::write(const std::string& name, TSDictionary* file)
{
    if (!open())
        return false;
    std::string text;
    std::string digest;
    if (!SaveFiles::signedText(file, name, text, &digest)) {
        m_failed = true;
        return false;
    }
    // The same bytes in the save it stands on: shared, not written again.
    const auto based = m_baseDigests.find(name);
    std::string there;
    if (based != m_baseDigests.end() && based->second == digest && SaveFiles::readBytes(m_base + name, there) &&
        there == text)
        return carry(name, m_base + name, digest);
    if (!SaveFiles::writeNew(text, m_partial + name, name)) {
        m_failed = true;
        return false;
    }
    m_digests[name] = digest;
    return true;
}

bool Commit::carry(const std::string& name, const std::string& from, const std::string& digest)
{
    if (!open())
        return false;
    const std::string to = m_partial + name;
    // A link to a symbolic link would not hold the bytes: only a regular file is linked.
    struct stat info;
    if (lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        errno = 0;
        if (link(from.c_str(), to.c_str()) == 0) {
            m_digests[name] = digest;
            return true;
        }
        const int error = errno;
        if (!cannotLink(error)) {
            SaveFiles::journalFailed(name, SaveFiles::errorText(error));
            m_failed = true;
            return false;
        }
    }
    std::string bytes;
    if (!SaveFiles::readBytes(from, bytes)) {
        SaveFiles::journalFailed(name, "the file of the save before does not read");
        m_failed = true;
        return false;
    }
    if (!SaveFiles::writeNew(bytes, to, name)) {
        m_failed = true;
        return false;
    }
    m_digests[name] = digest;
    return true;
}

bool Commit::writeState(const std::string& name, TSDictionary* state)
{
    for (const std::string& place : stateNames(name))
        if (!write(place, state))
            return false;
    return true;
}

bool Commit::finish(const std::vector<Listed>& removed)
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
    for (const Listed& save : removed)
        if (save.number != m_number)
            removeSave(save);
    return true;
}

} // namespace SaveGenerations
