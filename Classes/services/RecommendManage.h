#ifndef TESSERA_STARS_COMMON_RECOMMENDMANAGE_H
#define TESSERA_STARS_COMMON_RECOMMENDMANAGE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/TSObject.h"

struct cJSON;

namespace tessera {
class TSArray;
class TSDictionary;
namespace extension {
class TSHttpClient;
class TSHttpResponse;
} // namespace extension
} // namespace tessera

/** Which image of a promoted app. */
enum RecommandImageType {
    kRecommandIcon = 0,
    kRecommandPoster = 1,
};

/** Hears from the cross-promotion manager, on the main thread. */
class RecommendManageDelegate {
public:
    virtual ~RecommendManageDelegate() = default;
    /** The image of that type of the app `entry` is in the writable folder. */
    virtual void nextRecommendSuccess(RecommandImageType type, tessera::TSDictionary* entry)
    {
        (void)type;
        (void)entry;
    }
    /** A new list of promoted apps was stored. */
    virtual void jsonDownloadSuccess() {}
};

/**
 * The maker's other apps, promoted by the icon in the main menu. The list
 * comes from the maker's server ("<list address>?m=<Unix time>"), a JSON
 * document
 *
 *     {"apps": [{"aid": "...", "n": "...", "fr": "0", "i": "<icon URL>", "p": "<poster URL or empty>"}, ...]}
 *
 * and is kept in the writable folder as kCacheFileName (the body and a
 * zero byte). Only a body that reads as such a document replaces the cache,
 * through an atomic replace, so a bad answer never costs the good list.
 * Lists are read and written on a thread of their own, never on the main
 * thread, and only their first kMaxListApps elements are taken.
 *
 * Each element becomes an entry (a dictionary of texts: "aid",
 * "force_recommend", "iconUrl", "posterUrl", "iconFileName",
 * "posterFileName") unless it lacks one of the five texts, its "aid" is not
 * 1 to 20 digits, its icon URL names no file we may store, or the app is
 * installed (or is this one). An app with "fr" "1" is the only one promoted.
 *
 * An app is chosen by a generator of the manager's own, seeded with the
 * current second (two choices in one second pick the same app; the game's
 * random numbers are not touched). Its icon and poster are fetched once and
 * stored in the writable folder under the last segment of their URL's path
 * (the body and a zero byte), and only when the body is a PNG or JPEG
 * image; the delegate hears when an image of the chosen app is on disk.
 *
 * The list and the images are the program's own files (files/tsOwnFiles.h):
 * a kept list its rule refuses is neither read nor asked for again, an
 * image it refuses is neither shown nor fetched. Each is read within its
 * ceiling (kListCeiling, kImageCeiling): a larger one is damaged, set aside
 * and taken as missing (a list asked for, an image fetched again).
 *
 * What happens is written to the journal (service "game": "recommend_list"
 * with the list's length and the elements read, "recommend_choice",
 * "recommend_image"). Main thread only.
 */
class RecommendManage : public tessera::TSObject {
public:
    static constexpr const char* kCacheFileName = "recommend_ss.json";
    /** The longest file name an image is stored under. */
    static constexpr size_t kMaxImageNameLength = 100;
    /** The most digits an app's store identifier has. */
    static constexpr size_t kMaxAppIdLength = 20;
    /** The elements of a list that are read, from its start; the rest are left out. */
    static constexpr size_t kMaxListApps = 300;
    /**
     * The most bytes the kept list holds: the largest answer the HTTP
     * client takes (its default response limit, 8 MiB) and the zero byte
     * stored after it.
     */
    static constexpr size_t kListCeiling = 8 * 1024 * 1024 + 1;
    /** The most bytes a kept icon or poster holds, stored from an answer as the list is. */
    static constexpr size_t kImageCeiling = kListCeiling;

    /** An entry's store identifier, and the full path of its icon file. */
    static constexpr const char* kAidKey = "aid";
    static constexpr const char* kIconFileNameKey = "iconFileName";

    /** Whether the app of that URL name is on the device (or is this app). */
    using InstalledTest = std::function<bool(const std::string& urlName)>;

    /** The manager, made on the first call and kept until the process ends. */
    static RecommendManage* sharedRecommendManage();

