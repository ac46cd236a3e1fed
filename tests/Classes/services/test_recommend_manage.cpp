// The cross-promotion manager in the process: how the list document becomes
// entries, which answers may replace the kept list or store an image, the
// names images are stored under, and the choice of an app.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/MainThreadQueue.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "network/TSHttpRequest.h"
#include "network/TSHttpResponse.h"
#include "services/RecommendManage.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

// appsFromList puts this in front of each image name, so "icon.png" is expected back as
// "/w/icon.png". The parsing tests compare only these strings.
const char kFolder[] = "/w/";

// A null entry, as from a failed dynamic_cast, and an absent key both give "(missing)". That keeps
// them apart from "", which is a valid value for an entry without a poster.
std::string text(TSDictionary* entry, const char* key)
{
    const TSString* value = entry ? entry->valueForKey(key) : nullptr;
    return value ? value->getString() : "(missing)";
}

/** "aid" of every entry, in order; "null" when the text is no list. */
std::string aids(TSArray* apps)
{
    // A list with no apps gives "" and an unreadable document gives "null", so the tables can tell
    // the two apart.
    if (!apps)
        return "null";
    std::string out;
    for (TSObject* object : *apps)
        out += (out.empty() ? "" : " ") + text(dynamic_cast<TSDictionary*>(object), "aid");
    return out;
}

// Joins the JSON by hand and escapes nothing, so the arguments must hold no quotes or backslashes.
// The defaults make a sound element: element("1") is an app named "x" with an icon, an empty
// poster and force flag "0".
std::string element(const std::string& aid, const std::string& icon = "http://h/icon.png",
                    const std::string& poster = "", const std::string& forced = "0", const std::string& name = "x")
{
    return R"({"aid": ")" + aid + R"(", "n": ")" + name + R"(", "fr": ")" + forced + R"(", "i": ")" + icon +
           R"(", "p": ")" + poster + R"("})";
}

// Takes raw JSON texts rather than apps, so a case can place 9, null or [] where an object
// belongs.
std::string list(const std::vector<std::string>& elements)
{
    std::string out = R"({"apps": [)";
    for (size_t i = 0; i < elements.size(); ++i)
        out += (i ? ", " : "") + elements[i];
    return out + "]}";
}

// The installed names are matched against the element's "n", not its "aid". Callers need a
// PoolScope around this, because they use the result without releasing it.
TSArray* parse(const std::string& document, const std::set<std::string>& installed = {})
{
    return RecommendManage::appsFromList(document, kFolder,
                                         [&](const std::string& name) { return installed.count(name) > 0; });
}

/** Autoreleased objects go at the end of the test. */
struct PoolScope {
    // Push and pop are tied to the scope, so the pool is popped even when a failed ASSERT leaves
    // the test early.
    PoolScope() { AutoreleasePoolManager::sharedPoolManager()->push(); }
    ~PoolScope() { AutoreleasePoolManager::sharedPoolManager()->pop(); }
};

// These are only signatures followed by filler, not pictures that decode. An answer holding them
// can be accepted only on its leading bytes: eight for PNG, and ff d8 ff for JPEG.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";
const std::string kJpeg = std::string("\xff\xd8\xff\xe0", 4) + "rest of the picture";

} // namespace

