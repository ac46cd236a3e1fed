/*
 * Picks an app to promote from a downloaded list and gets its icon and poster. requestJson()
 * fetches the list and onJsonResponse() stores it; nextRecommend() reads the stored copy, rebuilds
 * the entries through parseJson(), chooses one and reports each image already on disk to the
 * delegate. A missing image goes through downloadImage() to onImageResponse(), which stores it and
 * reports it then. What arrives is checked before it is written, since lists and images share the
 * writable folder with the program's own files.
 */
#include "RecommendManage.h"

#include <cJSON.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <random>

#include "BundleInfo.h"
#include "GamePlayLayer.h"
#include "GameUtilities.h"
#include "Journal.h"
#include "PlatformBridge.h"
#include "UrlOpener.h"
#include "VariableBank.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "network/TSHttpClient.h"
#include "platform/TSCommon.h"
#include "platform/linux/TSFileUtilsLinux.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

// The tags travel with the requests and tell the handlers which answer they hold. The two image
// tags also serve as the "kind" in the journal.
const char kListTag[] = "GET_JSON";
const char kIconTag[] = "icon";
const char kPosterTag[] = "poster";
// Names both the array in the list document and its place in the info dictionary.
const char kAppsKey[] = "apps";

// The entry's other keys.
const char kForceKey[] = "force_recommend";
// findEntry() matches a finished download against these two URL keys, so they must hold the URL
// exactly as it was requested.
const char kIconUrlKey[] = "iconUrl";
const char kPosterUrlKey[] = "posterUrl";
const char kPosterFileKey[] = "posterFileName";

RecommendManage* s_sharedRecommendManage = nullptr;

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
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Spelled out as ASCII ranges, so the locale has no say. Slashes, percent signs and bytes above
// 127 are left out, which keeps a name inside its folder.
bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

/** The document a stored body reads as: the whole text one JSON value (null when not; the caller frees it). */
cJSON* parseWhole(const std::string& text)
{
    // The last argument demands that nothing but white space follows the value: "{} x" gives null,
    // not an empty object.
    return cJSON_ParseWithOpts(text.c_str(), nullptr, 1);
}

/** The "apps" array of a list document; null when the root is no object holding one. */
const cJSON* appsArray(const cJSON* root)
{
    // The array belongs to root and is valid only until root is deleted.
    const cJSON* apps = cJSON_IsObject(root) ? cJSON_GetObjectItemCaseSensitive(root, kAppsKey) : nullptr;
    return cJSON_IsArray(apps) ? apps : nullptr;
}

/** Stores the bytes and a zero byte in place of the file, atomically. */
bool storeWithTerminator(const std::string& path, const std::vector<char>& body)
{
    // A body of 100 bytes makes a file of 101. For the list, parseWhole() reads up to the first
    // zero byte, so the added one does not disturb it.
    std::vector<char> bytes(body);
    bytes.push_back('\0');
    return TSFileUtilsLinux::writeDataAtomically(path, bytes.data(), bytes.size());
}

bool installedOnDevice(const std::string& urlName)
{
    return PlatformBridge::canOpenApp(urlName.c_str());
}

void sendGet(const std::string& url, TSObject* target, HttpResponseSelector callback, const char* tag)
{
    auto* request = new TSHttpRequest();
    request->setUrl(url.c_str());
    request->setRequestType(kHttpGet);
    request->setResponseCallback(target, callback);
    request->setTag(tag);
    TSHttpClient::sharedClient()->send(request);
    // The client holds the request from send() on, so only the reference made here is dropped.
    request->release();
}

} // namespace

std::string RecommendManage::entryText(TSDictionary* entry, const char* key)
{
    const TSString* value = entry ? entry->valueForKey(key) : nullptr;
    // A null entry and a missing key both give an empty text, so callers need to test only for
    // that.
    return value ? value->getString() : std::string();
}

RecommendManage* RecommendManage::sharedRecommendManage()
{
    if (!s_sharedRecommendManage)
        s_sharedRecommendManage = new RecommendManage();
    return s_sharedRecommendManage;
}

