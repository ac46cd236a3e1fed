#include "services/RecommendManage.h"

#include <cJSON.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/platformFiles.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "files/tsOwnFiles.h"
#include "network/TSHttpClient.h"
#include "platform/TSCommon.h"
#include "services/BundleInfo.h"
#include "services/PlatformBridge.h"
#include "services/UrlOpener.h"
#include "state/GameUtilities.h"
#include "state/SaveFiles.h"
#include "state/VariableBank.h"
#include "textures/TSImage.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

const char kListTag[] = "GET_JSON";
const char kIconTag[] = "icon";
const char kPosterTag[] = "poster";
const char kAppsKey[] = "apps";

// The entry's other keys.
const char kForceKey[] = "force_recommend";
const char kIconUrlKey[] = "iconUrl";
const char kPosterUrlKey[] = "posterUrl";
const char kPosterFileKey[] = "posterFileName";

RecommendManage* s_sharedRecommendManage = nullptr;

static_assert(RecommendManage::kListCeiling == TSHttpClient::kDefaultResponseLimit + 1,
              "a kept file holds an answer the client takes and a zero byte");

void journal(const char* event, std::initializer_list<Journal::Field> fields)
{
    Journal::sharedJournal()->write("game", event, fields);
}

std::string writablePath()
{
    return TSFileUtils::sharedFileUtils()->getWritablePath();
}

bool isAppId(const std::string& text)
{
    return !text.empty() && text.size() <= RecommendManage::kMaxAppIdLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/** The text member `key` of an object; false when it is missing or not a text. */
bool textMember(const cJSON* object, const char* key, std::string& out)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsString(item) || !item->valuestring)
        return false;
    out = item->valuestring;
    return true;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

/** The document a stored body reads as: the whole text one JSON value (null when not; the caller frees it). */
cJSON* parseWhole(const char* text)
{
    return cJSON_ParseWithOpts(text, nullptr, 1);
}

/** The "apps" array of a list document; null when the root is no object holding one. */
const cJSON* appsArray(const cJSON* root)
{
    const cJSON* apps = cJSON_IsObject(root) ? cJSON_GetObjectItemCaseSensitive(root, kAppsKey) : nullptr;
    return cJSON_IsArray(apps) ? apps : nullptr;
}

/** Stores the bytes and a zero byte in place of the file, atomically. */
bool storeWithTerminator(const std::string& path, const std::vector<char>& body)
{
    std::vector<char> bytes(body);
    bytes.push_back('\0');
    return tsReplaceOwnFile(path, bytes.data(), bytes.size(), nullptr);
}

/**
 * How a kept file stands for reading by the rule of the program's own files
 * (which journals a refusal): one past its ceiling is set aside, and so
 * missing, or, when it cannot be, refused (and never written over).
 */
enum class Kept { kThere, kMissing, kRefused };

Kept keptFile(const std::string& path, size_t ceiling, off_t* size = nullptr)
{
    bool missing = false;
    const int fd = tsOpenOwnFileWithin(path, ceiling, &missing, nullptr);
    if (fd < 0)
        return missing ? Kept::kMissing : Kept::kRefused;
    struct stat info;
    if (size)
        *size = fstat(fd, &info) == 0 ? info.st_size : 0;
    ::close(fd);
    return Kept::kThere;
}

bool installedOnDevice(const std::string& urlName)
{
    return PlatformBridge::canOpenApp(urlName.c_str());
}

/**
 * The thread that reads lists: a list may be megabytes of JSON, which the
 * main thread neither parses nor writes. Jobs run one at a time in the
 * order given; it lives as long as the process.
 */
class ListWorker {
public:
    static ListWorker& shared()
    {
        static ListWorker* s_worker = new ListWorker(); // lives for the whole process
        return *s_worker;
    }

    void post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        m_jobs.push_back(std::move(job));
        m_wake.notify_one();
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_started = false;
    bool m_busy = false;
};

/** The five texts of a list element. */
struct ListApp {
    std::string aid, name, forced, icon, poster;
};

/**
 * The elements of a parsed list that carry the five texts, of its first
 * kMaxListApps elements; false when the root is no list. `elements` is
 * the whole list's length.
 */
