#include "state/SaveFiles.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Journal.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveDataCipher.h"

using namespace tessera;

namespace {

bool s_lastSaveSucceeded = true;

const char kBackupSuffix[] = ".bak";
const char kDamagedSuffix[] = ".damaged";
const char kDigestKey[] = "digest";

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

// ---------------------------------------------------------------------------
// Digests

/** Feeds a length, then the bytes. */
void feed(EVP_MD_CTX* context, const std::string& bytes)
{
    const uint64_t length = bytes.size();
    unsigned char size[8];
    for (int i = 0; i < 8; ++i)
        size[i] = static_cast<unsigned char>(length >> (8 * i));
    EVP_DigestUpdate(context, size, sizeof size);
    EVP_DigestUpdate(context, bytes.data(), bytes.size());
}

void feedObject(EVP_MD_CTX* context, TSObject* object, int depth);

/** Feeds the entries in the order of their keys (their byte texts), leaving out `skipped`. */
void feedDictionary(EVP_MD_CTX* context, TSDictionary* dict, const std::string& skipped, int depth)
{
    std::vector<std::pair<std::string, TSObject*>> entries;
    const bool intKeys = dict->getKeyType() == kDictKeyInt;
    for (TSDictElement* element = dict->firstElement(); element; element = TSDictionary::nextElement(element)) {
        std::string key = intKeys ? std::to_string(element->getIntKey()) : element->getStringKey();
        if (key != skipped)
            entries.emplace_back(std::move(key), element->getObject());
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    feed(context, "d" + std::to_string(entries.size()));
    for (const auto& [key, value] : entries) {
        feed(context, key);
        feedObject(context, value, depth + 1);
    }
}

void feedObject(EVP_MD_CTX* context, TSObject* object, int depth)
{
    // What a property list holds is bounded by the reader; the depth is a guard only.
    if (depth > 64) {
        feed(context, "deep");
    } else if (auto* text = dynamic_cast<TSString*>(object)) {
        feed(context, "s");
        feed(context, text->getString());
    } else if (auto* dict = dynamic_cast<TSDictionary*>(object)) {
        feedDictionary(context, dict, std::string(), depth);
    } else if (auto* array = dynamic_cast<TSArray*>(object)) {
        feed(context, "a" + std::to_string(array->count()));
        for (TSObject* item : *array)
            feedObject(context, item, depth + 1);
    } else {
        feed(context, "o");
    }
}

/** The enciphered key under which a file keeps its digest. */
const std::string& digestKey()
{
    static const std::string s_key = encodeString(kDigestKey, kSaveDataKey);
    return s_key;
}

/** The SHA-256 of the file's entries but the digest's, in hexadecimal; empty when it cannot be made. */
std::string digestOf(TSDictionary* file)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool made = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    if (made)
        feedDictionary(context, file, digestKey(), 0);
    const bool done = made && EVP_DigestFinal_ex(context, sum, &length) == 1;
    EVP_MD_CTX_free(context);
    if (!done)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[sum[i] >> 4];
        hex += kHex[sum[i] & 15];
    }
    return hex;
}

/** Puts the digest of what the file holds into it. */
void sign(TSDictionary* file)
{
    file->removeObjectForKey(digestKey());
    file->setObject(TSString::create(encodeString(digestOf(file), kSaveDataKey)), digestKey());
}

/**
 * Takes the digest entry out of the file; false when there is one and it
 * does not match what the rest holds. A file without one is taken as it is.
 */
bool takeDigest(TSDictionary* file)
{
    TSObject* entry = file->getKeyType() == kDictKeyInt ? nullptr : file->objectForKey(digestKey());
    if (!entry)
        return true;
    auto* text = dynamic_cast<TSString*>(entry);
    const std::string saved = text ? decodeString(text->getString(), kSaveDataKey) : std::string();
    const bool matches = !saved.empty() && saved == digestOf(file);
    file->removeObjectForKey(digestKey());
    return matches;
}

/** The dictionary at path (autoreleased); null when it is not a file that reads as one. */
TSDictionary* readDictionary(const std::string& path)
{
    if (!isRegularFile(path))
        return nullptr;
    return TSDictionary::createWithContentsOfFile(path.c_str());
}

