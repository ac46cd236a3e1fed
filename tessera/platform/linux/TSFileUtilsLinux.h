#ifndef TESSERA_PLATFORM_LINUX_TSFILEUTILSLINUX_H
#define TESSERA_PLATFORM_LINUX_TSFILEUTILSLINUX_H

#include <cstddef>
#include <string>

#include "files/TSFileUtils.h"

namespace tessera {

/**
 * File utilities on Linux.
 *
 * - Resource root (what relative search paths are looked up in): the folder
 *   given to setResourceRoot (the application's command line), else
 *   $TESSERA_RESOURCE_ROOT, else a "Resources" or "resources" folder next to
 *   the executable, else the current directory.
 * - Writable path: setWritablePath, else $TESSERA_WRITABLE_PATH, else
 *   $XDG_DATA_HOME/<app>/ (default ~/.local/share/<app>/); once a program
 *   holds the folder (holdWritableFolder), the path that leads through its
 *   descriptor.
 * - Caches path: setCachesPath, else $TESSERA_CACHES_PATH, else
 *   $XDG_CACHE_HOME/<app>/ (default ~/.cache/<app>/).
 *   Both are created on demand. <app> is setApplicationName's name, else the
 *   executable's name.
 * - Property lists are XML property lists (version 1.0).
 *
 * The setters may be called before the shared instance exists; an empty
 * string returns to the default.
 */
class TSFileUtilsLinux : public TSFileUtils {
public:
    static void setResourceRoot(const std::string& path);
    static void setWritablePath(const std::string& path);
    static void setCachesPath(const std::string& path);
    static void setApplicationName(const std::string& name);
    /**
     * Holds the writable folder by `folder`, a descriptor of it (the one its
     * lock is on) that the caller keeps open for as long as the folder is
     * used: from then on getWritablePath gives "/proc/self/fd/<folder>/",
     * which the system resolves through the descriptor, so every path made
     * from it reaches the folder held, wherever it has been moved and
     * whatever its name comes to lead to. Where /proc does not lead there
     * (not mounted), the folder stays reached by its name: false with the
     * reason in `error`. -1 lets go (so does setWritablePath).
     */
    static bool holdWritableFolder(int folder, std::string* error);
    /**
     * A path, or a text holding paths, as the program shows it (journals,
     * messages, errors, the log): the held writable folder named by its
     * name, not by the path through its descriptor; any other as it is.
     */
    static std::string shownPath(const std::string& text);

    /** The resource root, ending with "/" (empty: the current directory). */
    static std::string getResourceRoot();
    /** The caches folder, ending with "/"; created when missing. */
    static std::string getCachesPath();

    /**
     * Replaces the file at path with the bytes: a temporary file in the same
     * folder is written, flushed to disk and renamed over the target, so the
     * path holds either the old or the new content at any instant. The
     * temporary file is named by temporaryPathFor.
     */
    static bool writeDataAtomically(const std::string& path, const char* data, size_t size);
    /**
     * The property-list document writeToFile writes for `dict` into `text`;
     * false (with what could not be written in `failure`) when an entry
     * cannot be written so that it reads back equal.
     */
    static bool plistText(TSDictionary* dict, std::string& text, std::string* failure = nullptr);
    /**
     * The dictionary a property-list document's text holds, read as
     * createTSDictionaryWithContentsOfFile reads a file (autoreleased);
     * null when the text is malformed or holds another value, with a log
     * line naming the document `name`.
     */
    static TSDictionary* dictionaryWithPlistText(const std::string& text, const std::string& name);
    /**
     * The path of a temporary file that is to take the place of the file at
     * path: in the same folder, "." and the file's name, then the mark
     * ".tessera-partial-" and `unique` (letters and digits; "XXXXXX" for
     * mkstemp, which makes them six letters or digits). Only a write cut
     * short leaves one behind.
     */
    static std::string temporaryPathFor(const std::string& path, const std::string& unique);
    /**
     * temporaryPathFor with ten letters and digits that no other call of
     * this process gives, and unlikely any other process (any thread): for
     * a file or folder made with O_EXCL or mkdir, tried again on EEXIST.
     */
    static std::string temporaryPathFor(const std::string& path);
    /**
     * Whether a file's name (without its folder) is one that a writer gives
     * its temporary file: "." and a name, the mark, then temporaryPathFor's
     * ten letters or digits, writeDataAtomically's six (mkstemp's), or the
     * "link" of an earlier release's second name of a backup. Any other
     * count, or any other character, is not.
     */
    static bool isTemporaryName(const std::string& name);
    /**
     * Whether a folder's name is one that a save cut short leaves: "." and
     * the save's number (1 to 9 digits, no leading zero), the mark, and ten
     * letters or digits (temporaryPathFor), or six (earlier releases).
     */
    static bool isTemporaryFolderName(const std::string& name);

    std::string getWritablePath() override;
    bool isFileExist(const std::string& filePath) override;
    bool isAbsolutePath(const std::string& path) override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& fileName) override;
    TSDictionary* createTSDictionaryWithContentsOfFile(const std::string& fileName) override;
    bool writeToFile(TSDictionary* dict, const std::string& fullPath) override;
    TSArray* createTSArrayWithContentsOfFile(const std::string& fileName) override;

private:
    friend class TSFileUtils;
    TSFileUtilsLinux();
};

} // namespace tessera

#endif