    RecommendManage();
    ~RecommendManage() override;
    RecommendManage(const RecommendManage&) = delete;
    RecommendManage& operator=(const RecommendManage&) = delete;

    /** Not retained; null for none. */
    virtual RecommendManageDelegate* getDelegate() { return m_delegate; }
    virtual void setDelegate(RecommendManageDelegate* delegate) { m_delegate = delegate; }
    /** {"apps": array of entries} from the last list read; null before one, or when it had no "apps". */
    virtual tessera::TSDictionary* getInfoDict() { return m_infoDict; }
    virtual void setInfoDict(tessera::TSDictionary* infoDict);
    /** Asks the server for the list; the delegate hears of it once it is stored. */
    virtual void requestJson();

    /**
     * Reads the cached list (asking for one when there is none), chooses an
     * app and has its images ready: reported when on disk, fetched when
     * not. `current` is the entry shown now; the first argument is not
     * used. The list is read off the main thread: the choice follows on a
     * later frame.
     */
    void nextRecommend(int unused, tessera::TSDictionary* current);
    /** Waits until the lists handed to the list thread are read (tests; the answers then wait on the main-thread queue). */
    static void waitForLists();
    /**
     * Decodes the image file at `path` on the list thread, never on the main
     * thread, and when it is no picture that decodes deletes it on the main
     * thread (unless a new file has taken its place meanwhile), so that it is
     * fetched again. `done` then runs on the main thread, told whether the
     * file was deleted.
     */
    static void deleteIfNoImage(const std::string& path, std::function<void(bool deleted)> done);

    // Response callbacks of the HTTP client.
    void onJsonResponse(tessera::extension::TSHttpClient* client, tessera::extension::TSHttpResponse* response);
    void onImageResponse(tessera::extension::TSHttpClient* client, tessera::extension::TSHttpResponse* response);

    /** Rebuilds the info dictionary from a parsed list (null: nothing happens). */
    void parseJson(const cJSON* root);
    /** Fetches an image of the chosen app, unless that URL is being fetched already. */
    void downloadImage(const std::string& url, RecommandImageType type);

    /**
     * The entries (autoreleased array of dictionaries) of a list document's
     * text, the image files in `folder`; null when the text as a whole is
     * not a JSON object with an "apps" array.
     */
    static tessera::TSArray* appsFromList(const std::string& text, const std::string& folder,
                                          const InstalledTest& installed);
    /** The same for a parsed document. */
    static tessera::TSArray* appsFromList(const cJSON* root, const std::string& folder,
                                          const InstalledTest& installed);
    /**
     * The name an image of this URL is stored under: the last segment of
     * the path of an http or https URL, made of 1 to 100 letters, digits,
     * '.', '_' and '-', not starting with '.', and none of the names of the
     * program's own files. "" when the URL gives no such name.
     */
    static std::string imageFileName(const std::string& url);
    /** Whether the bytes start as a PNG or a JPEG image does. */
    static bool isImageData(const char* data, size_t size);
    /** The app a choice at `seconds` (since the epoch) picks among `count` (at least 1). */
    static size_t chooseIndex(size_t count, int64_t seconds);
    /** Whether the image file at `path` is kept and may be read by the rule of the program's own files. */
    static bool isImageKept(const std::string& path);
    /** The text under `key` of an entry; "" when there is none. */
    static std::string entryText(tessera::TSDictionary* entry, const char* key);
    /** The names of the program's own files in the writable folder, which no image may take. */
    static const std::vector<std::string>& ownFileNames();

private:
    tessera::TSDictionary* findEntry(const char* urlKey, const std::string& url);
    /** Makes `apps` (the entries of the kept list) the info dictionary's and chooses one. */
    void choose(tessera::TSArray* apps, tessera::TSDictionary* current);

    RecommendManageDelegate* m_delegate = nullptr;
    tessera::TSDictionary* m_infoDict = nullptr;
    /** Image URLs asked for and not answered yet. */
    std::set<std::string> m_downloading;
    /** What the list thread's answers reach; null once the manager is gone. */
    std::shared_ptr<RecommendManage*> m_self;
};

#endif
