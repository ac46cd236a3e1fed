#ifndef TESSERA_STARS_COMMON_PLATFORMFILES_H
#define TESSERA_STARS_COMMON_PLATFORMFILES_H

#include <string>

/** Makes the folder and its parents; false with the reason in `error`. */
bool makeFolders(const std::string& folder, std::string* error);

/**
 * Where the platform stand-ins keep their files (the journal, the analytics
 * hits, the mail outbox): "platform/" in the writable folder, ending with
 * '/', made when missing. "" with the reason in `error` when it cannot be
 * made.
 */
std::string platformFolder(std::string* error);

#endif
