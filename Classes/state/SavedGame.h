#ifndef TESSERA_GAME_SAVEDGAME_H
#define TESSERA_GAME_SAVEDGAME_H

#include <functional>
#include <string>
#include <vector>

#include "state/SaveFiles.h"

namespace tessera {
class TSDictionary;
}
class VariableBank;

/**
 * A save of the game in progress read as one: the state store with the
 * board-side files (the board, the flying scores) written under its save
 * number, and the choice of the save a continued game goes on from.
 *
 * The board-side files carry, under kStampKey, the number of the save that
 * wrote them and the identity of their game: a file is of a save when both
 * are the state's. Another number is another save (refused: one cut short
 * before its state, or an older one); a stamp that does not read, or
 * another game's under the same number, is damage.
 *
 * A continued game goes on from one save, never a mix of two: the state's
 * own save when every board-side file of it is found (the file, else its
 * backup); else the previous save whole, the state file's backup with the
 * board-side files of its number, when it is of the same game; else from
 * none (the level starts again). What the player keeps whatever save the
 * game goes back to is VariableBank::resetInfoFromBackup's.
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

/** Marks the file as one of save `number` of the shared store's game. */
void stamp(tessera::TSDictionary* file, int number);
/** The stamp a board-side file carries. */
Stamp stampOf(tessera::TSDictionary* file);

/** A board-side file of a save and how what it holds is read. */
struct Part {
    const char* name;
    /**
     * Reads a file of the wanted save (its stamp already checked) into the
     * caller's hands, for the state it goes with: kTake, or kDamaged when
     * it holds what cannot be restored. The last call that took a file is
     * the one whose content the caller installs.
     */
    std::function<SaveFiles::Verdict(tessera::TSDictionary* file, const VariableBank& state)> parse;
    /** No file at all (nor backup): nothing of it was saved, as in a save from before the file. */
    bool mayBeAbsent = false;
};

/** The save a continued game goes on from. */
enum class From { kNewer, kPrevious, kNone };

/**
 * Chooses the save a continued game goes on from (see above) and reads its
 * board-side parts through their parse. With kPrevious the shared store has
 * gone back to the previous save (VariableBank::resetInfoFromBackup) and its
 * save number is the highest any save file holds, so that the next save is
 * under a number never used; a previous save still in its level's intro
 * needs no board. A part taken from its backup while a file of another save
 * stands in its place has the backup put in its place again, so that the
 * next save keeps this save's file as its backup. A damaged part is moved
 * aside and journaled as recovered from its backup, or from its defaults
 * with kNone.
 */
From restore(const std::vector<Part>& parts);

/**
 * Reads one part of the shared store's own save (the file, else its
 * backup), as restore does; false when neither is of that save and sound.
 * With `damaged` given, a damaged file is told of there instead of
 * journaled.
 */
bool readPart(const Part& part, bool* damaged = nullptr);

} // namespace SavedGame

#endif
