#ifndef TESSERA_GAME_SAVEGENERATIONS_H
#define TESSERA_GAME_SAVEGENERATIONS_H

#include <map>
#include <string>
#include <vector>

#include "state/SaveFiles.h"

namespace tessera {
class TSDictionary;
}

/**
 * The saves on disk as generations: each save is a folder of its own in
 * "saves/" of the writable folder, named by its number (1, 2, ...), that
 * holds every file of the save, each written from what the game holds in
 * memory: no save shares a byte on disk with another. A save is written
 * under a name of its own, ".<number>.tessera-partial-<six letters or
 * digits>", file by file (each signed and stored, see SaveFiles.h, and
 * flushed), then switched in by one rename of that folder to its number:
 * until then the saves already there are not touched, and a save cut short
 * or failed leaves only its temporary folder (removed at once, or at the
 * next launch).
 *
 * Once a save is in, the folders of the other saves but those kept (its
 * backup) are removed: each is first renamed ".<number>.tessera-removed",
 * so that a removal cut short is still known as one (nothing else names a
 * folder so, and no listing takes it for a save or for the player's), then
 * emptied of the files of a save (fileNames), then removed; when something
 * else stays in it (the player's), it is renamed back to its number and
 * kept. A launch finishes the removals cut short (finishRemovals). What
 * else stands in "saves/" is not a save and is never touched.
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

/** The highest number of a save: the listing reads names of at most nine digits. */
inline constexpr int kHighestNumber = 999999999;

/** The folder of the saves (ending with '/'). */
std::string folder();
/** The folder of save `number` (ending with '/'). */
std::string folderOf(int number);
/** The number a folder's name gives: digits without a leading zero, at most kHighestNumber; 0 when it is none. */
int numberOf(const std::string& name);
/** The numbers of the folders in the folder of the saves named by a number, newest first. */
std::vector<int> numbers();
/**
 * What else stands in the folder of the saves: every name but the numbered
 * folders, the game's temporaries and the saves being removed, sorted.
 */
std::vector<std::string> otherNames();

/** The names under which a save holds its state: the state file, its copy, the manifest. */
std::vector<std::string> stateNames(const std::string& stateName);
/** The names of every file a save may hold: its state's places, the level records, the board, the flying scores. */
std::vector<std::string> fileNames();

/**
 * Removes save `number`: renamed as being removed, emptied of the files of
 * a save (only files: a folder standing under one of their names stays),
 * then removed. What else stays in it is kept under its number again,
 * journaled as "game save_kept folder=saves/<number> files=<names>". A
 * save that cannot be renamed stays as it is, to be removed by a later
 * save.
 */
void removeSave(int number);
/**
 * Finishes the removals of saves cut short (a kill, a failing disk): each
 * folder marked as being removed is emptied and removed as removeSave does,
 * journaled as "game leftover_removed file=saves/<its name>" once it is
 * gone.
 */
void finishRemovals();

/** Forgets the numbers this program took (a new launch, for tests). */
void forgetTakenNumbers();

/**
 * One save being written. Its number is one above `highest` (the highest
 * folder of a save in the folder of the saves, proven or damaged) and every number taken before by this program,
 * also by a save that failed. Past kHighestNumber there is none, and where
 * something else already stands under that name it is not taken over: the
 * save fails ("game save_failed file=saves/ error=...", or with
 * "saves/<number>"), and changes nothing. A save that is not finished, or
 * fails, leaves nothing behind.
 */
class Commit {
public:
    explicit Commit(int highest);
    ~Commit();
    Commit(const Commit&) = delete;
    Commit& operator=(const Commit&) = delete;

    int number() const { return m_number; }
    /**
     * Writes the stored bytes as the save's file `name`; false when it was
     * not written (journaled as "game save_failed file=<name> error=<why>"),
     * and the save then fails.
     */
    bool write(const std::string& name, const SaveFiles::Stored& stored);
    /** Stores `file` (SaveFiles::store) and writes it as the save's file `name`; false as write. */
    bool write(const std::string& name, tessera::TSDictionary* file);
    /**
     * Writes `file` as the save's file `name` from `stored`, its stored form
     * kept by the caller, which it stores first when it is empty; false as
     * write.
     */
    bool write(const std::string& name, tessera::TSDictionary* file, SaveFiles::Stored& stored);
    /** The digest of each file written so far, by name. */
    const std::map<std::string, std::string>& digests() const { return m_digests; }
    /** Writes the state under each of stateNames(name), the same bytes. */
    bool writeState(const std::string& name, tessera::TSDictionary* state);
    /**
     * Switches the save in, then removes the saves `removed` (removeSave);
     * false when it could not be switched in (journaled as above, with
     * "saves/<number>" as the file), and nothing is removed.
     */
    bool finish(const std::vector<int>& removed);
    /** Whether a write or the switch failed. */
    bool failed() const { return m_failed; }

private:
    /** Makes the save's temporary folder on the first write; false (journaled) when it cannot be made. */
    bool open();
    /** SaveFiles::store for a file of this save; false (journaled) when it cannot be stored, and the save fails. */
    bool store(tessera::TSDictionary* file, const std::string& name, SaveFiles::Stored& stored);

    int m_number = 0;
    std::string m_partial;
    bool m_failed = false;
    bool m_finished = false;
    std::map<std::string, std::string> m_digests;
};

} // namespace SaveGenerations

#endif
