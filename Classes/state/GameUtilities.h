#ifndef TESSERA_GAME_GAMEUTILITIES_H
#define TESSERA_GAME_GAMEUTILITIES_H

#include <ctime>
#include <string>
#include <vector>

#include "core/TSGeometry.h"

namespace tessera {
class TSRenderTexture;
class TSRepeatForever;
class TSSprite;
class TSTexture2D;
} // namespace tessera

/**
 * Small stateless helpers shared by the game's classes: random ranges,
 * sorting, bearings, whole-file reads and writes, local dates, and splitting
 * and trimming of text.
 */

/** An integer in [min, max) from the C library's rand() (seeded at start-up); min when max <= min. */
int randomInt(int min, int max);
/** Maps one rand() draw (0 to RAND_MAX) into [min, max) as randomInt does. */
int randomIntFromDraw(int draw, int min, int max);
/** A number in [0, 1) from one rand() draw: the draw divided by RAND_MAX + 1. */
float randomFraction();

/** Order argument of bubbleSort. */
enum SortOrder {
    kSortAscending = 0,
    kSortDescending = 1,
};
/** Sorts in place, descending for order 1 and ascending for any other; equal values keep their order. */
void bubbleSort(std::vector<int>& values, int order);

/**
 * Compass bearing of the vector from `from` to `to`, in degrees clockwise
 * from straight up, computed from the whole-point parts of the differences:
 * (10, 10) is 45, (10, -10) 135, (-10, -10) 225, (-10, 10) 315. 0 when either
 * difference is 0, or when both are under one point.
 */
float getAngleBetweenPoints(tessera::TSPoint from, tessera::TSPoint to);

/**
 * A new autoreleased render texture of width x height points holding the
 * sprite drawn upside down at (x, y), so that the texture's rows run from
 * the top of the picture down, as in a loaded image. Null when the render
 * texture cannot be made.
 */
tessera::TSRenderTexture* renderSpriteToTexture(int width, int height, tessera::TSSprite* sprite, float x,
                                                float y);
/**
 * A texture holding the named sprite frame at its untrimmed size, oriented
 * as a loaded image. It lives until the end of the frame unless retained;
 * null when the frame is not in the sprite-frame cache.
 */
tessera::TSTexture2D* createTextureFromFrame(const char* name);

/**
 * A swing repeated for ever: a Bezier curve of 0.8 s that goes dx sideways
 * and dy down (up and the other way when `reverse`), a drift of moveX for
 * 1 s, the mirrored curve back up and the drift back. Autoreleased.
 */
tessera::TSRepeatForever* createSwingAction(float dx, float dy, float moveX, bool reverse);

/** The file's bytes up to the first NUL; empty when it cannot be read. */
std::string readFileToString(const char* path);
/**
 * Creates or truncates the file and writes `length` bytes. True only when
 * every byte was written and the file was closed cleanly; a length of 0
 * writes an empty file.
 */
bool writeFile(const char* path, const char* data, int length);
/**
 * Removes the file when it exists, then writes `length` bytes to a new one.
 * True only when more than 0 bytes were written, all of them, and the file
 * was closed cleanly; false for null data.
 */
bool writeDataToFile(const char* data, int length, const std::string& path);

/** Today's local date as "year-mm-dd", for example "2014-03-07". */
std::string getTodayString();
/** The local date `days` days from today (negative: back), formatted as getTodayString. */
std::string getDateStringAfterDays(int days);
/** The local date `days` days from the day of `from`; empty when it cannot be represented. */
std::string getDateStringAfterDays(int days, std::time_t from);

/** Whether the cross-promotion icon may show itself: always true. */
bool canShowRecommend();

/**
 * Splits text at every delimiter into out (emptied first), at most maxSplits
 * times (negative: no limit): "a_b_c" gives a, b, c; "a__b" gives a, "", b;
 * the empty text gives one empty piece. An empty delimiter splits at white
 * space as splitStringBySpace.
 */
void splitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiter,
                 int maxSplits);
/**
 * Appends the words of text (runs of non-space bytes) to out. After
 * maxSplits words (negative: no limit) the rest of the text from the next
 * word on, trailing space included, is the last piece. Empty or all-space
 * text appends nothing.
 */
void splitStringBySpace(const std::string& text, std::vector<std::string>& out, int maxSplits);

/** Mode argument of trimString. */
enum TrimMode {
    kTrimLeading = 0,
    kTrimTrailing = 1,
    kTrimBoth = 2,
};
/**
 * Strips the bytes of `chars` (white space when empty) from the start (mode
 * 0), the end (mode 1) or both ends (any other mode).
 */
std::string trimString(const std::string& text, int mode, const std::string& chars);
/** trimString with kTrimBoth. */
std::string trimStringBoth(const std::string& text, const std::string& chars);

// Strict readers of the texts the save files hold. Each takes the whole
// text or nothing: a text that is not in its form leaves value unchanged and
// gives false.
/** A decimal integer in the int range ("%d": an optional "-", then digits). */
bool readIntText(const std::string& text, int& value);
/** A finite decimal number in the forms "%d" and "%f" make (no exponent, no "inf" or "nan"). */
bool readFloatText(const std::string& text, float& value);
/** "true" or "false". */
bool readBoolText(const std::string& text, bool& value);

#endif
