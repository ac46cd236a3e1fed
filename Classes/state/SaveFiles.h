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
 * "game save_failed file=<name> error=<why>".
 *
 * A read takes the file, else its backup: a file that is there but does not
 * read as a dictionary, or that the caller finds damaged, is moved aside as
 * "<name>.damaged" (the last one kept) and written to the journal as "game
 * save_damaged file=<name> recovered=backup|defaults". A caller may also
 * refuse a file that reads and is sound (one of another save); the backup
 * is then tried the same way.
 *
 * Main thread only.
 */
namespace SaveFiles {

/** The save files of the board and of its flying scores, in the writable folder. */
inline constexpr char kBoardFileName[] = "cell_info_file.plist";
inline constexpr char kFlyingScoresFileName[] = "scores_info_file.plist";

/** The file's place: the writable folder and the name. */
std::string pathOf(const std::string& name);

/**
 * Writes `file` as the save file `name` (see above); false when it was not
 * written. With `keepBackup` false the backup stays as it is (a newer
 * version of the same save replacing the file).
 */
bool write(tessera::TSDictionary* file, const std::string& name, bool keepBackup = true);

/** What read found. */
enum class Found { kNone, kFile, kBackup };

/** What a caller makes of a file that reads as a dictionary. */
enum class Verdict {
    kTake,
    /** Sound, but not the one wanted (another save). */
    kRefuse,
    /** Not what a save of this name holds: handled as a file that does not read. */
    kDamaged,
};
using Check = std::function<Verdict(tessera::TSDictionary*)>;

/**
 * The save file `name` (autoreleased), or its backup, the first that reads
 * and that `check` (when given) takes; null when neither. `found` tells
 * which one it was; kNone with a null result also when there was nothing.
 * With `damaged` given, a damaged file is still moved aside but not
 * journaled: `damaged` tells of it and the caller journals it
 * (journalDamaged) once it knows what took its place.
 */
tessera::TSDictionary* read(const std::string& name, Found& found, const Check& check = nullptr,
                            bool* damaged = nullptr);

/**
 * The save file `name`, or with `backup` its backup (autoreleased), as it
 * stands; null when it is not there or does not read. Nothing is moved or
 * journaled.
 */
tessera::TSDictionary* peek(const std::string& name, bool backup);

/** The journal line "game save_damaged file=<name> recovered=backup|defaults". */
void journalDamaged(const std::string& name, bool fromBackup);

/**
 * The journal line "game save_damaged file=<name> keys=<key>:<from>,...":
 * values that did not read, each with where its value came from instead
 * ("backup" or "defaults").
 */
void journalDamagedKeys(const std::string& name, const std::string& keys);

/** Whether a file or a backup of that name is there. */
bool exists(const std::string& name);
/** Whether the file itself (not its backup) is there. */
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
