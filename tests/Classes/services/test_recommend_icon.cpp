// The cross-promotion icon: through the program against the test server
// (the list fetched and kept, the icon fetched once and shown in the main
// menu's top-left corner, a tap on it opening the store page, bad answers
// leaving no icon and nothing stored), and the icon layer in the process.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DirectorTestFixture.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
#include "TestHttpServer.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "scene/TSLayer.h"
#include "services/RecommendIcon.h"
#include "services/RecommendManage.h"
#include "sprites/TSSprite.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

using namespace tessera_test;

namespace {

using CrossPromotion = GameProgramTest;

const char kStoreHost[] = "store.tessera-stars.invalid"; // the product's value (Info.plist)

void appendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size()))));
}

/** A PNG of one opaque colour. */
std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x)
            rows += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

const std::string kIconPng = solidPng(64, 64, 255, 0, 255);
const std::string kPosterPng = solidPng(20, 30, 0, 255, 0);

std::string app(const std::string& aid, const std::string& icon, const std::string& poster = "")
{
    return R"({"aid": ")" + aid + R"(", "n": "blocks", "fr": "0", "i": ")" + icon + R"(", "p": ")" + poster +
           R"("})";
}

std::string list(const std::string& element)
{
    return R"({"apps": [)" + element + "]}";
}

/** Whether the screenshot's pixel (from its top-left corner) is the icon's magenta. */
bool magentaAt(const std::string& path, int x, int y)
{
    auto* image = new tessera::TSImage();
    bool magenta = false;
    if (image->initWithImageFileThreadSafe(path.c_str()) && x < image->getWidth() && y < image->getHeight()) {
        const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
        magenta = p[0] > 240 && p[1] < 16 && p[2] > 240;
    }
    image->release();
    return magenta;
}

/** A picture's pixels, x from the left and y from the top; empty when it does not read. */
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 4;
    std::vector<unsigned char> data;
    explicit Pixels(const std::string& path)
    {
        auto* image = new tessera::TSImage();
        if (image->initWithImageFileThreadSafe(path.c_str())) {
            width = image->getWidth();
            height = image->getHeight();
            channels = image->hasAlpha() ? 4 : 3;
            data.assign(image->getData(), image->getData() + static_cast<size_t>(width) * height * channels);
        }
        image->release();
    }
    const unsigned char* at(int x, int y) const { return &data[(static_cast<size_t>(y) * width + x) * channels]; }
};

/** The pixels of the icon's magenta in a screenshot, from its top-left corner: their bounds and count. */
struct MagentaArea {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom one past the last
    int count = 0;
};
MagentaArea magentaArea(const Pixels& shot)
{
    MagentaArea area;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (p[0] > 240 && p[1] < 16 && p[2] > 240) {
                area.left = std::min(area.left, x);
                area.top = std::min(area.top, y);
                area.right = std::max(area.right, x + 1);
                area.bottom = std::max(area.bottom, y + 1);
                ++area.count;
            }
        }
    return area;
}

/** The files of the writable folder but the game's own, by name, with their bytes. */
std::map<std::string, std::string> storedFiles(const TempFolder& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder / "data", error)) {
        const std::string name = item.path().filename().string();
        bool own = false;
        for (const std::string& ownName : RecommendManage::ownFileNames())
            own = own || ((name == ownName || name.rfind(ownName + ".", 0) == 0) &&
                          ownName != RecommendManage::kCacheFileName);
        if (!own)
            files[name] = folder.read("data/" + name);
    }
    return files;
}

std::vector<std::string> requestedUrls(const Outcome& run, const std::string& tag)
{
    std::vector<std::string> urls;
    for (const Journal::Entry* request : run.lines("http", "request"))
        if (value(*request, "tag") == tag)
            urls.push_back(value(*request, "url"));
    return urls;
}

std::vector<std::string> steady(std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), {"--fixed-dt", "0.0166667", "--seed", "3"});
    return arguments;
}

