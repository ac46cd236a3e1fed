#ifndef TESSERA_GAME_SAVEDIGEST_H
#define TESSERA_GAME_SAVEDIGEST_H

#include <string>

namespace tessera {
class TSDictionary;
}

/**
 * The digest of a save file's content: the SHA-256, in lowercase
 * hexadecimal, of its entries in the order of their keys (the key texts as
 * the file holds them, integer keys in decimal), every text fed after its
 * length, nested dictionaries and arrays alike. The top-level entry under
 * `ownKey` (the file's own digest, kept under its enciphered key) is left
 * out; an empty `ownKey` leaves out nothing. Empty when it cannot be made.
 *
 * The game and the save tool both read a file's soundness from this one
 * function, so that they never disagree.
 */
std::string saveFileDigest(tessera::TSDictionary* file, const std::string& ownKey);

#endif