bool listApps(const cJSON* root, std::vector<ListApp>& apps, size_t& elements)
{
    apps.clear();
    elements = 0;
    const cJSON* list = appsArray(root);
    if (!list)
        return false;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list)
    {
        if (elements++ >= RecommendManage::kMaxListApps)
            continue;
        ListApp app;
        if (textMember(element, "aid", app.aid) && textMember(element, "n", app.name) &&
            textMember(element, "fr", app.forced) && textMember(element, "i", app.icon) &&
            textMember(element, "p", app.poster))
            apps.push_back(std::move(app));
    }
    return true;
}

/** listApps of a document's text; false when the text as a whole is no list. Any thread. */
bool listApps(const char* text, std::vector<ListApp>& apps, size_t& elements)
{
    cJSON* root = parseWhole(text);
    const bool list = listApps(root, apps, elements);
    cJSON_Delete(root);
    return list;
}

/**
 * The entries (an autoreleased array of dictionaries) of a list's
 * elements, the image files in `folder`: those that can serve and are not
 * installed; a forced one alone. Main thread.
 */
TSArray* entriesOf(const std::vector<ListApp>& list, const std::string& folder,
                   const RecommendManage::InstalledTest& installed)
{
    TSArray* apps = TSArray::create();
    for (const ListApp& app : list) {
        // The identifier goes into the store's URL; the icon must have a name we may store it under.
        const std::string iconName = RecommendManage::imageFileName(app.icon);
        if (!isAppId(app.aid) || iconName.empty())
            continue;
        // A poster that cannot be stored counts as none.
        const std::string posterName =
            app.poster.empty() ? std::string() : RecommendManage::imageFileName(app.poster);
        if (installed && installed(app.name))
            continue;

        TSDictionary* entry = TSDictionary::create();
        entry->setObject(TSString::create(app.aid), RecommendManage::kAidKey);
        entry->setObject(TSString::create(app.forced), kForceKey);
        entry->setObject(TSString::create(app.icon), kIconUrlKey);
        entry->setObject(TSString::create(posterName.empty() ? std::string() : app.poster), kPosterUrlKey);
        entry->setObject(TSString::create(folder + iconName), RecommendManage::kIconFileNameKey);
        entry->setObject(TSString::create(posterName.empty() ? std::string() : folder + posterName),
                         kPosterFileKey);
        if (app.forced == "1") {
            apps->removeAllObjects();
            apps->addObject(entry);
            break;
        }
        apps->addObject(entry);
    }
    return apps;
}

void sendGet(const std::string& url, TSObject* target, HttpResponseSelector callback, const char* tag)
{
    auto* request = new TSHttpRequest();
    request->setUrl(url.c_str());
    request->setRequestType(kHttpGet);
    request->setResponseCallback(target, callback);
    request->setTag(tag);
    TSHttpClient::sharedClient()->send(request);
    request->release();
}

} // namespace

bool RecommendManage::isImageKept(const std::string& path)
{
    return keptFile(path, kImageCeiling) == Kept::kThere;
}

std::string RecommendManage::entryText(TSDictionary* entry, const char* key)
{
    const TSString* value = entry ? entry->valueForKey(key) : nullptr;
    return value ? value->getString() : std::string();
}

RecommendManage* RecommendManage::sharedRecommendManage()
{
    if (!s_sharedRecommendManage)
        s_sharedRecommendManage = new RecommendManage();
    return s_sharedRecommendManage;
}

RecommendManage::RecommendManage() : m_self(std::make_shared<RecommendManage*>(this)) {}

RecommendManage::~RecommendManage()
{
    *m_self = nullptr;
    TS_SAFE_RELEASE_NULL(m_infoDict);
}

void RecommendManage::setInfoDict(TSDictionary* infoDict)
{
    TS_SAFE_RETAIN(infoDict);
    TS_SAFE_RELEASE(m_infoDict);
    m_infoDict = infoDict;
}

