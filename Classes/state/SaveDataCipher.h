#ifndef TESSERA_GAME_SAVEDATACIPHER_H
#define TESSERA_GAME_SAVEDATACIPHER_H

#include <cstddef>
#include <string>

namespace tessera {
class TSDictionary;
}

/**
 * The cipher of the save files. Every key and every value the game writes to
 * them is enciphered this way:
 *
 *  1. the text's L bytes are followed by 16 - L % 16 zero bytes (1 to 16:
 *     a whole block of zeros when L is a multiple of 16);
 *  2. AES-128-CBC over the padded blocks, the fixed key kSaveDataKey serving
 *     as key and as initialisation vector, so equal texts encipher equally;
 *  3. base64 (standard alphabet, "=" filling) with a line feed after every
 *     72 characters and one at the very end; a last group with "=" filling
 *     gets none of its own, so only a ciphertext of a multiple of 54 bytes
 *     (whole groups ending a line) ends with two line feeds.
 *
 * Deciphering takes the whole text however long it is: base64 (bytes outside
 * the alphabet skipped, the first "=" ending it), the whole 16-byte blocks
 * deciphered, the result cut at its first zero byte.
 *
 * The functions keep no state but a cipher context per thread, which they
 * reuse from text to text, so any thread may call them.
 */

/** The save-data key: its 16 bytes are the AES key and the initialisation vector. */
extern const char kSaveDataKey[];
/** AES block size; also the length of the key and of the initialisation vector. */
constexpr size_t kSaveDataBlockSize = 16;

/**
 * A new autoreleased dictionary holding, for every string value of dict in
 * its order, the enciphered value under the enciphered key (integer keys are
 * enciphered as their decimal text). Values that are not strings are left
 * out: the save files hold strings only. A null dict gives an empty one.
 */
tessera::TSDictionary* encodeDictionary(tessera::TSDictionary* dict);
/** The reverse of encodeDictionary: every string entry deciphered, other values left out. */
tessera::TSDictionary* decodeDictionary(tessera::TSDictionary* dict);

/** Enciphers text under the first 16 bytes of key (a shorter key is filled with zero bytes). */
std::string encodeString(const std::string& text, const std::string& key);
/** Deciphers the whole of text under the first 16 bytes of key (filled as above). */
std::string decodeString(const std::string& text, const std::string& key);

/** Size of the ciphertext of `length` bytes: the next multiple of 16 above length. */
constexpr size_t paddedCipherLength(size_t length)
{
    return (length / kSaveDataBlockSize + 1) * kSaveDataBlockSize;
}

/**
 * AES-128-CBC of the `length` bytes followed by their zero filling into out,
 * which holds paddedCipherLength(length) bytes. keyLength must be 16; key and
 * iv are not changed. Returns the bytes written, 0 on failure.
 */
size_t aesEncryptCbc(const unsigned char* data, size_t length, unsigned char* out, const unsigned char* key,
                     int keyLength, const unsigned char* iv);
/**
 * Deciphers the whole 16-byte blocks of data (length / 16 of them) into out
 * (which may be data). keyLength must be 16. Returns the bytes written, 0 on
 * failure or when there is no whole block.
 */
size_t aesDecryptCbc(const unsigned char* data, size_t length, unsigned char* out, const unsigned char* key,
                     int keyLength, const unsigned char* iv);

/** Base64 of the bytes, with line feeds as described above. */
std::string base64EncodeBytes(const unsigned char* data, size_t length);
/**
 * Decodes the whole of text, zero-fills out (outSize bytes) and copies the
 * first min(decoded count, outSize - 1) bytes into it; returns that count.
 * A buffer of base64DecodedCapacity(text.size()) bytes takes every byte.
 */
size_t base64DecodeToBuffer(const std::string& text, unsigned char* out, size_t outSize);
/** The buffer size with which base64DecodeToBuffer keeps every decoded byte of a text. */
constexpr size_t base64DecodedCapacity(size_t textLength)
{
    return textLength / 4 * 3 + 3 + 1;
}

#endif