class ServedCrossPromotion : public CrossPromotion {
protected:
    void SetUp() override
    {
        std::string error;
        folder.write("server/files/icon.png", kIconPng);
        folder.write("server/files/poster.png", kPosterPng);
        TestHttpServer::Options options;
        options.recommendFile = folder / "server/list.json";
        options.filesFolder = folder / "server/files";
        // No date for the daily bonus, whose scene would cover the menu.
        options.todayFile = folder / "server/no-today.txt";
        ASSERT_TRUE(server.start(options, &error)) << error;
    }
    std::string serve(const std::string& document) { return folder.write("server/list.json", document); }

    /**
     * The answers come in real time while the frames run back to back: a run
     * that needs them holds its frames until the journal has `lines` (each
     * "service event", or "service event count"), then runs `frames` more.
     */
    std::vector<std::string> awaiting(const std::vector<std::string>& lines, int frames,
                                      std::vector<std::string> arguments)
    {
        std::string text;
        for (const std::string& line : lines)
            text += "0 await " + line + "\n";
        arguments.insert(arguments.end(), {"--frames", std::to_string(frames), "--script",
                                           script("await" + std::to_string(++m_scripts) + ".txt", text)});
        return steady(arguments);
    }

    TestHttpServer server;

private:
    int m_scripts = 0;
};

} // namespace

