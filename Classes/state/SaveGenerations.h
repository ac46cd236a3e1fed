#ifndef TESSERA_GAME_SAVEGENERATIONS_H
#define TESSERA_GAME_SAVEGENERATIONS_H

#include <map>
#include <string>
#include <vector>

namespace tessera {
class TSDictionary;
}

/**
 * The saves on disk as generations: each save is a folder of its own in
 * "saves/" of the writable folder, named by its number (1, 2, ...), that
 * holds every file of the save. A save is written under a name of its own,
 * ".<number>.tessera-partial-<six letters or digits>", file by file (each
 * signed, see SaveFiles.h, and flushed), then switched in by one rename of
 * that folder to its number: until then the saves already there are not
 * touched, and a save cut short or failed leaves only its temporary folder
 * (removed at once, or at the next launch). Once a save is in, the folders
 * of the other saves but the one kept as its backup are removed.
 *
 * A save writes only what changed: a file of the save it stands on that
 * holds the same bytes under the same name (a board carried, the records as
 * they were) is a hard link to those bytes, copied only where the file
 * system cannot link. The files of a save never change once it is in, so
 * saves may share them; removing a save removes its names only.
 *
 * The state of a save is written three times, under its own name, its
 * copy's ("<name>.copy") and as the manifest ("manifest.plist"): each holds
 * the digests of the save's other files, so any one of them tells what the
 * save is made of. Which saves are whole and which one the game goes on
 * from is SavedGame's. Main thread only.
 */
namespace SaveGenerations {

/** The folder of the saves, in the writable folder. */
inline constexpr char kFolderName[] = "saves/";
/** The state's third place in a save: the manifest. */
inline constexpr char kManifestName[] = "manifest.plist";
/** What the name of the state's copy adds to the state's. */
inline constexpr char kCopySuffix[] = ".copy";

/** The folder of the saves (ending with '/'). */
std::string folder();
/** The folder of save `number` (ending with '/'). */
std::string folderOf(int number);
/** The numbers of the saves in the folder, newest first. */
std::vector<int> numbers();
/** Removes the folder at path with everything in it; false when something stays. */
bool removeFolder(const std::string& path);

/** Forgets the numbers this program took (a new launch, for tests). */
void forgetTakenNumbers();

/** The names under which a save holds its state: the state file, its copy, the manifest. */
std::vector<std::string> stateNames(const std::string& stateName);

/**
 * One save being written. Its number is one above every save in the folder
 * and every number taken before by this program, also by a save that
 * failed. A save that is not finished, or fails, leaves nothing behind.
 */
class Commit {
public:
    Commit();
    ~Commit();
    Commit(const Commit&) = delete;
    Commit& operator=(const Commit&) = delete;

    int number() const { return m_number; }
    /**
     * The save this one stands on: the folder of save `number` and the
     * digest its state names for each of its files, whose bytes this save
     * shares where its own are the same.
     */
    void standOn(int number, const std::map<std::string, std::string>& digests);
    /**
     * Writes `file` (signed) as the save's file `name`, or links the file of
     * that name of the save it stands on when it holds the same bytes;
     * false when it was not written (journaled as "game save_failed
     * file=<name> error=<why>"), and the save then fails.
     */
    bool write(const std::string& name, tessera::TSDictionary* file);
    /**
     * Puts the file at `from` (a file of another save, whose digest its
     * save names as `digest`) into the save as its file `name`, its bytes
     * as they are: a hard link, a copy where the file system cannot link;
     * false as write.
     */
    bool carry(const std::string& name, const std::string& from, const std::string& digest);
    /** The digest of each file written so far, by name. */
    const std::map<std::string, std::string>& digests() const { return m_digests; }
    /** Writes the state under each of stateNames(name). */
    bool writeState(const std::string& name, tessera::TSDictionary* state);
    /**
     * Switches the save in, then removes every other save but `kept` (0:
     * none); false when it could not be switched in (journaled as above,
     * with "saves/<number>" as the file).
     */
    bool finish(int kept);
    /** Whether a write or the switch failed. */
    bool failed() const { return m_failed; }

private:
    /** Makes the save's temporary folder on the first write; false (journaled) when it cannot be made. */
    bool open();

    int m_number = 0;
    std::string m_partial;
    /** The folder of the save it stands on (empty: none) and the digests its state names. */
    std::string m_base;
    std::map<std::string, std::string> m_baseDigests;
    bool m_failed = false;
    bool m_finished = false;
    std::map<std::string, std::string> m_digests;
};

} // namespace SaveGenerations

#endif
