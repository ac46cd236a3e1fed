#ifndef TESSERA_STARS_COMMON_PLATFORMTEXTS_H
#define TESSERA_STARS_COMMON_PLATFORMTEXTS_H

#include <string>

/**
 * The texts of the platform's own dialogs, which the game's strings files
 * do not hold: the feedback mail's alerts ("FeedbackMailSent",
 * "FeedbackMailDidFinishWithError"), the failed save's ("SaveFailed") and
 * the box of a writable folder another program plays on
 * ("FolderInUse"), in the device's preferred language (Device): Chinese,
 * Japanese, else English. "" for a key it does not know.
 */
std::string platformText(const char* key);

#endif