RecommendManage::~RecommendManage()
{
    TS_SAFE_RELEASE_NULL(m_infoDict);
}

void RecommendManage::setInfoDict(TSDictionary* infoDict)
{
    // Retained first, so that passing the dictionary already held does not destroy it. Null just
    // drops the current one.
    TS_SAFE_RETAIN(infoDict);
    TS_SAFE_RELEASE(m_infoDict);
    m_infoDict = infoDict;
}

// Names that a downloaded image must not take. A file newly written to the writable folder belongs
// in this list too, or an image of the same name could replace it.
const std::vector<std::string>& RecommendManage::ownFileNames()
{
    static const std::vector<std::string> names = {
        VariableBank::kVariableFileName,
        VariableBank::kLevelScoreFileName,
        VariableBank::kLevelStarFileName,
        GamePlayLayer::kCellInfoFileName,
        GamePlayLayer::kScoresInfoFileName,
        kCacheFileName,
        // The user defaults, as stored now and in their old form.
        "UserDefaults.plist",
        "UserDefault.xml",
        // The platform stand-ins' folder (journal, analytics, mail).
        "platform",
    };
    return names;
}

// Gives the last path segment of an http or https URL, or "" when it may not serve as a file name.
// Callers take "" to mean that the image cannot be stored.
std::string RecommendManage::imageFileName(const std::string& url)
{
    const std::string scheme = UrlOpener::schemeOf(url);
    if (scheme != "http" && scheme != "https")
        return "";
    // Refuses control characters, spaces and DEL anywhere in the URL, not only in the name.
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
    // In the same example the path ends at 22 and its last slash is at 16, so the 5 characters
    // from 17 give "a.png". A path ending in a slash leaves an empty name, refused below.
    const size_t nameStart = url.rfind('/', pathEnd - 1) + 1;
    const std::string name = url.substr(nameStart, pathEnd - nameStart);
    // Refusing a leading dot rules out "." and ".." as well as hidden files.
    if (name.empty() || name.size() > kMaxImageNameLength || name[0] == '.' ||
        !std::all_of(name.begin(), name.end(), isNameCharacter))
        return "";
    // Neither one of the program's own files nor a companion of one (the
    // saves' ".bak" and ".damaged" copies).
    const std::string folded = lower(name);
    for (const std::string& own : ownFileNames()) {
        const std::string ownFolded = lower(own);
        // The added dot limits the match to companions: "platform.png" is refused because of
        // "platform", while "platforms.png" passes. Both sides are in lower case, so another
        // spelling of a name is refused too.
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
    // Only the leading signature is compared; the image is not decoded. The size is tested first,
    // so that short data is not read past its end.
    return (size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0) ||
           (size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0);
}

// Picks an index below count from the time alone, so the same second and count give the same
// index. With none or one to choose from it is 0.
size_t RecommendManage::chooseIndex(size_t count, int64_t seconds)
{
    if (count <= 1)
        return 0;
    // Folds the upper half of the time into the lower; a time below 2^32 comes through unchanged.
    const auto seed =
        static_cast<uint32_t>(static_cast<uint64_t>(seconds) ^ (static_cast<uint64_t>(seconds) >> 32));
    std::minstd_rand generator(seed);
    // With 100 seconds and 3 apps the generator's first value is 100 * 48271 = 4827100, and the
    // remainder by 3 gives index 1.
    return static_cast<size_t>(generator() % count);
}

TSArray* RecommendManage::appsFromList(const std::string& text, const std::string& folder,
                                       const InstalledTest& installed)
{
    cJSON* root = parseWhole(text);
    // Text that does not parse gives a null root, which the other overload answers with null. The
    // entries hold copies of the texts, so the document can be deleted straight after.
    TSArray* apps = appsFromList(root, folder, installed);
    cJSON_Delete(root);
    return apps;
}

TSArray* RecommendManage::appsFromList(const cJSON* root, const std::string& folder,
                                       const InstalledTest& installed)
{
    const cJSON* list = appsArray(root);
    // Null says that there is no list at all; a list without a usable entry gives an empty array
    // instead.
    if (!list)
        return nullptr;
    TSArray* apps = TSArray::create();
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list)
    {
        std::string aid, name, forced, icon, poster;
        // All five members must be present as texts, or the element is skipped. The poster may be
        // empty, but not missing.
        if (!textMember(element, "aid", aid) || !textMember(element, "n", name) ||
            !textMember(element, "fr", forced) || !textMember(element, "i", icon) ||
            !textMember(element, "p", poster))
            continue;
        // The identifier goes into the store's URL; the icon must have a name we may store it under.
        const std::string iconName = imageFileName(icon);
        if (!isAppId(aid) || iconName.empty())
            continue;
        // A poster that cannot be stored counts as none.
        const std::string posterName = poster.empty() ? std::string() : imageFileName(poster);
        // Clearing the URL as well keeps URL and file name in step: an entry has both or neither.
        if (posterName.empty())
            poster.clear();
        // The test is optional. It comes before the forced entry is handled, so a forced app that
        // is already installed is skipped and does not push out the others.
        if (installed && installed(name))
            continue;

        TSDictionary* entry = TSDictionary::create();
        entry->setObject(TSString::create(aid), kAidKey);
        entry->setObject(TSString::create(forced), kForceKey);
        entry->setObject(TSString::create(icon), kIconUrlKey);
        entry->setObject(TSString::create(poster), kPosterUrlKey);
        entry->setObject(TSString::create(folder + iconName), kIconFileNameKey);
        entry->setObject(TSString::create(posterName.empty() ? std::string() : folder + posterName),
                         kPosterFileKey);
        // A forced entry stands alone: of A, forced B and C only B remains, and C is not even
        // looked at.
        if (forced == "1") {
            apps->removeAllObjects();
            apps->addObject(entry);
            break;
        }
        apps->addObject(entry);
    }
    return apps;
}

