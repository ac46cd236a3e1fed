#ifndef TESSERA_STARS_COMMON_PLATFORMFILES_H
#define TESSERA_STARS_COMMON_PLATFORMFILES_H

#include <string>

/**
 * The file in the writable folder whose lock says that a program plays on
 * the folder (the shell takes it at launch; one program per folder).
 */
inline constexpr char kWritableFolderLockName[] = "tessera-stars.lock";

/** Makes the folder and its parents; false with the reason in `error`. */
bool makeFolders(const std::string& folder, std::string* error);

/**
 * Where the platform stand-ins keep their files (the journal, the analytics
 * hits, the mail outbox): "platform/" in the writable folder, ending with
 * '/', made when missing. "" with the reason in `error` when it cannot be
 * made.
 */
std::string platformFolder(std::string* error);

/*
 * The program's own files (the stand-ins' tables, the save files) are
 * opened so that nothing put in their place can hold the main thread or
 * take their bytes elsewhere: only a regular file (or a link to one) is
 * read or appended to, and the open itself never waits (a FIFO or a device
 * is refused at once); a file is replaced through a temporary file made
 * anew beside it, never through whatever stands at the temporary's name.
 */

/** How openPlainFile opens. */
enum class PlainFileUse { kRead, kAppend };

/**
 * The descriptor of the regular file at path, -1 with the reason in
 * `error` (errno ENOENT for a missing file to read). kAppend makes a
 * missing file (mode 0644), writes at its end and may read. The caller
 * closes it.
 */
int openPlainFile(const std::string& path, PlainFileUse use, std::string* error);

/** The whole regular file at path into `bytes`; false with the reason, `missing` told when there is none. */
bool readPlainFile(const std::string& path, std::string& bytes, bool* missing, std::string* error);

/**
 * Appends `line` (ending with '\n') to the regular file at path, with
 * `header` first in a new or empty file. It starts a line of its own, also
 * after a last line that a cut-off write left without its end.
 */
bool appendLineToPlainFile(const std::string& path, const std::string& header, const std::string& line,
                           std::string* error);

/**
 * Puts a file of these bytes in place of the one at path in one step: they
 * are written to `temporary` (beside it), which is removed first and made
 * anew, and that is renamed over path. A failure leaves the file at path as
 * it was and no temporary behind.
 */
bool replacePlainFile(const std::string& path, const std::string& temporary, const std::string& bytes,
                      std::string* error);

#endif
