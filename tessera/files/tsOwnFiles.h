#ifndef TESSERA_FILES_TSOWNFILES_H
#define TESSERA_FILES_TSOWNFILES_H

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tessera {

/*
 * A program's own files: those it keeps in its writable folder beside its
 * saves (tables, settings, caches, a journal), in the caches folder, or at a
 * place it is told to keep one. They are opened by one rule, so that nothing
 * put in their place can take their bytes elsewhere, change a file that is
 * not theirs, or hold the program:
 *
 * - No symbolic link is followed: neither one in the file's place nor one in
 *   the place of a folder between the writable folder and the file (the
 *   writable folder itself, which the player chooses, may be reached through
 *   one). A file outside the writable folder has only its own place checked.
 * - Only a regular file is read or written, and only one with a single
 *   link is written to: a hard link shares its bytes with a file of another
 *   name, which may be the player's (or a backup's, made with hard links).
 *   Such a file is read as it is; before anything is appended to it, a copy
 *   of its bytes becomes the name's own file, and a file written whole is
 *   new anyway: the other names keep their bytes.
 * - An open never waits: a FIFO, a device or a socket is refused without
 *   being read or written.
 * - A file written whole (or started empty) is a new file made beside it and
 *   renamed over its name, never the old one truncated or written over.
 *   That temporary file is held under a lock (flock) by its writer until it
 *   takes the name, so that tsRemoveOwnLeftovers removes only those a cut
 *   short write left.
 * - A file is read only within a ceiling its reader names, what that kind
 *   of file can hold: a larger one is damaged. It is refused without being
 *   read, set aside as "<name>.damaged" (in place of an earlier file of
 *   that name), and the reader goes on as without it. One that cannot be
 *   set aside (a folder stands at that name) is left as it is: for the
 *   rest of the process nothing is written over it, appended to it or put
 *   in its place (EFBIG), so its reader goes on with what it holds in
 *   memory.
 *
 * What the rule refuses is told to the refusal listener (see below) with the
 * file's path and the reason; the call fails with `error` set to
 * "<path>: <reason>" and errno ELOOP (a symbolic link), EINVAL (not a
 * regular file), ENOTDIR (no folder where one belongs: the rule goes only
 * into folders) or EFBIG (past its ceiling). Other failures set `error` to
 * "<path>: <the system's reason>" and leave errno as the system set it
 * (ENOENT for a missing file to read). A path in the held writable folder
 * is named there as the program shows it (TSFileUtilsLinux::shownPath).
 * Any thread.
 */

/** How tsOpenOwnFile opens. */
enum class OwnFileUse {
    /** For reading; a missing file fails with ENOENT. */
    kRead,
    /** For reading and writing at its end; made (mode 0644) when missing. */
    kAppend,
    /** A new file (mode 0644) for writing; fails with EEXIST when anything stands at its name, which is left as it is. */
    kCreate,
};

/** The descriptor of the own file at `path` opened for `use`, -1 with `error`. The caller closes it. */
int tsOpenOwnFile(const std::string& path, OwnFileUse use, std::string* error);

/**
 * The own file at `path` opened for reading when it holds at most `ceiling`
 * bytes; a larger one is refused (EFBIG) and set aside. -1 with `error`;
 * `missing` told when there is none, also when there was one past the
 * ceiling, now set aside: the caller goes on as without it. One refused
 * and not set aside is not missing: it stays, and is not written over.
 */
int tsOpenOwnFileWithin(const std::string& path, size_t ceiling, bool* missing, std::string* error);

/**
 * The whole own file at `path` into `bytes`, when it holds at most `ceiling`
 * bytes (the most that kind of file can hold); the read costs no more than
 * that, whatever the file's size. False with `error`; `missing` told as by
 * tsOpenOwnFileWithin.
 */
bool tsReadOwnFile(const std::string& path, std::string& bytes, size_t ceiling, bool* missing, std::string* error);

/**
 * Appends `text` to the own file at `path` (made when missing), with
 * `header` first in a new or empty file. It starts on a line of its own,
 * also after a last line that a cut-off write left without its end.
 */
bool tsAppendLineToOwnFile(const std::string& path, const std::string& header, const std::string& text,
                           std::string* error);

/**
 * Puts a file of these bytes in place of the own file at `path` in one step:
 * a new file beside it (named by TSFileUtilsLinux::temporaryPathFor, made by
 * this call alone), written, flushed to disk and renamed over `path`, which
 * keeps its permissions. A failure leaves the file at `path` as it was and
 * no temporary file behind.
 */
bool tsReplaceOwnFile(const std::string& path, const char* data, size_t size, std::string* error);

/**
 * Starts the own file at `path` empty, as tsReplaceOwnFile replaces it, and
 * returns the new file's descriptor, open for writing at its end (-1 with
 * `error`). The caller closes it.
 */
int tsStartOwnFile(const std::string& path, std::string* error);

/**
 * Starts the own file `name` in the folder open as `folder` empty, as
 * tsStartOwnFile does, and returns the new file's descriptor under the
 * exclusive lock (flock) it was made under, before it took the name: a
 * lock file that no other program can take from its first moment at the
 * name. A file with other names that stood there keeps them and its bytes.
 * -1 with `error`. The caller closes it.
 */
int tsPutLockedOwnFile(int folder, const std::string& name, std::string* error);

/**
 * An own file held open to write at its end for as long as the program runs
 * (a journal): the descriptor tsStartOwnFile or tsOpenOwnFile(kAppend) gave.
 */
struct HeldOwnFile {
    /** The descriptor written to; -1 for none. It stays the same number whatever file it comes to hold. */
    int descriptor = -1;
    /** The file's size when it was last found to be its name's own file (tsKeepOwnFile). */
    off_t checked = 0;
};

/**
 * Checks, before anything is written to the held own file, that it is still
 * the file at `path` and has no other name. When it gained another name (a
 * backup made with hard links) or is no longer the file at its name (the
 * name deleted or replaced, or moved to a copy by another program that
 * appended to it), a file of the name's own takes its place behind the same
 * descriptor, and what is written next goes there; the other names keep
 * their bytes. That file holds every byte of the held one. Where the name
 * holds a file that continues the held one (it begins with what the held
 * file held when last checked: a copy another program made and appended
 * to), it is that file, with the held file's lines it lacks appended, so
 * that neither side's lines are lost; anything else at the name is
 * replaced by a copy of the held file. False with `error`, the file as it
 * was, when the name can have no file of its own (the rule refuses what
 * stands there, or none can be made): nothing may then be written to it.
 * While the file stays as it was this costs an fstat and an fstatat.
 */
bool tsKeepOwnFile(const std::string& path, HeldOwnFile& held, std::string* error);

/** What tsRemoveOwnLeftovers looks at in a folder besides its temporary files. */
enum class LeftoverSearch {
    /** Nothing else. */
    kFiles,
    /** Its temporary folders too (a save's, written file by file), each removed with all it holds. */
    kFilesAndFolders,
};

/**
 * Removes what writes cut short (a killed program) left in the own folder
 * `folder` (ending with '/'), which a writer of temporary files writes in:
 * the regular files named as the writers name their temporaries
 * (TSFileUtilsLinux::isTemporaryName: ten letters or digits, or mkstemp's
 * six) that no writer holds, and with kFilesAndFolders the folders named
 * as a save's temporary folder (TSFileUtilsLinux::isTemporaryFolderName).
 * No folder below `folder` is looked into, and no link is followed in the
 * place of a folder below the writable folder; nothing else is touched,
 * whatever its name. The names removed, in their order.
 */
std::vector<std::string> tsRemoveOwnLeftovers(const std::string& folder, LeftoverSearch search);

/** The names in the folder open as `folder` ("." and ".." left out), sorted. */
std::vector<std::string> tsNamesInFolder(int folder);

/** Removes the own folder at `path` with all it holds, following no link; false when something stays. */
bool tsRemoveOwnFolder(const std::string& path);

/** Makes the own folder at `path` and the folders above it below the writable folder, following no link. */
bool tsMakeOwnFolder(const std::string& path, std::string* error);

/** Hears of every own file the rule refuses: its path and the reason (any thread). */
using OwnFileRefusalListener = std::function<void(const std::string& path, const std::string& reason)>;
/** Sets the refusal listener (an empty one: none). */
void tsSetOwnFileRefusalListener(OwnFileRefusalListener listener);

} // namespace tessera

#endif