TEST(RecommendList, ImagesAreStoredOnlyUnderASafeNameFromTheLastSegmentOfTheirPath)
{
    PoolScope pool;
    // The longest name accepted is 100 characters. The table also tries the same name with one
    // more "a", 101 in all, which must be refused.
    const std::string longest(100, 'a');
    const struct {
        std::string url;
        std::string name; // "" for refused
    } cases[] = {
        {"http://h/a/b/icon.png", "icon.png"},
        {"https://h:8443/icon_2-x.JPG", "icon_2-x.JPG"},
        {"HTTP://h/icon.png", "icon.png"},
        {"http://h/img/icon.png?v=2/x.png#frag/y", "icon.png"},
        {"http://h/img/icon.png#a/b", "icon.png"},
        {"http://h/icon", "icon"},
        {"http://h/" + longest, longest},
        {"http://h/" + longest + "a", ""},
        {"http://h/.hidden.png", ""},
        {"http://h/..", ""},
        {"http://h/a/", ""},
        {"http://h", ""},
        {"http://h?x=icon.png", ""},
        {"http:///icon.png", ""},
        {"http:/h/icon.png", ""},
        {"ftp://h/icon.png", ""},
        {"file:///tmp/icon.png", ""},
        {"icon.png", ""},
        {"http://h/icon%2epng", ""},
        {"http://h/a\\icon.png", ""},
        {"http://h/icon .png", ""},
        {"http://h/icon\n.png", ""},
        {"http://h/ic\xc3\xb6n.png", ""},
        {"http://h/variable_info_file.plist", ""},
        {"http://h/Variable_Info_File.PLIST", ""},
        {"http://h/cell_info_file.plist", ""},
        {"http://h/variable_info_file.plist.bak", ""},
        {"http://h/CELL_INFO_FILE.PLIST.damaged", ""},
        {"http://h/recommend_ss.json", ""},
        {"http://h/UserDefaults.plist", ""},
        {"http://h/platform", ""},
    };
    // Query and fragment are cut off before the last segment is taken:
    // ".../icon.png?v=2/x.png#frag/y" gives "icon.png", not "y". The scheme and the reserved names
    // are compared without regard to letter case, and a reserved name stays refused with a suffix
    // such as ".bak" added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(RecommendManage::imageFileName(c.url), c.name);
    }
}