TEST_F(ServedCrossPromotion, TheChosenAppsIconIsFetchedOnceShownInTheMenuAndATapOpensItsStorePage)
{
    const std::string document = list(app("123456", server.url("files/icon.png"), server.url("files/poster.png")));
    serve(document);
    // The icon is 40 points square in the top-left corner of the 320 x 480
    // design. Frames run back to back while the answers come in real time:
    // the screenshot and the taps wait until both pictures have come and the
    // icon shows.
    const std::string taps =
        script("taps.txt", "0 await game recommend_image 2\n0 await game recommend_icon\n10 screenshot " +
                               (folder / "first.png") + "\n20 tap 16 464\n30 tap 46 464\n40 tap 16 434\n");
    const long before = static_cast<long>(std::time(nullptr));
    Outcome run = this->run(steady({"--frames", "50", "--server", server.root(), "--script", taps}));
    const long after = static_cast<long>(std::time(nullptr));
    ASSERT_EQ(run.status, 0) << run.err;

    // The list, asked for with the time; the launch and the empty menu each ask once.
    const std::vector<std::string> lists = requestedUrls(run, "GET_JSON");
    ASSERT_FALSE(lists.empty());
    for (const std::string& url : lists) {
        const std::string prefix = server.url("recommend_ios.txt?m=");
        ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
        const std::string seconds = url.substr(prefix.size());
        ASSERT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << url;
        EXPECT_GE(std::atol(seconds.c_str()), before);
        EXPECT_LE(std::atol(seconds.c_str()), after);
    }
    // Each image once, though the app is chosen again as each list arrives.
    EXPECT_EQ(requestedUrls(run, "icon"), std::vector<std::string>{server.url("files/icon.png")});
    EXPECT_EQ(requestedUrls(run, "poster"), std::vector<std::string>{server.url("files/poster.png")});
    EXPECT_EQ(storedFiles(folder), (std::map<std::string, std::string>{{"recommend_ss.json", document + '\0'},
                                                                       {"icon.png", kIconPng + '\0'},
                                                                       {"poster.png", kPosterPng + '\0'}}));
    ASSERT_FALSE(run.lines("game", "recommend_icon").empty()) << run.journalText;
    EXPECT_EQ(value(run.line("game", "recommend_icon"), "aid"), "123456");
    EXPECT_TRUE(magentaAt(folder / "first.png", 2, 2));
    EXPECT_TRUE(magentaAt(folder / "first.png", 77, 77));
    EXPECT_FALSE(magentaAt(folder / "first.png", 82, 30));
    EXPECT_FALSE(magentaAt(folder / "first.png", 30, 82));
    // Only the tap on the icon opens the store page.
    const std::vector<const Journal::Entry*> opened = run.lines("url", "open");
    ASSERT_EQ(opened.size(), 1u) << run.journalText;
    EXPECT_EQ(value(*opened[0], "url"), std::string("itms-apps://") + kStoreHost + "/app/id123456");
    const std::vector<const Journal::Entry*> touches = run.lines("app", "touch");
    ASSERT_FALSE(touches.empty());
    EXPECT_EQ(opened[0]->frame, touches[0]->frame) << "the first tap opens it";

    // The next launch shows the icon from the writable folder without asking for it.
    const std::string shot =
        script("shot.txt", "0 await game recommend_icon\n10 screenshot " + (folder / "second.png") + "\n");
    run = this->run(steady({"--frames", "20", "--server", server.root(), "--script", shot}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(requestedUrls(run, "icon").empty());
    EXPECT_TRUE(requestedUrls(run, "poster").empty());
    EXPECT_TRUE(magentaAt(folder / "second.png", 32, 32));
    EXPECT_EQ(folder.read("data/icon.png"), kIconPng + '\0');
}

TEST_F(ServedCrossPromotion, ATapOnTheIconOpensTheStorePageWheneverTheMenuIsOnTop)
{
    // The daily bonus at launch, then each dialog the menu opens, one after
    // the other: a tap on the icon while it is open, it closed by its close
    // button, a tap on the icon after. The icon's store page opens on the
    // taps that meet the menu on top (the settings fan leaves it on top),
    // never through a dialog or the daily bonus's scene.
    std::string error;
    TestHttpServer::Options options;
    options.recommendFile = folder / "server/list.json";
    options.filesFolder = folder / "server/files";
    ASSERT_TRUE(server.start(options, &error)) << error; // today's date: the daily bonus
    serve(list(app("123456", server.url("files/icon.png"))));
    editState(folder / "data", [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        bank.setIsPlayingGame(true); // start asks first
    });
    const struct {
        const char* name;                 // as the journal names it; the fan is no dialog
        std::vector<const char*> opening; // the taps that open it, 40 frames apart
        const char* close;
    } dialogs[] = {
        {"dailybonus", {}, "290 365"},
        {"shop", {menu::kStore}, "297 447"},
        {"rate", {menu::kRate}, "297 393"},
        {"continue", {menu::kStart}, "287 357"},
        {"fan", {menu::kSettings}, menu::kSettings},
        {"levelscore", {menu::kLevelScore}, "292 426"},
        {"help", {menu::kSettings, menu::kHelp}, "300 460"},
    };
    const char* const icon = "20 460";
    struct IconTap {
        std::string when;
        int frame; // counted from the later of the two awaits, as the script's frames are
        bool opens;
    };
    std::vector<IconTap> iconTaps;
    std::string text = "0 await game daily_date\n0 await game recommend_icon\n";
    int slot = 20;
    for (const auto& dialog : dialogs) {
        int frame = slot;
        for (const char* tap : dialog.opening) {
            text += std::to_string(frame) + " tap " + tap + "\n";
            frame += 40;
        }
        text += std::to_string(slot + 80) + " tap " + icon + "\n" + std::to_string(slot + 100) + " tap " +
                dialog.close + "\n" + std::to_string(slot + 150) + " tap " + icon + "\n";
        iconTaps.push_back({std::string(dialog.name) + " shown", slot + 80, std::string(dialog.name) == "fan"});
        iconTaps.push_back({std::string(dialog.name) + " closed", slot + 150, true});
        slot += 160;
    }
    text += std::to_string(slot) + " quit\n";
    const Outcome run = this->run(steady({"--server", server.root(), "--script", script("dialogs.txt", text)}));
    ASSERT_EQ(run.status, 0) << run.err;
    const unsigned long held = run.lines("app", "awaited").back()->frame;
    std::vector<std::string> shown;
    for (const Journal::Entry* entry : run.lines("game", "dialog_shown"))
        shown.push_back(value(*entry, "name"));
    const std::vector<std::string> named = {"dailybonus", "shop", "rate", "continue", "levelscore", "help"};
    EXPECT_EQ(shown, named) << run.journalText;

    std::vector<unsigned long> opened;
    for (const Journal::Entry* entry : run.lines("url", "open")) {
        EXPECT_EQ(value(*entry, "url"), std::string("itms-apps://") + kStoreHost + "/app/id123456");
        opened.push_back(entry->frame - held);
    }
    size_t opening = 0;
    for (const IconTap& tap : iconTaps) {
        const bool open = std::count(opened.begin(), opened.end(), static_cast<unsigned long>(tap.frame)) == 1;
        EXPECT_EQ(open, tap.opens) << "the tap on the icon with the " << tap.when;
        opening += tap.opens;
    }
    EXPECT_EQ(opened.size(), opening) << run.journalText;
}

TEST_F(ServedCrossPromotion, TheIconIsDrawnAtItsDesignSizeClearOfTheTitleWhateverItsPixels)
{
    // The icon is 40 points across in the top-left corner, left of the
    // title's first letter and above it, whatever its pictures' pixels; a
    // picture that is not square keeps its shape, as wide as the corner.
    const struct {
        int scale;
        int width, height;           // the picture's pixels
        int shownWidth, shownHeight; // in points
    } cases[] = {
        {2, 114, 114, 40, 40},
        {1, 114, 114, 40, 40},
        {2, 64, 32, 40, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " pixels at scale " +
                     std::to_string(c.scale));
        std::filesystem::remove_all(folder / "data");
        const std::string name = "icon" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        folder.write("server/files/" + name, solidPng(c.width, c.height, 255, 0, 255));
        serve(list(app("31", server.url("files/" + name))));
        // Taps just inside the icon's far corner and just beyond its edges.
        const std::string inside =
            std::to_string(c.shownWidth - 2) + " " + std::to_string(480 - c.shownHeight + 2);
        const std::string taps = "0 await game recommend_icon\n10 screenshot " + (folder / "icon.png") +
                                 "\n20 tap " + std::to_string(c.shownWidth + 3) + " 470\n30 tap 10 " +
                                 std::to_string(480 - c.shownHeight - 3) + "\n40 tap " + inside + "\n";
        const Outcome run = this->run(steady({"--frames", "50", "--scale", std::to_string(c.scale), "--server",
                                              server.root(), "--script", script("icon.txt", taps)}));
        ASSERT_EQ(run.status, 0) << run.err;

        const Pixels shot(folder / "icon.png");
        ASSERT_EQ(shot.width, 320 * c.scale);
        const MagentaArea icon = magentaArea(shot);
        EXPECT_EQ(icon.left, 0);
        EXPECT_EQ(icon.top, 0);
        EXPECT_NEAR(icon.right, c.shownWidth * c.scale, 1);
        EXPECT_NEAR(icon.bottom, c.shownHeight * c.scale, 1);
        EXPECT_GE(icon.count, (icon.right - 1) * (icon.bottom - 1)) << "the icon is not whole";

        // No pixel of the title's ink (marked in the menu's background art,
        // whose top is the window's top) under the icon.
        const Pixels ink(std::string(TESSERA_GAME_MARKS_DIR) + "/bg_start-title" + (c.scale == 2 ? "-hd" : "") +
                         ".png");
        ASSERT_EQ(ink.width, shot.width);
        int inked = 0;
        for (int y = icon.top; y < icon.bottom; ++y)
            for (int x = icon.left; x < icon.right; ++x)
                inked += ink.at(x, y)[0] > 127;
        EXPECT_EQ(inked, 0);

        // Only the tap on the icon opens the store page.
        const std::vector<const Journal::Entry*> opened = run.lines("url", "open");
        const std::vector<const Journal::Entry*> touches = run.lines("app", "touch");
        ASSERT_EQ(touches.size(), 6u);
        EXPECT_EQ(opened.size(), 1u) << run.journalText;
        if (!opened.empty()) {
            EXPECT_EQ(opened[0]->frame, touches[4]->frame);
        }
    }
}

TEST_F(ServedCrossPromotion, BadListAnswersShowNoIconAndLeaveTheKeptListAlone)
{
    // The kept list names an app whose icon the server does not have.
    const std::string kept = list(app("77", server.url("files/missing.png"))) + '\0';
    const struct {
        const char* name;
        std::string server;   // the --server address
        std::string document; // what recommend_ios.txt answers at the server's root
    } cases[] = {
        {"a slow server", server.url("slow/30/"), ""},
        {"a server error", server.url("status/500/"), ""},
        {"garbage bytes", server.url("garbage/"), ""},
        {"a dropped connection", server.url("drop/"), ""},
        {"a body over the limit", server.url("large/9000000/"), ""},
        {"an error page", server.root(), "<html>Service Unavailable</html>"},
        {"a list cut short", server.root(), R"({"apps": [)" + app("5", server.url("files/icon.png"))},
        {"a document without apps", server.root(), R"({"version": 2})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        folder.write("data/recommend_ss.json", kept);
        serve(c.document);
        const std::map<std::string, std::string> before = storedFiles(folder);
        // Each answer but the slow one comes within the run.
        const bool slow = c.server.find("/slow/") != std::string::npos;
        const Outcome run = this->run(slow ? steady({"--frames", "120", "--server", c.server})
                                           : awaiting({"game recommend_list"}, 120, {"--server", c.server}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(storedFiles(folder), before);
        EXPECT_TRUE(run.lines("game", "recommend_icon").empty()) << run.journalText;
        for (const Journal::Entry* answer : run.lines("game", "recommend_list"))
            EXPECT_EQ(value(*answer, "stored"), "false");
        EXPECT_TRUE(requestedUrls(run, "icon").size() <= 1u);
    }
}

TEST_F(ServedCrossPromotion, BadImageAnswersShowNoIconAndStoreNoImage)
{
    folder.write("server/files/icon.gif", "GIF89a\x01\x00\x01\x00 and the rest");
    folder.write("server/files/page.png", "<html>Not Found</html>");
    folder.write("server/files/variable_info_file.plist", kIconPng);
    const struct {
        const char* name;
        std::string icon;
        bool asked; // false: the URL names no file an image may be stored in
    } cases[] = {
        {"a missing image", server.url("files/missing.png"), true},
        {"a server error", server.url("status/500/icon.png"), true},
        {"garbage bytes", server.url("garbage/icon.png"), true},
        {"a dropped connection", server.url("drop/icon.png"), true},
        {"a slow server", server.url("slow/30/icon.png"), true},
        {"a body over the limit", server.url("large/9000000/icon.png"), true},
        {"a body that is no image", server.url("large/5000/icon.png"), true},
        {"a GIF", server.url("files/icon.gif"), true},
        {"a page named as a PNG", server.url("files/page.png"), true},
        {"an image named as the game state", server.url("files/variable_info_file.plist"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        const std::string document = list(app("88", c.icon));
        serve(document);
        // The run holds until the icon's answer has come (or, when none is
        // asked for, the list), but for the slow server's.
        const bool slow = c.icon.find("/slow/") != std::string::npos;
        const Outcome run = this->run(slow ? steady({"--frames", "180", "--server", server.root()})
                                           : awaiting({c.asked ? "game recommend_image" : "game recommend_list"},
                                                      60, {"--server", server.root()}));
        ASSERT_EQ(run.status, 0) << run.err;
        // The list is kept; nothing else is.
        EXPECT_EQ(storedFiles(folder),
                  (std::map<std::string, std::string>{{"recommend_ss.json", document + '\0'}}));
        EXPECT_TRUE(run.lines("game", "recommend_icon").empty()) << run.journalText;
        // The start asks for the list twice (the launch, and the menu finding
        // none kept); each list that arrives may fetch the icon once, never more.
        const size_t lists = run.lines("game", "recommend_list").size();
        const size_t fetched = requestedUrls(run, "icon").size();
        if (c.asked) {
            EXPECT_GE(fetched, 1u) << run.journalText;
            EXPECT_LE(fetched, lists) << run.journalText;
        } else {
            EXPECT_EQ(fetched, 0u) << run.journalText;
        }
    }
    EXPECT_NE(folder.read("data/variable_info_file.plist").compare(0, 4, "\x89PNG"), 0);
}

TEST_F(ServedCrossPromotion, AnIconFileThatDoesNotLoadIsDeletedAndFetchedAgain)
{
    const std::string document = list(app("99", server.url("files/icon.png")));
    serve(document);
    // The PNG's signature and header chunk, and its end chunk.
    const std::string head = kIconPng.substr(0, 33);
    const std::string end = kIconPng.substr(kIconPng.size() - 12);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", kIconPng.substr(0, 40)},
        {"junk between a whole image's first and last bytes", head + std::string(60, 'x') + end},
    };
    // Without the server the file is found broken and deleted, and nothing shows.
    TestHttpServer gone;
    std::string error;
    ASSERT_TRUE(gone.start({}, &error)) << error;
    const std::string refused = gone.root();
    gone.stop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        folder.write("data/recommend_ss.json", document + '\0');
        folder.write("data/icon.png", c.bytes + '\0');
        const Outcome run = this->run(awaiting({"game recommend_icon"}, 10, {"--server", refused}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(folder.exists("data/icon.png"));
        EXPECT_EQ(run.lines("game", "recommend_icon").size(), 1u);
        EXPECT_EQ(value(run.line("game", "recommend_icon"), "deleted"), "true");
        EXPECT_EQ(value(run.line("game", "recommend_icon"), "main_thread_decodes"), "0");
    }

    // With it, the icon is fetched again and shows.
    const Outcome run = this->run(awaiting({"game recommend_icon"}, 10, {"--server", server.root()}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(requestedUrls(run, "icon"), std::vector<std::string>{server.url("files/icon.png")});
    EXPECT_EQ(folder.read("data/icon.png"), kIconPng + '\0');
    ASSERT_FALSE(run.lines("game", "recommend_icon").empty()) << run.journalText;
    EXPECT_EQ(value(run.line("game", "recommend_icon"), "aid"), "99");
}

TEST_F(ServedCrossPromotion, AnIconIsKnownByItsBytesWhateverItsNameAndNoIconIsDecodedOnTheMainThread)
{
    std::ifstream in(std::string(TESSERA_TEST_DATA_DIR) + "/textures/quadrants.JPG", std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(jpeg.empty());
    const struct {
        const char* name;
        std::string bytes;
        const char* width;
    } cases[] = {
        {"bigicon", kIconPng, "32"}, // points, at two pixels a point
        {"icon.JPG", jpeg, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        folder.write(std::string("server/files/") + c.name, c.bytes);
        serve(list(app("4242", server.url(std::string("files/") + c.name))));
        const Outcome run = this->run(awaiting({"game recommend_icon"}, 10, {"--server", server.root()}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(folder.read(std::string("data/") + c.name), c.bytes + '\0');
        const std::vector<const Journal::Entry*> shown = run.lines("game", "recommend_icon");
        ASSERT_FALSE(shown.empty()) << run.journalText;
        EXPECT_EQ(value(*shown[0], "aid"), "4242");
        EXPECT_EQ(value(*shown[0], "width"), c.width);
        for (const Journal::Entry* line : shown)
            EXPECT_EQ(value(*line, "main_thread_decodes"), "0");
    }
}

TEST_F(ServedCrossPromotion, AHugeListIsKeptWholeButOnlyItsFirstAppsAreTakenAndJournaled)
{
    // 90,000 apps, under the client's 8 MiB limit on a body.
    const std::string icon = server.url("files/icon.png");
    std::string document = R"({"apps": [)";
    for (int i = 1; i <= 90000; ++i)
        document += std::string(i > 1 ? "," : "") + R"({"aid":")" + std::to_string(i) +
                    R"(","n":"a","fr":"0","i":")" + icon + R"(","p":""})";
    document += "]}";
    ASSERT_LT(document.size(), 8u << 20);
    serve(document);
    // Frames run back to back while the list comes and is read in real time: the run holds until the icon shows.
    const Outcome run =
        this->run(awaiting({"game recommend_list", "game recommend_icon"}, 10, {"--server", server.root()}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.read("data/recommend_ss.json"), document + '\0');

    const std::vector<const Journal::Entry*> stored = run.lines("game", "recommend_list");
    ASSERT_FALSE(stored.empty());
    for (const Journal::Entry* line : stored) {
        EXPECT_EQ(value(*line, "stored"), "true");
        EXPECT_EQ(value(*line, "apps"), "90000");
        EXPECT_EQ(value(*line, "read"), std::to_string(RecommendManage::kMaxListApps));
    }
    // Each choice looks at the first apps only, and its journal lines are as few.
    const std::vector<const Journal::Entry*> choices = run.lines("game", "recommend_choice");
    ASSERT_FALSE(choices.empty());
    for (const Journal::Entry* choice : choices) {
        EXPECT_EQ(value(*choice, "count"), std::to_string(RecommendManage::kMaxListApps));
        EXPECT_LE(std::stoul(value(*choice, "aid")), RecommendManage::kMaxListApps);
    }
    EXPECT_LE(run.lines("url", "can_open").size(), choices.size() * RecommendManage::kMaxListApps);
    ASSERT_FALSE(run.lines("game", "recommend_icon").empty());
    EXPECT_LE(std::stoul(value(run.line("game", "recommend_icon"), "aid")), RecommendManage::kMaxListApps);
}

namespace {

class RecommendIconLayer : public DirectorTestFixture {
protected:
    /** A texture of w x h pixels (points, at one pixel a point). */
    tessera::TSTexture2D* texture(unsigned int w, unsigned int h)
    {
        const std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0xff);
        auto* made = new tessera::TSTexture2D();
        made->initWithData(pixels.data(), tessera::kTexturePixelFormatRGBA8888, w, h,
                           tessera::TSSize(static_cast<float>(w), static_cast<float>(h)));
        made->autorelease();
        return made;
    }
};

} // namespace

TEST_F(RecommendIconLayer, TheIconSitsInTheTopLeftCornerAndAnIconLetGoOfIsReleased)
{
    using namespace tessera;
    RecommendIcon* icon = RecommendIcon::create();
    TSLayer* host = TSLayer::create();
    icon->retain();
    host->retain();
    icon->setTarget(host);
    const float top = m_director->getWinSize().height;

    icon->onIconLoaded(nullptr);
    EXPECT_EQ(icon->getIconSprite(), nullptr);
    EXPECT_EQ(icon->getParent(), nullptr);
    EXPECT_FALSE(icon->isVisible());

    icon->onIconLoaded(texture(16, 16));
    TSSprite* first = icon->getIconSprite();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(icon->getParent(), host);
    EXPECT_TRUE(icon->isVisible());
    // Drawn at the icon's size, whatever the picture's.
    EXPECT_FLOAT_EQ(first->getScale(), RecommendIcon::kIconSize / 16.0f);
    EXPECT_FLOAT_EQ(first->getPosition().x, RecommendIcon::kIconSize / 2);
    EXPECT_FLOAT_EQ(first->getPosition().y, top - RecommendIcon::kIconSize / 2);

    // Another icon of another size and shape: the same sprite, the whole new
    // picture, its longer side the icon's size, the corner kept.
    icon->onIconLoaded(texture(80, 48));
    EXPECT_EQ(icon->getIconSprite(), first);
    EXPECT_EQ(first->getContentSize().width, 80.0f);
    EXPECT_EQ(first->getContentSize().height, 48.0f);
    EXPECT_FLOAT_EQ(first->getScale(), RecommendIcon::kIconSize / 80.0f);
    EXPECT_FLOAT_EQ(first->getPosition().x, RecommendIcon::kIconSize / 2);
    EXPECT_FLOAT_EQ(first->getPosition().y, top - RecommendIcon::kIconSize * 48.0f / 80.0f / 2);

    // A sprite taken out of the layer is let go of when the next icon comes.
    frame(); // the sprite's maker lets go of it at the end of the frame
    first->retain();
    first->removeFromParent();
    icon->onIconLoaded(texture(16, 16));
    EXPECT_NE(icon->getIconSprite(), first);
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();

    // A poster never changes the icon or the app it stands for.
    TSDictionary* entry = TSDictionary::create();
    entry->setObject(TSString::create("5"), "aid");
    icon->nextRecommendSuccess(kRecommandPoster, entry);
    EXPECT_EQ(icon->getCurrentAppInfo(), nullptr);
    icon->removeFromParent();
    icon->release();
    host->release();
}