void RecommendManage::requestJson()
{
    const std::string address = BundleInfo::getRecommendListURL();
    if (address.empty()) {
        journal("recommend_list", {{"stored", false}, {"reason", "no list address"}});
        return;
    }
    // The time makes the URL differ from one second to the next, so that a cache on the way does
    // not answer with an old list. The address must have no query of its own, since "?" is added
    // here.
    const std::string url = address + "?m=" + std::to_string(static_cast<long>(std::time(nullptr)));
    sendGet(url, this, static_cast<HttpResponseSelector>(&RecommendManage::onJsonResponse), kListTag);
}

void RecommendManage::onJsonResponse(TSHttpClient*, TSHttpResponse* response)
{
    TSHttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request || std::strcmp(request->getTag(), kListTag) != 0)
        return;
    const std::vector<char>& body = *response->getResponseData();
    const char* refusal = nullptr;
    // The first reason that applies is the one journaled. A zero byte is refused because the
    // parser stops there and would accept the part before it as the whole list.
    if (!response->isSucceed())
        refusal = "failed";
    else if (body.empty())
        refusal = "empty";
    else if (std::find(body.begin(), body.end(), '\0') != body.end())
        refusal = "not a list";
    if (!refusal) {
        // Only a list replaces the one kept: anything else would cost it.
        cJSON* root = parseWhole(std::string(body.begin(), body.end()));
        if (!appsArray(root))
            refusal = "not a list";
        cJSON_Delete(root);
    }
    // Reached only with a body that passed every check, so a bad answer leaves the kept file as it
    // was.
    if (!refusal && !storeWithTerminator(writablePath() + kCacheFileName, body))
        refusal = "cannot write";
    if (refusal) {
        journal("recommend_list", {{"stored", false}, {"reason", refusal}});
        return;
    }
    // The size is that of the body as received, without the zero byte added in the file.
    journal("recommend_list", {{"stored", true}, {"bytes", static_cast<unsigned long>(body.size())}});
    // Told only once the file is in place, so the delegate can call nextRecommend() from here and
    // find the new list.
    if (m_delegate)
        m_delegate->jsonDownloadSuccess();
}

