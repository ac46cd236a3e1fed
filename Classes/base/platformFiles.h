#ifndef TESSERA_STARS_COMMON_PLATFORMFILES_H
#define TESSERA_STARS_COMMON_PLATFORMFILES_H

#include <string>

/**
 * The file in the writable folder that earlier releases locked (made when
 * missing) to say that a program plays on the folder. The shell locks the
 * folder itself, and this file too, for as long as it plays: one that
 * stands there as a regular file (opened read-only in the locked folder,
 * following no link, never waited on), or one it makes there when nothing
 * stands there. A file with other names is shared with a copy of the
 * folder made with hard links: once its lock is taken, a new file of the
 * folder's own takes its name, locked from its first moment there, and the
 * copy keeps the shared one. An earlier release's lock on it refuses this
 * launch, as a folder in use does (a program of this release that holds
 * it, marked so, plays on a copy sharing it and refuses nothing), and this
 * program's refuses an earlier release's launch.
 */
inline constexpr char kWritableFolderLockName[] = "tessera-stars.lock";

/** The platform stand-ins' folder in the writable folder (see platformFolder). */
inline constexpr char kPlatformFolderName[] = "platform/";

/** The mail's folders in the platform folder: the mails sent and those saved as drafts. */
inline constexpr char kOutboxFolderName[] = "outbox";
inline constexpr char kDraftsFolderName[] = "drafts";

/** Makes the folder and its parents; false with the reason in `error`. */
bool makeFolders(const std::string& folder, std::string* error);

/**
 * Where the platform stand-ins keep their files (the journal, the analytics
 * hits, the mail outbox): "platform/" in the writable folder, ending with
 * '/', made when missing. It is one of the program's own folders: a
 * symbolic link in its place is not followed (files/tsOwnFiles.h). "" with
 * the reason in `error` when it cannot be made or is refused.
 */
std::string platformFolder(std::string* error);

/**
 * The whole regular file at path, which the player names (the CA file), into
 * `bytes`: reached through links as any program reads a file named to it,
 * and never waited on (a FIFO or a device is refused at once). False with
 * the reason in `error`, `missing` told when there is none. The program's
 * own files go through files/tsOwnFiles.h.
 */
bool readPlainFile(const std::string& path, std::string& bytes, bool* missing, std::string* error);

#endif