const std::vector<std::string>& RecommendManage::ownFileNames()
{
    static const std::vector<std::string> names = {
        VariableBank::kVariableFileName,
        VariableBank::kLevelScoreFileName,
        VariableBank::kLevelStarFileName,
        SaveFiles::kBoardFileName,
        SaveFiles::kFlyingScoresFileName,
        // The saves and the lock of the program playing on the folder.
        "saves",
        kWritableFolderLockName,
        kCacheFileName,
        // The user defaults, as stored now and in their old form.
        "UserDefaults.plist",
        "UserDefault.xml",
        // The platform stand-ins' folder (journal, analytics, mail).
        "platform",
    };
    return names;
}

std::string RecommendManage::imageFileName(const std::string& url)
{
    const std::string scheme = UrlOpener::schemeOf(url);
    if (scheme != "http" && scheme != "https")
        return "";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return "";
    const size_t host = scheme.size() + 3;
    if (url.compare(scheme.size(), 3, "://") != 0)
        return "";
    const size_t path = url.find_first_of("/?#", host);
    if (path == host || path == std::string::npos || url[path] != '/')
        return "";
    const size_t pathEnd = std::min(url.find_first_of("?#", path), url.size());
    const size_t nameStart = url.rfind('/', pathEnd - 1) + 1;
    const std::string name = url.substr(nameStart, pathEnd - nameStart);
    if (name.empty() || name.size() > kMaxImageNameLength || name[0] == '.' ||
        !std::all_of(name.begin(), name.end(), isNameCharacter))
        return "";
    // Neither one of the program's own files nor a companion of one (the
    // saves' ".bak" and ".damaged" copies).
    const std::string folded = lower(name);
    for (const std::string& own : ownFileNames()) {
        const std::string ownFolded = lower(own);
        if (folded == ownFolded || folded.rfind(ownFolded + ".", 0) == 0)
            return "";
    }
    return name;
}

bool RecommendManage::isImageData(const char* data, size_t size)
{
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const unsigned char kJpeg[] = {0xff, 0xd8, 0xff};
    if (!data)
        return false;
    return (size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0) ||
           (size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0);
}

size_t RecommendManage::chooseIndex(size_t count, int64_t seconds)
{
    if (count <= 1)
        return 0;
    const auto seed =
        static_cast<uint32_t>(static_cast<uint64_t>(seconds) ^ (static_cast<uint64_t>(seconds) >> 32));
    std::minstd_rand generator(seed);
    return static_cast<size_t>(generator() % count);
}

TSArray* RecommendManage::appsFromList(const std::string& text, const std::string& folder,
                                       const InstalledTest& installed)
{
    std::vector<ListApp> apps;
    size_t elements = 0;
    return listApps(text.c_str(), apps, elements) ? entriesOf(apps, folder, installed) : nullptr;
}

TSArray* RecommendManage::appsFromList(const cJSON* root, const std::string& folder,
                                       const InstalledTest& installed)
{
    std::vector<ListApp> apps;
    size_t elements = 0;
    return listApps(root, apps, elements) ? entriesOf(apps, folder, installed) : nullptr;
}

void RecommendManage::requestJson()
{
    const std::string address = BundleInfo::getRecommendListURL();
    if (address.empty()) {
        journal("recommend_list", {{"stored", false}, {"reason", "no list address"}});
        return;
    }
    const std::string url = address + "?m=" + std::to_string(static_cast<long>(std::time(nullptr)));
    sendGet(url, this, static_cast<HttpResponseSelector>(&RecommendManage::onJsonResponse), kListTag);
}