void RecommendManage::parseJson(const cJSON* root)
{
    // A null root leaves the current entries alone, while a document without a list clears them.
    // The caller keeps ownership of root.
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

// Works from the stored list and downloads one only when there is none; in that case nothing is
// chosen in this call, and the delegate hears through jsonDownloadSuccess(). The first argument is
// not used.
void RecommendManage::nextRecommend(int, TSDictionary* current)
{
    const std::string text = readFileToString((writablePath() + kCacheFileName).c_str());
    if (text.empty()) {
        requestJson();
        return;
    }
    cJSON* root = parseWhole(text);
    if (!root) {
        journal("recommend_choice", {{"reason", "the kept list does not read"}});
        return;
    }
    parseJson(root);
    // The entries are copies, so the document is no longer needed from here on.
    cJSON_Delete(root);

    auto* apps = m_infoDict ? dynamic_cast<TSArray*>(m_infoDict->objectForKey(kAppsKey)) : nullptr;
    if (!apps || apps->count() == 0) {
        journal("recommend_choice", {{"reason", "no app to promote"}});
        return;
    }
    size_t index = 0;
    // The clock is read only when there is a real choice; a single app keeps index 0.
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

    TSFileUtils* files = TSFileUtils::sharedFileUtils();
    const std::string iconFile = entryText(entry, kIconFileNameKey);
    // The icon and the poster are handled apart, so one call may report both, report one and
    // download the other, or download both.
    if (files->isFileExist(iconFile)) {
        if (m_delegate)
            m_delegate->nextRecommendSuccess(kRecommandIcon, entry);
    } else {
        downloadImage(entryText(entry, kIconUrlKey), kRecommandIcon);
    }
    const std::string posterFile = entryText(entry, kPosterFileKey);
    // An empty name means that the entry has no poster, and nothing is reported or fetched for it.
    if (!posterFile.empty()) {
        if (files->isFileExist(posterFile)) {
            if (m_delegate)
                m_delegate->nextRecommendSuccess(kRecommandPoster, entry);
        } else {
            downloadImage(entryText(entry, kPosterUrlKey), kRecommandPoster);
        }
    }
    entry->release();
}

void RecommendManage::downloadImage(const std::string& url, RecommandImageType type)
{
    // The order matters: the URL is noted as under way only after its name has passed, so the set
    // holds just those for which a request is sent. A URL already in it is not requested a second
    // time.
    if (url.empty() || imageFileName(url).empty() || !m_downloading.insert(url).second)
        return;
    sendGet(url, this, static_cast<HttpResponseSelector>(&RecommendManage::onImageResponse),
            type == kRecommandIcon ? kIconTag : kPosterTag);
}

// Finds the entry by URL, because the dictionary may have been rebuilt between the request and its
// answer. The first match is returned, still owned by the list, and null when none matches.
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
    // Removed before any check, so that a failed download can be tried again by a later call.
    m_downloading.erase(url);
    // Any tag other than the icon's is taken as the poster's.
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
    // With an empty name the path is the bare folder, but then a refusal is already set and
    // nothing is written.
    if (!refusal && !storeWithTerminator(path, body))
        refusal = "cannot write";
    if (refusal) {
        journal("recommend_image", {{"kind", kind}, {"url", url}, {"stored", false}, {"reason", refusal}});
        return;
    }
    journal("recommend_image", {{"kind", kind}, {"url", url}, {"stored", true}, {"file", name}});

    if (!m_delegate || !TSFileUtils::sharedFileUtils()->isFileExist(path))
        return;
    TSDictionary* entry = findEntry(icon ? kIconUrlKey : kPosterUrlKey, url);
    // If the list has changed and no entry names this URL, nobody is told. The image stays on
    // disk, where nextRecommend() finds it should a later entry use the same file name.
    if (entry)
        m_delegate->nextRecommendSuccess(icon ? kRecommandIcon : kRecommandPoster, entry);
}
