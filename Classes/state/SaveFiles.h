#ifndef TESSERA_GAME_SAVEFILES_H
#define TESSERA_GAME_SAVEFILES_H

#include <cstddef>
#include <functional>
#include <string>

namespace tessera {
class TSDictionary;
}

/**
 * One save file on its own: how it is signed, stored, written and read.
 *
 * Every file written carries a digest of the rest of its content under the
 * enciphered key "digest" (the SHA-256 of its entries in the order of their
 * keys, enciphered in turn): a file whose digest does not match what it
 * holds is damaged as a whole, whichever value changed. A file without a
 * digest (written before there was one) reads as it stands.
 *
 * A file is stored as the text of its property list, or, when that text is
 * large (kCompactFrom and more: a board, a state), in its compact form: the
 * text compressed as a gzip stream. Its digest is the same in either form,
 * and a changed byte of the compact form is found as the stream's own check
 * fails, or the digest does not match. Both forms read, whichever a file
 * was written in (the saves before the compact form are text). Where the
 * files go and which of them make a save is SaveGenerations' and
 * SavedGame's.
 *
 * Main thread only.
 */
namespace SaveFiles {

/** The save files of the board and of its flying scores. */
inline constexpr char kBoardFileName[] = "cell_info_file.plist";
inline constexpr char kFlyingScoresFileName[] = "scores_info_file.plist";

/**
 * The length of text from which a file is stored compact: a board's 100
 * stars come to some 400 KB of text and some 25 KB compact, the state to
 * some 7 KB and some 2 KB (it is written three times); the level records
 * of a few levels and flying scores of a few stay text.
 */
inline constexpr size_t kCompactFrom = 4 * 1024;
/**
 * The most bytes a save file may hold, and its compact form inflate to: a
 * file past it is damaged, refused as its inflation passes it, whatever
 * length the stream states. A board's text is some 4 KB a star and 100
 * bytes a star and step of its history: this is 100 stars each with some
 * 800 steps, where a level's pops and bombs take at most 100 steps and the
 * price of a colour change grows with the square of its uses.
 */
inline constexpr size_t kTextLimit = 8 * 1024 * 1024;

/** A file as a save stores it: its bytes (its text, or its compact form) and the digest of what it holds. */
struct Stored {
    std::string bytes;
    std::string digest;
};

/** Puts the digest of what the file holds into it; returns that digest (hexadecimal). */
std::string sign(tessera::TSDictionary* file);

/**
 * Signs the file and gives the bytes a save stores of it in `stored` (its
 * compact form when its text is long enough); the file keeps no digest
 * entry. False, journaled as "game save_failed file=<name> error=<why>",
 * when it does not turn into text or its text is longer than kTextLimit.
 */
bool store(tessera::TSDictionary* file, const std::string& name, Stored& stored);
/**
 * The file at path as it is stored, in either form, its digest entry kept
 * (autoreleased); null when nothing is there, it is not a regular file, it
 * holds more than kTextLimit bytes, or it does not read (text that is no
 * property-list dictionary, a compact form that does not inflate whole).
 */
tessera::TSDictionary* readStored(const std::string& path);
/**
 * The file at path (readStored) when its digest matches what it holds, or
 * it has none (autoreleased, the digest entry taken out); null when not.
 * `digest` gets the digest it carries (empty: none).
 */
tessera::TSDictionary* readSound(const std::string& path, std::string* digest = nullptr);
/** The file at path as it stands, whatever its digest says (autoreleased, without it); null when it does not read. */
tessera::TSDictionary* readAsItStands(const std::string& path);

/**
 * Writes `bytes` as a new file at path (nothing may stand there: a save's
 * files go into a folder of their own) and flushes it to the disk; `name`
 * is how the journal line of a failure names it: "game save_failed
 * file=<name> error=<why>", and nothing of it stays.
 */
bool writeNew(const std::string& bytes, const std::string& path, const std::string& name);
/** The bytes of the regular file at path; false when it is not one, does not read or holds more than `limit`. */
bool readBytes(const std::string& path, std::string& bytes, size_t limit = kTextLimit);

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
 * Removes what writes cut short (a killed program) left of the program's
 * files (tsRemoveOwnLeftovers): the temporary files of whole-file writes,
 * whatever file they were to replace (a save, the promoted-app list, an
 * image, the settings), in the folders the game writes in and no other:
 * the writable folder, the folder of the saves with the saves that were
 * never switched in, the platform folder (the journal, the tables) and its
 * mail folders, and the caches folder (the earlier settings); only a name
 * of the exact form a writer gives its temporary file
 * (TSFileUtilsLinux::isTemporaryName) that no program is writing, each
 * journaled as "game leftover_removed file=<name>" (its path in the
 * writable folder; in the caches folder its full path). Other files stay,
 * whatever their names look like, and so does every other folder. The
 * removals of saves cut short are finished
 * (SaveGenerations::finishRemovals). Run once the writable folder is the
 * program's (its lock taken).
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