void RecommendManage::onJsonResponse(TSHttpClient*, TSHttpResponse* response)
{
    TSHttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request || std::strcmp(request->getTag(), kListTag) != 0)
        return;
    const std::vector<char>& body = *response->getResponseData();
    if (!response->isSucceed() || body.empty()) {
        journal("recommend_list", {{"stored", false}, {"reason", !response->isSucceed() ? "failed" : "empty"}});
        return;
    }
    // Read and kept on the list thread; the main thread hears how it went.
    // The body moves there as it is: the answer is done with it.
    auto text = std::make_shared<std::vector<char>>();
    text->swap(*response->getResponseData());
    const std::string path = writablePath() + kCacheFileName;
    std::weak_ptr<RecommendManage*> self = m_self;
    ListWorker::shared().post([self, text, path] {
        const char* refusal = nullptr;
        std::vector<ListApp> apps;
        size_t elements = 0;
        const size_t bytes = text->size();
        const bool nul = std::find(text->begin(), text->end(), '\0') != text->end();
        text->push_back('\0'); // read as a C text, and stored after the body
        // Only a list replaces the one kept: anything else would cost it.
        if (nul || !listApps(text->data(), apps, elements))
            refusal = "not a list";
        else if (!tsReplaceOwnFile(path, text->data(), text->size(), nullptr))
            refusal = "cannot write";
        MainThreadQueue::sharedQueue()->post([self, refusal, bytes, elements] {
            if (refusal) {
                journal("recommend_list", {{"stored", false}, {"reason", refusal}});
                return;
            }
            journal("recommend_list", {{"stored", true},
                                       {"bytes", static_cast<unsigned long>(bytes)},
                                       {"apps", static_cast<unsigned long>(elements)},
                                       {"read", static_cast<unsigned long>(std::min(elements, kMaxListApps))}});
            const std::shared_ptr<RecommendManage*> alive = self.lock();
            if (alive && *alive && (*alive)->m_delegate)
                (*alive)->m_delegate->jsonDownloadSuccess();
        });
    });
}

void RecommendManage::parseJson(const cJSON* root)
{
    if (!root)
        return;
    TSArray* apps = appsFromList(root, writablePath(), installedOnDevice);
    if (!apps) {
        setInfoDict(nullptr);
        return;
    }
    TSDictionary* info = TSDictionary::create();
    info->setObject(apps, kAppsKey);
    setInfoDict(info);
}

void RecommendManage::nextRecommend(int, TSDictionary* current)
{
    // No list kept: one is asked for at once. A kept list is read on the
    // list thread; the choice is made when it is back. One refused is
    // neither read nor asked for again (it could not be kept).
    const std::string path = writablePath() + kCacheFileName;
    off_t size = 0;
    const Kept kept = keptFile(path, kListCeiling, &size);
    if (kept == Kept::kRefused) {
        journal("recommend_choice", {{"reason", "the kept list cannot be read"}});
        return;
    }
    if (kept == Kept::kMissing || size == 0) {
        requestJson();
        return;
    }
    std::weak_ptr<RecommendManage*> self = m_self;
    TS_SAFE_RETAIN(current);
    ListWorker::shared().post([self, path, current] {
        auto apps = std::make_shared<std::vector<ListApp>>();
        std::string text;
        size_t elements = 0;
        const bool missing =
            !tsReadOwnFile(path, text, kListCeiling, nullptr, nullptr) || text.empty() || text[0] == '\0';
        const bool list = !missing && listApps(text.c_str(), *apps, elements);
        MainThreadQueue::sharedQueue()->post([self, current, apps, missing, list] {
            const std::shared_ptr<RecommendManage*> alive = self.lock();
            if (alive && *alive) {
                if (missing)
                    (*alive)->requestJson();
                else if (!list)
                    journal("recommend_choice", {{"reason", "the kept list does not read"}});
                else
                    (*alive)->choose(entriesOf(*apps, writablePath(), installedOnDevice), current);
            }
            TS_SAFE_RELEASE(current);
        });
    });
}

void RecommendManage::choose(TSArray* apps, TSDictionary* current)
{
    TSDictionary* info = TSDictionary::create();
    info->setObject(apps, kAppsKey);
    setInfoDict(info);
    if (apps->count() == 0) {
        journal("recommend_choice", {{"reason", "no app to promote"}});
        return;
    }
    size_t index = 0;
    if (apps->count() >= 2) {
        tsTimeValue now{0, 0};
        tsGetTimeOfDay(&now, nullptr);
        index = chooseIndex(apps->count(), now.seconds);
    }
    auto* entry = dynamic_cast<TSDictionary*>(apps->objectAtIndex(static_cast<unsigned int>(index)));
    if (!entry || entry == current)
        return;
    // The delegate may read the list again meanwhile.
    entry->retain();
    journal("recommend_choice", {{"aid", entryText(entry, kAidKey)},
                                 {"index", static_cast<unsigned long>(index)},
                                 {"count", apps->count()}});

    // An image kept is shown, a missing one fetched; one refused neither.
    const auto ready = [this, entry](const std::string& file, RecommandImageType type, const char* urlKey) {
        const Kept kept = keptFile(file, kImageCeiling);
        if (kept == Kept::kThere && m_delegate)
            m_delegate->nextRecommendSuccess(type, entry);
        else if (kept == Kept::kMissing)
            downloadImage(entryText(entry, urlKey), type);
    };
    ready(entryText(entry, kIconFileNameKey), kRecommandIcon, kIconUrlKey);
    const std::string posterFile = entryText(entry, kPosterFileKey);
    if (!posterFile.empty())
        ready(posterFile, kRecommandPoster, kPosterUrlKey);
    entry->release();
}

