#ifndef TESSERA_GAME_SAVEFILES_H
#define TESSERA_GAME_SAVEFILES_H

#include <functional>
#include <string>

namespace tessera {
class TSDictionary;
}

/**
 * One save file on its own: how it is signed, written and read.
 *
 * Every file written carries a digest of the rest of its content under the
 * enciphered key "digest" (the SHA-256 of its entries in the order of their
 * keys, enciphered in turn): a file whose digest does not match what it
 * holds is damaged as a whole, whichever value changed. A file without a
 * digest (written before there was one) reads as it stands. Where the
 * files go and which of them make a save is SaveGenerations' and
 * SavedGame's.
 *
 * Main thread only.
 */
namespace SaveFiles {

/** The save files of the board and of its flying scores. */
inline constexpr char kBoardFileName[] = "cell_info_file.plist";
inline constexpr char kFlyingScoresFileName[] = "scores_info_file.plist";

/** Puts the digest of what the file holds into it; returns that digest (hexadecimal). */
std::string sign(tessera::TSDictionary* file);

/**
 * The file at path whose digest matches what it holds, or that has none
 * (autoreleased, the digest entry taken out); null when nothing is there,
 * it is not a regular file, it does not read as a dictionary or its digest
 * does not match. `digest` gets the digest it carries (empty: none).
 */
tessera::TSDictionary* readSound(const std::string& path, std::string* digest = nullptr);
/** The file at path as it stands, whatever its digest says (autoreleased, without it); null when it does not read. */
tessera::TSDictionary* readAsItStands(const std::string& path);

/**
 * Writes the file (signed first) as a new file at path (nothing may stand
 * there: a save's files go into a folder of their own) and flushes it to
 * the disk; `name` is how the journal line of a failure names it: "game
 * save_failed file=<name> error=<why>", and nothing of it stays. `digest`
 * gets the digest.
 */
bool writeSigned(tessera::TSDictionary* file, const std::string& path, const std::string& name,
                 std::string* digest = nullptr);

/**
 * The bytes writeSigned writes of the file (signed first); false, journaled
 * as writeSigned does, when it does not turn into text. `digest` gets the
 * digest.
 */
bool signedText(tessera::TSDictionary* file, const std::string& name, std::string& text, std::string* digest);
/** Writes `bytes` as a new file at path, flushed, as writeSigned does. */
bool writeNew(const std::string& bytes, const std::string& path, const std::string& name);
/** The bytes of the regular file at path; false when it is not one or does not read. */
bool readBytes(const std::string& path, std::string& bytes);

/** The journal line of a save that could not be made: "game save_failed file=<name> error=<why>". */
void journalFailed(const std::string& name, const std::string& error);
/** The text of an error number, for journal lines. */
std::string errorText(int error);
/**
 * The journal line of a damaged save file: "game save_damaged file=<name>
 * generation=<generation> recovered=<recovered>", with "keys=<keys>" after
 * it when `keys` is not empty.
 */
void journalDamaged(const std::string& name, int generation, const std::string& recovered,
                    const std::string& keys = "");

/** Whether something (a file, a folder, ...) stands at path. */
bool present(const std::string& path);
/** Whether a regular file stands at path (a link to one counts). */
bool isRegularFile(const std::string& path);

/**
 * Removes what writes cut short (a killed program) left in the writable
 * folder and in the folder of the saves: the temporary files of whole-file
 * writes, whatever file they were to replace (a save, the promoted-app
 * list, an image), and the saves that were never switched in; only what
 * carries the mark of the game's temporary files
 * (TSFileUtilsLinux::temporaryPathFor), each journaled as "game
 * leftover_removed file=<name>". Other files stay, whatever their names
 * look like.
 */
void removeLeftovers();

/**
 * The outcome of the last save (one call that writes the game's state,
 * whatever files it takes): the program's exit status tells of a last save
 * that failed.
 */
void setLastSaveSucceeded(bool succeeded);
bool lastSaveSucceeded();
/**
 * Called at a save that fails after one that was written, or as the
 * program's first: the player is told once, not at every save that fails
 * after it (the state in memory keeps what the failed ones held, and the
 * next save writes it). None: nobody is told.
 */
void setSaveFailedListener(std::function<void()> listener);

} // namespace SaveFiles

#endif
