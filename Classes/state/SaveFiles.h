#ifndef TESSERA_GAME_SAVEFILES_H
#define TESSERA_GAME_SAVEFILES_H

#include <functional>
#include <string>

namespace tessera {
class TSDictionary;
}

/**
 * The road every save file of the game takes to and from the writable
 * folder.
 *
 * A write first keeps the file's present version as "<name>.bak" (one
 * generation), then replaces the file as a whole in one step; a write that
 * fails leaves the file as it was and writes the journal line
 * "game save_failed file=<name> error=<why>". A file may also be written a
 * second time as its copy, "<name>.copy", the same bytes in a file of their
 * own. Every file written carries a digest of the rest of its content under
 * the enciphered key "digest" (the SHA-256 of its entries in the order of
 * their keys, enciphered in turn): a file whose digest does not match what
 * it holds is damaged as a whole, whichever value changed. A file without a
 * digest (written before there was one) reads as it stands.
 *
 * A read takes the file, else its copy, else its backup: a file or copy
 * that is there but does not read as a dictionary, whose digest does not
 * match, or that the caller finds damaged, is moved aside as
 * "<name>.damaged" (or "<name>.copy.damaged"; the last one kept) and
 * written to the journal as "game save_damaged file=<name>
 * recovered=copy|backup|defaults". A caller may also refuse a file that
 * reads and is sound (one of another save); the next place is then tried
 * the same way. The digest entry is never handed to the caller.
 *
 * Main thread only.
 */
namespace SaveFiles {

/** The save files of the board and of its flying scores, in the writable folder. */
inline constexpr char kBoardFileName[] = "cell_info_file.plist";
inline constexpr char kFlyingScoresFileName[] = "scores_info_file.plist";
/** What the name of a file's copy adds to the file's. */
inline constexpr char kCopySuffix[] = ".copy";

/** The file's place: the writable folder and the name. */
std::string pathOf(const std::string& name);

/**
 * Writes `file` (which takes the digest entry) as the save file `name` (see
 * above); false when it was not written. With `keepBackup` false the backup
 * stays as it is (a newer version of the same save replacing the file).
 * With `withCopy` the copy is written after the file, only when the file
 * was; false when either was not.
 */
bool write(tessera::TSDictionary* file, const std::string& name, bool keepBackup = true, bool withCopy = false);

/** What read found. */
enum class Found { kNone, kFile, kCopy, kBackup };

/** What a caller makes of a file that reads as a dictionary. */
enum class Verdict {
    kTake,
    /** Sound, but not the one wanted (another save). */
    kRefuse,
    /** Not what a save of this name holds: handled as a file that does not read. */
    kDamaged,
};
using Check = std::function<Verdict(tessera::TSDictionary*)>;

/** The places of a name that a read found damaged (and moved aside). */
struct Damage {
    bool file = false;
    bool copy = false;
};

/**
 * The save file `name` (autoreleased), or its copy, or its backup, the
 * first that reads and that `check` (when given) takes; null when none.
 * `found` tells which one it was; kNone with a null result also when there
 * was nothing. With `damage` given, a damaged file or copy is still moved
 * aside but not journaled: `damage` tells of it and the caller journals it
 * (journalDamaged) once it knows what took its place.
 */
tessera::TSDictionary* read(const std::string& name, Found& found, const Check& check = nullptr,
                            Damage* damage = nullptr);

/**
 * The save file `name`, or with `backup` its backup (autoreleased), as it
 * stands; null when it is not there, does not read or its digest does not
 * match. Nothing is moved or journaled.
 */
tessera::TSDictionary* peek(const std::string& name, bool backup);
/**
 * The file that the last read of `name` moved aside (`copy`: the copy's),
 * whatever its digest says (autoreleased); null when it does not read.
 */
tessera::TSDictionary* peekDamaged(const std::string& name, bool copy);

/** The word a journal line gives for a place: "copy", "backup", or "defaults" for none. */
const char* placeName(Found found);
/**
 * The journal line "game save_damaged file=<name> recovered=<recovered>",
 * with "keys=<keys>" after it when `keys` is not empty.
 */
void journalDamaged(const std::string& name, const std::string& recovered, const std::string& keys = "");

/** Whether a file, a copy or a backup of that name is there. */
bool exists(const std::string& name);
/** Whether the file itself (not its copy or backup) is there. */
bool isThere(const std::string& name);
/** Makes the backup the file again, in one step; false when it could not. */
bool putBackupInPlace(const std::string& name);

/**
 * Removes the temporary files that writes cut short (a killed program) left
 * in the writable folder, whatever the file they were to replace (a save,
 * the promoted-app list, an image): only files whose names carry the mark
 * of the game's temporary files (TSFileUtilsLinux::temporaryPathFor), each
 * journaled as "game leftover_removed file=<name>". Other files stay,
 * whatever their names look like.
 */
void removeLeftovers();

/**
 * The outcome of the last save (one call that writes the game's state,
 * whatever files it takes): the program's exit status tells of a last save
 * that failed.
 */
void setLastSaveSucceeded(bool succeeded);
bool lastSaveSucceeded();

} // namespace SaveFiles

#endif