void RecommendManage::waitForLists()
{
    ListWorker::shared().waitUntilIdle();
}

void RecommendManage::deleteIfNoImage(const std::string& path, std::function<void(bool deleted)> done)
{
    ListWorker::shared().post([path, done] {
        struct stat checked;
        bool decodes = true;
        std::string bytes;
        if (lstat(path.c_str(), &checked) == 0 && tsReadOwnFile(path, bytes, kImageCeiling, nullptr, nullptr)) {
            const ImageFormat format = TSImage::formatOfData(bytes.data(), bytes.size());
            auto* image = new TSImage();
            decodes = format != kImageFormatUnknown &&
                      image->initWithImageData(bytes.data(), static_cast<long>(bytes.size()), format);
            image->release();
        }
        MainThreadQueue::sharedQueue()->post([path, done, checked, decodes] {
            struct stat now;
            // A file that took its place meanwhile (a new download) stays.
            const bool deleted = !decodes && lstat(path.c_str(), &now) == 0 && now.st_ino == checked.st_ino &&
                                 now.st_dev == checked.st_dev && std::remove(path.c_str()) == 0;
            if (done)
                done(deleted);
        });
    });
}

void RecommendManage::downloadImage(const std::string& url, RecommandImageType type)
{
    if (url.empty() || imageFileName(url).empty() || !m_downloading.insert(url).second)
        return;
    sendGet(url, this, static_cast<HttpResponseSelector>(&RecommendManage::onImageResponse),
            type == kRecommandIcon ? kIconTag : kPosterTag);
}

TSDictionary* RecommendManage::findEntry(const char* urlKey, const std::string& url)
{
    auto* apps = m_infoDict ? dynamic_cast<TSArray*>(m_infoDict->objectForKey(kAppsKey)) : nullptr;
    if (!apps)
        return nullptr;
    for (TSObject* object : *apps) {
        auto* entry = dynamic_cast<TSDictionary*>(object);
        if (entry && entryText(entry, urlKey) == url)
            return entry;
    }
    return nullptr;
}

void RecommendManage::onImageResponse(TSHttpClient*, TSHttpResponse* response)
{
    TSHttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request)
        return;
    const std::string url = request->getUrl();
    m_downloading.erase(url);
    const bool icon = std::strcmp(request->getTag(), kIconTag) == 0;
    const char* kind = icon ? kIconTag : kPosterTag;
    const std::string name = imageFileName(url);
    const std::vector<char>& body = *response->getResponseData();
    const char* refusal = nullptr;
    if (!response->isSucceed())
        refusal = "failed";
    else if (name.empty())
        refusal = "no file name";
    else if (!isImageData(body.data(), body.size()))
        refusal = "not a PNG or JPEG image";
    const std::string path = writablePath() + name;
    if (!refusal && !storeWithTerminator(path, body))
        refusal = "cannot write";
    if (refusal) {
        journal("recommend_image", {{"kind", kind}, {"url", url}, {"stored", false}, {"reason", refusal}});
        return;
    }
    journal("recommend_image", {{"kind", kind}, {"url", url}, {"stored", true}, {"file", name}});

    if (!m_delegate || !isImageKept(path))
        return;
    TSDictionary* entry = findEntry(icon ? kIconUrlKey : kPosterUrlKey, url);
    if (entry)
        m_delegate->nextRecommendSuccess(icon ? kRecommandIcon : kRecommandPoster, entry);
}