/** The dictionary at path whose digest matches (autoreleased), without it; null when there is none such. */
TSDictionary* readSound(const std::string& path)
{
    TSDictionary* dict = readDictionary(path);
    return dict && takeDigest(dict) ? dict : nullptr;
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

/** Writes the signed file at path; false (journaled under `name`) when it was not written. */
bool writeAt(TSDictionary* file, const std::string& name, const std::string& path)
{
    errno = 0;
    if (!file->writeToFile(path.c_str())) {
        saveFailed(name, errorText(errno));
        return false;
    }
    return true;
}

/** Whether anything but a regular file stands at path: a folder in a file's place is not replaced. */
bool blocked(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace

namespace SaveFiles {

std::string pathOf(const std::string& name)
{
    return TSFileUtils::sharedFileUtils()->getWritablePath() + name;
}

bool write(TSDictionary* file, const std::string& name, bool rotate, bool withCopy)
{
    const std::string path = pathOf(name);
    const std::string copy = path + kCopySuffix;
    if (!file) {
        saveFailed(name, errorText(0));
        return false;
    }
    for (const std::string* place : {&path, withCopy ? &copy : nullptr}) {
        if (place && blocked(*place)) {
            saveFailed(place == &path ? name : name + kCopySuffix, "not a file");
            return false;
        }
    }
    if (rotate && !keepBackup(path)) {
        saveFailed(name, "the backup could not be kept: " + errorText(errno));
        return false;
    }
    sign(file);
    return writeAt(file, name, path) && (!withCopy || writeAt(file, name + kCopySuffix, copy));
}

TSDictionary* read(const std::string& name, Found& found, const Check& check, Damage* damageOut)
{
    found = Found::kNone;
    const std::string path = pathOf(name);
    Damage damage;
    // The file, its copy and its backup in turn; only the first two are moved aside.
    const struct {
        std::string path;
        Found found;
        bool* damaged;
    } places[] = {
        {path, Found::kFile, &damage.file},
        {path + kCopySuffix, Found::kCopy, &damage.copy},
        {path + kBackupSuffix, Found::kBackup, nullptr},
    };
    TSDictionary* taken = nullptr;
    for (const auto& place : places) {
        if (!present(place.path))
            continue;
        TSDictionary* dict = readSound(place.path);
        const Verdict verdict = !dict ? Verdict::kDamaged : check ? check(dict) : Verdict::kTake;
        if (verdict == Verdict::kTake) {
            found = place.found;
            taken = dict;
            break;
        }
        if (verdict == Verdict::kDamaged && place.damaged) {
            *place.damaged = true;
            moveAside(place.path);
        }
    }
    if (damageOut) {
        *damageOut = damage;
    } else {
        if (damage.file)
            journalDamaged(name, placeName(found));
        if (damage.copy)
            journalDamaged(name + kCopySuffix, placeName(found));
    }
    return taken;
}

TSDictionary* peek(const std::string& name, bool backup)
{
    const std::string path = pathOf(name) + (backup ? kBackupSuffix : "");
    return present(path) ? readSound(path) : nullptr;
}

TSDictionary* peekDamaged(const std::string& name, bool copy)
{
    TSDictionary* dict = readDictionary(pathOf(name) + (copy ? kCopySuffix : "") + kDamagedSuffix);
    if (dict)
        takeDigest(dict);
    return dict;
}

const char* placeName(Found found)
{
    switch (found) {
    case Found::kFile:
        return "file";
    case Found::kCopy:
        return "copy";
    case Found::kBackup:
        return "backup";
    default:
        return "defaults";
    }
}

void journalDamaged(const std::string& name, const std::string& recovered, const std::string& keys)
{
    if (keys.empty())
        Journal::sharedJournal()->write("game", "save_damaged", {{"file", name}, {"recovered", recovered}});
    else
        Journal::sharedJournal()->write("game", "save_damaged",
                                        {{"file", name}, {"recovered", recovered}, {"keys", keys}});
}

bool exists(const std::string& name)
{
    const std::string path = pathOf(name);
    return present(path) || present(path + kCopySuffix) || present(path + kBackupSuffix);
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
