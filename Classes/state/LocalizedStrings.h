#ifndef TESSERA_GAME_LOCALIZEDSTRINGS_H
#define TESSERA_GAME_LOCALIZEDSTRINGS_H

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/TSApplicationProtocol.h"

// Every text the game shows, and the base name of the bitmap font that shows
// it, comes from a strings file chosen by the device language
// (localizedStringsLanguage at the first lookup): "Localized_jp" for
// Japanese, "Localized_zh" for Chinese, "Localized_en" for any other. The
// file is found through the file utilities' search paths and read once.
//
// A strings file is UTF-8 text, one entry a line:
//
//     "Stage" = "Level %d";
//
// The key is what stands before the first "=", the value what follows it,
// each without surrounding spaces and tabs; the key loses its quotes, the
// value its leading quotes, trailing semicolons and trailing quotes, in that
// order. A backslash followed by n in a value is a line break. Lines holding
// a comment mark ("//", "/*" or "*/") and lines without "=" are skipped; a
// line may end in CR LF. The first entry of a key counts. Main thread only.

/** The device language, which picks the strings file; English until set. */
tessera::LanguageType localizedStringsLanguage();
/** Sets the device language; texts already read stay until purgeLocalizedStrings. */
void setLocalizedStringsLanguage(tessera::LanguageType language);

/**
 * The text for key. When the file has no such key, or its value is empty,
 * the key pointer itself is returned. The comment is not used. The texts
 * stay valid for the life of the process.
 */
const char* getLocalizedString(const char* key, const char* comment);

/**
 * The text for key with each "%d" replaced by the next of `values` and each
 * "%%" by "%". Any other "%" sequence, and a "%d" beyond the values given,
 * stay as they are, so a translation can never read a value that was not
 * passed.
 */
std::string formatLocalizedString(const char* key, std::initializer_list<int> values);
/** The substitution of formatLocalizedString on a given text. */
std::string substituteNumbers(const std::string& text, std::initializer_list<int> values);

/** Adds the entries of a strings file's bytes to `entries`; an existing key keeps its value. */
void parseLocalizedStrings(const char* text, size_t length, std::map<std::string, std::string>& entries);

/**
 * Forgets the texts read (earlier results become invalid), so that the next
 * lookup reads the file of the current language again.
 */
void purgeLocalizedStrings();

#endif
