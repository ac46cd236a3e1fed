#ifndef TESSERA_GAME_SAVEDGAME_H
#define TESSERA_GAME_SAVEDGAME_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessera {
class TSDictionary;
}
class VariableBank;

/**
 * The game's saves: what one save holds, which save the game goes on from,
 * and what the player keeps whichever save that is.
 *
 * A save (SaveGenerations.h) is a snapshot of what the game holds, every
 * file of it written from memory: the state store (three times: the state
 * file, its copy, the manifest, each naming the digest of every other file
 * of the save), the level records and, while a game is in progress, the
 * board and its flying scores, whose stamp (kStampKey) names the game they
 * are of and the number of the save that wrote them first. The game holds
 * the board and flying scores of the game in progress in memory, whatever
 * the last save did: those of the save it went on from, then those the play
 * scene gives each save (also one that failed). A save made while the play
 * scene does not run (in the main menu) writes those it holds, and Continue
 * builds the play scene from them (restore): where the last save failed,
 * what the game holds is newer than any save on disk, and is never paired
 * with the files of one.
 *
 * A save is whole when one of its state's places is sound (its digest is
 * there and matches, every value reads and it names its own number), every
 * file it names but the records is there with that digest, and, when its
 * game needs one (a game in progress past its intro), it has a board and
 * flying scores that read as Continue reads them (their stamps naming a
 * save number and the state's game; the parts given by setJudgedParts).
 * That one judgement serves the launch's choice, the backup a save keeps,
 * the numbering and removal of saves, and the save tool. Only a folder
 * whose state is sound and names its own number is a save the game
 * numbers above or removes; a numbered folder holding no file of a save is
 * none at all. The game goes on from the newest save whose state is sound:
 * from it when it is whole; else from the newest whole save before it of
 * the same game (the files of the newer one damaged), keeping what the
 * player has (VariableBank::goBackTo); else from its state alone, the level
 * starting again. A game given up for another (a newer save, any of whose
 * files tells of another game) never comes back. The level records come
 * from the newest save in which they are sound. The files of the earlier
 * layout (the five files in the writable folder, the state's copy, the
 * backups) are read as two more saves, older than every folder: the save
 * and its backup, each file of a board chosen by its stamp (a copy of the
 * state naming a lower save number than a sound backup fell behind, and is
 * not taken for the state); they are removed once a save in the new layout
 * has its backup in the new layout too.
 *
 * Journal lines: "game save_loaded generation=<n> state=<file|copy|manifest>
 * whole=<true|false>" for the save chosen (0 and -1: the earlier layout's
 * save and backup); "game save_damaged file=<name> generation=<n>
 * recovered=<copy|manifest|backup|defaults|readable_values>" for each
 * damaged file found on the way; "game save_ignored file=saves/<name>" once
 * a launch for each thing in the folder of the saves that is no save.
 *
 * Main thread only.
 */
namespace SavedGame {

/** The top-level key of a board-side file's stamp (an enciphered dictionary). */
inline constexpr char kStampKey[] = "save";

/** The save a board-side file carries. */
struct Stamp {
    /** 0 for a file from before the numbers, -1 when the stamp does not read. */
    int number = -1;
    /** Empty for a file from before the identities. */
    std::string game;
};

/** Marks the file as one of save `number` of the game `game`. */
void stamp(tessera::TSDictionary* file, int number, const std::string& game);
/** The stamp a board-side file carries. */
Stamp stampOf(tessera::TSDictionary* file);

/**
 * Writes a save of `bank` with the board and the flying scores given (the
 * files as the play scene makes them, stamped here), which the game holds
 * from now on whatever becomes of the save; for those null, with the ones
 * the game holds, when they are of `bank`'s game and it has a game in
 * progress. Becomes the save the game stands on; false (journaled, nothing
 * changed on disk) when it could not be made. Also the outcome of the last
 * save (SaveFiles::lastSaveSucceeded).
 */
bool save(VariableBank& bank, tessera::TSDictionary* board = nullptr, tessera::TSDictionary* scores = nullptr);

/**
 * Reads `bank` from the saves: at the first call of a program (or after
 * forget) the save chosen as above, which the game then stands on and whose
 * board and flying scores it then holds (when that save is whole); later
 * again from the save the game stands on, which this program wrote or
 * chose (the state, else nothing changes). Without any save nothing
 * changes but the level records, which become empty.
 */
void load(VariableBank& bank);
/**
 * Forgets the save the game stands on, what it holds and the numbers
 * taken: the next load chooses again, as a new launch does (for tests).
 */
void forget();

/** What a caller makes of a board-side file of the wanted save. */
enum class Verdict { kTake, kDamaged };

/** A board-side file of a save and how what it holds is read. */
struct Part {
    const char* name;
    /**
     * Reads a file of the wanted save (its stamp already checked) into the
     * caller's hands, for the state it goes with: kTake, or kDamaged when
     * it holds what cannot be restored. The last call that took a file is
     * the one whose content the caller installs.
     */
    std::function<Verdict(tessera::TSDictionary* file, const VariableBank& state)> parse;
    /** No file in the save: nothing of it was saved (a save from before the file). */
    bool mayBeAbsent = false;
};

/**
 * Reads the board-side parts the game holds for a continued game through
 * their parse, for the shared store; false when it holds none of that
 * store's game or they do not read (a damaged one journaled as recovered
 * from the defaults).
 */
bool restore(const std::vector<Part>& parts);

/**
 * Reads one part the game holds, as restore does; false when it is not
 * there or not sound. With `damaged` given, a damaged file is told of there
 * instead of journaled.
 */
bool readPart(const Part& part, bool* damaged = nullptr);

/**
 * How the play scene reads the board-side parts of a save (each call a new
 * set of parts, read into hands of their own), so that every judgement of
 * a save (the launch's choice, the backup kept, the save tool) reads them
 * as Continue does; without one, only their digests and stamps are read.
 */
void setJudgedParts(std::function<std::vector<Part>()> parts);

/** One save folder as the game judges it. */
struct Judgement {
    /** Each place of the state, then each file the state names: "sound", "damaged" or "missing". */
    std::vector<std::pair<std::string, std::string>> files;
    /** The digest the state names for each of its files, by name. */
    std::map<std::string, std::string> digests;
    /** The first place of the state that is sound and names the save's number ("file", "copy", "manifest"); "none". */
    std::string state;
    /** Whether the game would go on from it whole. */
    bool whole = false;
};
/**
 * Whether any file of a save (a place of its state, its records, its board
 * or flying scores) stands in `folder` (ending with '/'): else a folder of
 * the saves named by a number is no save at all.
 */
bool holdsSaveFile(const std::string& folder);
/** Judges the save folder at `folder` (ending with '/') as save `number`, as the game does. */
Judgement judge(const std::string& folder, int number);

} // namespace SavedGame

#endif