TEST(RecommendList, ElementsBecomeEntriesAndElementsThatCannotServeAreSkipped)
{
    PoolScope pool;
    // A sound element, with and without a poster.
    TSArray* apps = parse(list({element("1", "http://h/i/icon.png", "https://h/p/poster.jpg", "0"),
                                element("22", "http://h/icon2.png", "", "7")}));
    // Stops the test here if the count is wrong, since the lines below index into the array.
    ASSERT_EQ(aids(apps), "1 22");
    auto* first = dynamic_cast<TSDictionary*>(apps->objectAtIndex(0));
    EXPECT_EQ(text(first, "force_recommend"), "0");
    EXPECT_EQ(text(first, "iconUrl"), "http://h/i/icon.png");
    EXPECT_EQ(text(first, "posterUrl"), "https://h/p/poster.jpg");
    EXPECT_EQ(text(first, "iconFileName"), "/w/icon.png");
    EXPECT_EQ(text(first, "posterFileName"), "/w/poster.jpg");
    auto* second = dynamic_cast<TSDictionary*>(apps->objectAtIndex(1));
    // The flag is carried over as text. "7" is kept as it is and does not force the app; otherwise
    // "22" would stand alone in the list above.
    EXPECT_EQ(text(second, "force_recommend"), "7");
    // The keys are present with empty values. An absent key would read "(missing)".
    EXPECT_EQ(text(second, "posterUrl"), "");
    EXPECT_EQ(text(second, "posterFileName"), "");

    // Each element below stands between two sound ones, "1" and "2".
    const struct {
        const char* name;
        // Cases that leave out a key or give it another type are written by hand, because
        // element() writes all five keys as strings.
        std::string element;
        const char* aids;
    } cases[] = {
        {"20 digits", element("12345678901234567890"), "1 12345678901234567890 2"},
        {"21 digits", element("123456789012345678901"), "1 2"},
        {"an empty aid", element(""), "1 2"},
        {"an aid with a letter", element("12a"), "1 2"},
        {"an aid with a path", element("1/../2"), "1 2"},
        {"an aid with a sign", element("-1"), "1 2"},
        {"no aid", R"({"n": "x", "fr": "0", "i": "http://h/i.png", "p": ""})", "1 2"},
        {"no name", R"({"aid": "9", "fr": "0", "i": "http://h/i.png", "p": ""})", "1 2"},
        {"no force flag", R"({"aid": "9", "n": "x", "i": "http://h/i.png", "p": ""})", "1 2"},
        {"no icon", R"({"aid": "9", "n": "x", "fr": "0", "p": ""})", "1 2"},
        {"no poster", R"({"aid": "9", "n": "x", "fr": "0", "i": "http://h/i.png"})", "1 2"},
        {"a number for the aid", R"({"aid": 9, "n": "x", "fr": "0", "i": "http://h/i.png", "p": ""})", "1 2"},
        {"null for the name", R"({"aid": "9", "n": null, "fr": "0", "i": "http://h/i.png", "p": ""})", "1 2"},
        {"true for the flag", R"({"aid": "9", "n": "x", "fr": true, "i": "http://h/i.png", "p": ""})", "1 2"},
        {"an object for the icon", R"({"aid": "9", "n": "x", "fr": "0", "i": {}, "p": ""})", "1 2"},
        {"an array for the poster", R"({"aid": "9", "n": "x", "fr": "0", "i": "http://h/i.png", "p": []})", "1 2"},
        {"a key in other letters", R"({"AID": "9", "n": "x", "fr": "0", "i": "http://h/i.png", "p": ""})", "1 2"},
        {"a text for an element", R"("aid")", "1 2"},
        {"a number for an element", "9", "1 2"},
        {"null for an element", "null", "1 2"},
        {"an array for an element", "[]", "1 2"},
        {"an icon over the game state", element("9", "http://h/variable_info_file.plist"), "1 2"},
        {"an icon not over http", element("9", "file:///etc/passwd"), "1 2"},
        {"an icon without a name", element("9", "http://h/"), "1 2"},
    };
    // The sound neighbours show both halves of the rule: "1 2" means the bad element is gone and
    // that reading went on after it. With 20 digits the aid is beyond a signed 64-bit number and
    // still comes back digit for digit, as text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aids(parse(list({element("1"), c.element, element("2")}))), c.aids);
    }

    // A poster that cannot be stored counts as none; the app stays.
    TSArray* noPoster = parse(list({element("5", "http://h/i.png", "http://h/UserDefault.xml")}));
    ASSERT_EQ(aids(noPoster), "5");
    // "UserDefault.xml" is a reserved name. The same fault in an icon drops the whole element,
    // while in a poster it only empties both poster fields.
    EXPECT_EQ(text(dynamic_cast<TSDictionary*>(noPoster->objectAtIndex(0)), "posterUrl"), "");
    EXPECT_EQ(text(dynamic_cast<TSDictionary*>(noPoster->objectAtIndex(0)), "posterFileName"), "");
}

TEST(RecommendList, InstalledAppsAreLeftOutAndAForcedAppIsTheOnlyOne)
{
    PoolScope pool;
    // All apps share one icon and have no poster, so only name and force flag can decide what is
    // kept.
    const auto app = [](const char* aid, const char* name, const char* forced = "0") {
        return element(aid, "http://h/i.png", "", forced, name);
    };
    const struct {
        const char* name;
        std::string document;
        std::set<std::string> installed;
        const char* aids;
    } cases[] = {
        {"nothing installed", list({app("1", "a"), app("2", "b")}), {}, "1 2"},
        {"one installed", list({app("1", "a"), app("2", "b")}), {"a"}, "2"},
        {"all installed", list({app("1", "a"), app("2", "b")}), {"a", "b"}, ""},
        {"forced in the middle", list({app("1", "a"), app("2", "b", "1"), app("3", "c")}), {}, "2"},
        {"the first forced wins", list({app("1", "a", "1"), app("2", "b", "1")}), {}, "1"},
        {"a forced app installed", list({app("1", "a"), app("2", "b", "1"), app("3", "c")}), {"b"}, "1 3"},
        {"\"1\" exactly forces", list({app("1", "a"), app("2", "b", "01"), app("3", "c", "1 ")}), {}, "1 2 3"},
    };
    // The installed check comes before the force flag: with "b" forced but installed, the result
    // is "1 3". A forced app that counts also removes those read before it, so "1", "2" forced,
    // "3" gives "2". The flag must be the exact text "1"; "01" and "1 " leave all three apps in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aids(parse(c.document, c.installed)), c.aids);
    }
}

TEST(RecommendList, OnlyTheFirstElementsOfALongListAreRead)
{
    PoolScope pool;
    std::vector<std::string> elements;
    for (size_t i = 1; i <= RecommendManage::kMaxListApps + 200; ++i) {
        // The forced app sits one place past the limit and has its own name, "y". If it were read,
        // it would be the sole entry in each of the three results below.
        const bool late = i == RecommendManage::kMaxListApps + 1; // forced, and not installed
        elements.push_back(element(std::to_string(i), "http://h/i.png", "", late ? "1" : "0", late ? "y" : "x"));
    }
    // The forced app comes too late to count; installed apps among the first still use up their places.
    TSArray* apps = parse(list(elements), {"x"});
    // Non-null with a count of 0 means the list was read and all its apps were installed. If the
    // limit counted kept apps instead of elements read, "y" would have been reached.
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->count(), 0u);
    // Element 1 is now the one app within the limit that is not installed, which shows that the
    // first places are really read.
    elements[0] = element("1", "http://h/i.png", "", "0", "not installed");
    apps = parse(list(elements), {"x"});
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(aids(apps), "1");
    apps = parse(list(elements));
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->count(), RecommendManage::kMaxListApps);
    // The aids count from 1, so the last entry kept has the limit itself as its aid.
    EXPECT_EQ(text(dynamic_cast<TSDictionary*>(apps->lastObject()), "aid"),
              std::to_string(RecommendManage::kMaxListApps));
}

TEST(RecommendList, OnlyAWholeJsonObjectWithAnAppsArrayIsAList)
{
    PoolScope pool;
    const struct {
        const char* text;
        const char* aids;
    } cases[] = {
        {R"({"apps": []})", ""},
        {" \n{\"apps\": []}\n ", ""},
        {R"({"other": 1, "apps": [], "more": {}})", ""},
        {"", "null"},
        {"<html>Service Unavailable</html>", "null"},
        {R"({"apps": []} trailing)", "null"},
        {R"({"apps": [])", "null"},
        {R"({"apps": {}})", "null"},
        {R"({"apps": "1"})", "null"},
        {R"({"Apps": []})", "null"},
        {"{}", "null"},
        {"[]", "null"},
        {"null", "null"},
    };
    // White space around the object is accepted, other trailing text is not. The key must be
    // "apps" in these very letters and must hold an array.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(aids(parse(c.text)), c.aids);
    }
}

TEST(RecommendChoice, PicksTheSameAppWithinASecondAndEveryAppOverTime)
{
    for (size_t count : {1u, 2u, 3u, 7u}) {
        std::set<size_t> seen;
        // The seconds are fixed numbers rather than the clock, so each run checks the same 200
        // choices.
        for (int64_t second = 1700000000; second < 1700000200; ++second) {
            const size_t index = RecommendManage::chooseIndex(count, second);
            ASSERT_LT(index, count);
            EXPECT_EQ(RecommendManage::chooseIndex(count, second), index);
            seen.insert(index);
        }
        // Every index was below count, so count distinct values mean that each app had its turn.
        EXPECT_EQ(seen.size(), count);
    }
}

namespace {

/** Records what the manager tells its delegate. */
class Listener : public RecommendManageDelegate {
public:
    void nextRecommendSuccess(RecommandImageType type, TSDictionary* entry) override
    {
        reports.push_back((type == kRecommandIcon ? "icon " : "poster ") + text(entry, "aid"));
    }
    void jsonDownloadSuccess() override { reports.push_back("list"); }

    // Reports stay in the order they came. Comparing the whole vector therefore checks order and
    // number as well as content.
    std::vector<std::string> reports;
};

class RecommendManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new RecommendManage();
        manager->setDelegate(&listener);
    }
    void TearDown() override
    {
        // Work still queued must finish while the manager and the listener exist, so this comes
        // before the release.
        settle();
        manager->release();
    }

    /** Lets the list thread read what it was given and the main thread hear of it. */
    static void settle()
    {
        // What runs on the main thread may give the list thread more to read, so one pass is not
        // enough. The loop ends when a drain right after a wait finds nothing to run.
        do
            RecommendManage::waitForLists();
        while (MainThreadQueue::sharedQueue()->drain() > 0);
    }

    /** The callback's view of a finished transfer. */
    void answer(void (RecommendManage::*callback)(TSHttpClient*, TSHttpResponse*), const char* tag,
                const std::string& url, bool succeed, const std::string& body)
    {
        auto* request = new TSHttpRequest();
        request->setUrl(url.c_str());
        request->setTag(tag);
        auto* response = new TSHttpResponse(request);
        response->setSucceed(succeed);
        // Copied by range, so a NUL byte in the body arrives like any other byte.
        response->getResponseData()->assign(body.begin(), body.end());
        (manager->*callback)(nullptr, response);
        // Both references are dropped before settle(), so work the callback left for later cannot
        // count on the test to keep the response alive.
        response->release();
        request->release();
        settle();
    }
    void listAnswer(bool succeed, const std::string& body, const char* tag = "GET_JSON")
    {
        answer(&RecommendManage::onJsonResponse, tag, "http://h/recommend_ios.txt?m=1", succeed, body);
    }

    FileUtilsSandbox sandbox;
    // Members are destroyed in reverse order, so the pool is popped after TearDown() has released
    // the manager and while the sandbox still stands.
    PoolScope pool;
    Listener listener;
    RecommendManage* manager = nullptr;
};

} // namespace

TEST_F(RecommendManager, OnlyAListThatReadsReplacesTheKeptOne)
{
    const std::string good = list({element("1")});
    listAnswer(true, good);
    // The stored file is the body plus one closing NUL byte.
    EXPECT_EQ(sandbox.folder.read("data/recommend_ss.json"), good + '\0');
    EXPECT_EQ(listener.reports, std::vector<std::string>{"list"});

    const struct {
        const char* name;
        bool succeed;
        // The refused lists name app "2" or are damaged forms of the good one, so storing any of
        // them would change the file. Cutting two characters off removes the closing "]}". The NUL
        // case gives its length, 2, because the literal would otherwise end at its first byte and
        // leave a valid list.
        std::string body;
        const char* tag;
    } refused[] = {
        {"a failed transfer", false, list({element("2")}), "GET_JSON"},
        {"another request's answer", true, list({element("2")}), "icon"},
        {"an empty body", true, "", "GET_JSON"},
        {"an error page", true, "<html>Service Unavailable</html>", "GET_JSON"},
        {"a list cut short", true, good.substr(0, good.size() - 2), "GET_JSON"},
        {"a list and more", true, good + "<!-- cached -->", "GET_JSON"},
        {"a NUL byte inside", true, list({element("2")}) + std::string("\0 ", 2), "GET_JSON"},
        {"a document without apps", true, R"({"version": 2})", "GET_JSON"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        listAnswer(c.succeed, c.body, c.tag);
        EXPECT_EQ(sandbox.folder.read("data/recommend_ss.json"), good + '\0');
        // Still the one report from the good list: a refused answer is not announced.
        EXPECT_EQ(listener.reports.size(), 1u);
    }

    // An empty list is a list: nothing is to be promoted now.
    listAnswer(true, R"({"apps": []})");
    EXPECT_EQ(sandbox.folder.read("data/recommend_ss.json"), std::string(R"({"apps": []})") + '\0');
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST_F(RecommendManager, OnlyPngAndJpegImagesAreStoredAndTheChosenAppHearsOfThem)
{
    const std::string icon = "http://h/icon.png";
    const std::string poster = "http://h/poster.jpg";
    const std::string kept = list({element("4", icon, poster)});
    sandbox.folder.write("data/recommend_ss.json", kept);
    // The list read, as when the images were asked for.
    TSDictionary* info = TSDictionary::create();
    // parse() gives these entries paths under "/w/", yet the images below must turn up under
    // "data/".
    info->setObject(parse(kept), "apps");
    manager->setInfoDict(info);

    const struct {
        const char* name;
        bool succeed;
        std::string body;
    } refused[] = {
        {"a failed transfer", false, kPng},
        {"a GIF", true, "GIF89a and the picture"},
        {"an error page", true, "<html>Not Found</html>"},
        {"an empty body", true, ""},
        {"a PNG signature cut short", true, kPng.substr(0, 7)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        answer(&RecommendManage::onImageResponse, "icon", icon, c.succeed, c.body);
        EXPECT_FALSE(sandbox.folder.exists("data/icon.png"));
    }
    EXPECT_TRUE(listener.reports.empty());

    // Padded to exactly 1000 bytes, so the stored file with its closing NUL has 1001.
    const std::string png = kPng + std::string(1000 - kPng.size(), 'p');
    answer(&RecommendManage::onImageResponse, "icon", icon, true, png);
    EXPECT_EQ(sandbox.folder.read("data/icon.png"), png + '\0');
    answer(&RecommendManage::onImageResponse, "poster", poster, true, kJpeg);
    EXPECT_EQ(sandbox.folder.read("data/poster.jpg"), kJpeg + '\0');
    EXPECT_EQ(listener.reports, (std::vector<std::string>{"icon 4", "poster 4"}));

    // A stored image is not replaced by a bad answer, and is not asked for again.
    answer(&RecommendManage::onImageResponse, "icon", icon, true, "GIF89a");
    // Had the bad answer been stored, the file would hold 7 bytes: "GIF89a" and the NUL.
    EXPECT_EQ(sandbox.folder.read("data/icon.png").size(), 1001u);
    listener.reports.clear();
    // No answer is fed in this time, so both reports can come only from the images already stored.
    manager->nextRecommend(0, nullptr);
    settle();
    EXPECT_EQ(listener.reports, (std::vector<std::string>{"icon 4", "poster 4"}));
}

TEST_F(RecommendManager, ChoosingAnAppLeavesTheGamesRandomNumbersAlone)
{
    std::vector<std::string> elements;
    for (const char* aid : {"1", "2", "3"}) {
        const std::string name = std::string("icon") + aid + ".png";
        // Each app has its icon stored and no poster, so whichever is chosen gives exactly one
        // report without a download.
        elements.push_back(element(aid, "http://h/" + name));
        sandbox.folder.write("data/" + name, kPng);
    }
    // No setInfoDict() here, so the list has to come from this file. It lacks the closing NUL of a
    // list stored by the manager and must be read all the same.
    sandbox.folder.write("data/recommend_ss.json", list(elements));

    // The same seed gives the same sequence. After reseeding and taking the first number, the next
    // must be the second; a single rand() call in nextRecommend() would use that one up.
    std::srand(42);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(42);
    EXPECT_EQ(std::rand(), first);
    manager->nextRecommend(0, nullptr);
    settle();
    EXPECT_EQ(std::rand(), second);
    ASSERT_EQ(listener.reports.size(), 1u);
    // Which of the three apps is chosen is not fixed here, so only the kind of report is compared.
    EXPECT_EQ(listener.reports[0].compare(0, 5, "icon "), 0);
}
