// The game's state files in the writable folder of a program under test,
// read and written from the test process as the game itself does, and the
// design points of the main menu's buttons on a 320 x 480 point screen.
#ifndef TESSERA_TESTS_CLASSES_GAMESTATEFILES_H
#define TESSERA_TESTS_CLASSES_GAMESTATEFILES_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "files/TSUserDefault.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

namespace tessera_test {

/**
 * Runs `use` with the file utilities' writable folder at `writable` (made
 * when missing), as a launch of the game would see it: the saves are chosen
 * anew.
 */
inline void inWritableFolder(const std::string& writable, const std::function<void()>& use)
{
    std::filesystem::create_directories(writable);
    tessera::TSFileUtils::purgeFileUtils();
    tessera::TSFileUtilsLinux::setWritablePath(writable);
    SavedGame::forget();
    use();
    SavedGame::forget();
    tessera::UserDefault::purgeSharedUserDefault();
    tessera::AutoreleasePoolManager::sharedPoolManager()->pop();
    tessera::TSFileUtils::purgeFileUtils();
    tessera::TSFileUtilsLinux::setWritablePath("");
}

/** The saved state (the defaults where nothing is saved), changed by `edit` and saved again. */
inline void editState(const std::string& writable, const std::function<void(VariableBank&)>& edit)
{
    inWritableFolder(writable, [&] {
        VariableBank bank;
        bank.resetInfoFromFile();
        edit(bank);
        bank.saveInfoToFile();
    });
}

/**
 * The path of the save file `name` in the newest save of the writable folder
 * (a folder of "saves/"); "" when there is none.
 */
inline std::string savedFile(const std::string& writable, const std::string& name)
{
    std::string path;
    inWritableFolder(writable, [&] {
        const std::vector<int> numbers = SaveGenerations::numbers();
        if (!numbers.empty())
            path = SaveGenerations::folderOf(numbers.front()) + name;
    });
    return path;
}

/** Hands the saved state to `check`. */
inline void readState(const std::string& writable, const std::function<void(const VariableBank&)>& check)
{
    inWritableFolder(writable, [&] {
        VariableBank bank;
        bank.resetInfoFromFile();
        check(bank);
    });
}

/**
 * Changes one character of the enciphered value of `key` in a dictionary
 * whose keys and values are enciphered, as a damaged byte on disk would
 * (the value then no longer deciphers to its text); false when the key is
 * not there.
 */
inline bool damageEncipheredValue(tessera::TSDictionary* enciphered, const std::string& key)
{
    const std::string found = encodeString(key, kSaveDataKey);
    auto* value = dynamic_cast<tessera::TSString*>(enciphered->objectForKey(found));
    if (!value)
        return false;
    std::string text = value->getString();
    text[2] = text[2] == 'A' ? 'B' : 'A';
    enciphered->setObject(tessera::TSString::create(text), found);
    return true;
}

/**
 * Takes the digest out of a save file as read (its enciphered form): the
 * file as a release from before the digests wrote it, whose values are
 * read as they stand.
 */
inline void dropDigest(tessera::TSDictionary* file)
{
    file->removeObjectForKey(encodeString("digest", kSaveDataKey));
}

/**
 * The save file at `path` read (in either stored form), changed by `edit`
 * and written again as text, all in its enciphered form; false when it does
 * not read or `edit` says so. The digest stays as it was, so a change makes
 * the file damaged unless `edit` drops it (dropDigest).
 */
inline bool editSaveFile(const std::string& path, const std::function<bool(tessera::TSDictionary*)>& edit)
{
    bool edited = false;
    inWritableFolder(path.substr(0, path.rfind('/') + 1), [&] {
        tessera::TSDictionary* file = SaveFiles::readStored(path);
        edited = file && edit(file) && file->writeToFile(path.c_str());
    });
    return edited;
}

/** The user default that says the rating dialog has been seen. */
inline void setRatingEntered(const std::string& writable, bool entered)
{
    inWritableFolder(writable, [&] {
        tessera::UserDefault::sharedUserDefault()->setBoolForKey("IsRatingEntered", entered);
        tessera::UserDefault::sharedUserDefault()->flush();
    });
}

/** Where the main menu's buttons stand, in design points (y up). */
namespace menu {
constexpr const char* kStart = "160 190";
constexpr const char* kContinue = "280 210";
constexpr const char* kLevelScore = "160 80";
constexpr const char* kStore = "247 110";
constexpr const char* kLeaderboard = "63 115";
constexpr const char* kSettings = "40 225";
/** The rate button below the best score, before the rating dialog has been seen. */
constexpr const char* kRate = "295 422";
// The settings fan, open: 30 degrees apart, or 25 with the rate button in it.
constexpr const char* kHelp = "144 285";
constexpr const char* kSound = "100 329";
constexpr const char* kMusic = "40 345";
constexpr const char* kRateInFan = "19 343";
} // namespace menu

} // namespace tessera_test

#endif
