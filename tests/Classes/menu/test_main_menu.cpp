// The main menu, through the program: taps on its buttons at their design
// points and what follows, read from the journal and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "textures/TSImage.h"

using namespace tessera_test;

namespace {

using Menu = GameProgramTest;

/** The game's and the platform's answers to the menu, "service event key=value..." in order. */
std::vector<std::string> answers(const Outcome& run)
{
    // Keeps only the journal entries a menu tap is judged by and writes each as one line, in
    // journal order, so a test compares a whole run with a list and an extra, lost or reordered
    // answer fails it.
    std::vector<std::string> lines;
    for (const Journal::Entry& entry : run.journal) {
        // Analytics entries count only when their type field is "event", so hits of another type
        // never reach the expected lists.
        const bool wanted =
            (entry.service == "game" &&
             (entry.event == "dialog" || entry.event == "dialog_shown" || entry.event == "scene")) ||
            entry.service == "gamecenter" || entry.service == "url" ||
            (entry.service == "analytics" && value(entry, "type") == "event");
        if (!wanted)
            continue;
        std::string line = entry.service + " " + entry.event;
        // The fields follow in the order the entry holds them, so an expected line must list them
        // in that order, and an empty field still leaves its "key=" at the end, as label does
        // below. The three keys skipped here never appear in a line. The bound name value hides
        // the helper function value() used above.
        for (const auto& [key, value] : entry.fields)
            if (key != "tracker" && key != "handed" && key != "reason")
                line += " " + key + "=" + value;
        lines.push_back(line);
    }
    return lines;
}

/** A script of taps, one every 40 frames from frame 10 (the fan opens in 0.3 s, a bubble bursts in 0.27 s). */
std::string taps(const std::vector<const char*>& points)
{
    std::string text;
    // Three points give taps at frames 10, 50 and 90. At 60 frames a second the gap of 40 frames
    // is about 0.67 s, longer than either animation, so each tap meets a menu that has settled.
    int frame = 10;
    for (const char* point : points) {
        text += std::to_string(frame) + " tap " + point + "\n";
        frame += 40;
    }
    return text;
}

} // namespace

// Each case runs the whole program on a fresh data folder with a prepared state and compares
// everything answers() keeps. An empty expected list therefore means that the tap led to none of
// those entries.
TEST_F(Menu, EachButtonDoesWhatItStandsForOnceItsBubbleHasBurst)
{
    using State = std::function<void(VariableBank&)>;
    // Changes nothing, so the case runs on the state that a fresh data folder gives; the other
    // start cases clear the first-game flag because the help would otherwise come first.
    const State firstGame = [](VariableBank&) {};
    const State noGame = [](VariableBank& bank) { bank.setIsFirstTimeGame(false); };
    const State inProgress = [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        bank.setIsPlayingGame(true);
    };
    const State bestOf500 = [](VariableBank& bank) { bank.setHighestScore(500); };
    const State rated = [](VariableBank& bank) { bank.setIsRated(true); };
    const std::string leaderboardEvent =
        "analytics hit type=event screen=MainMenu category=GameCenter action=Click label=";
    const std::string ratingPage = "url open url=itms-apps://store.tessera-stars.invalid/app/id100000001";

    const struct {
        const char* name;
        State state;
        // Passed to setRatingEntered before the launch. The case that sets it finds the rate
        // button in the settings fan and has to open the fan first; the other rate case taps it
        // beside the best score.
        bool ratingSeen;
        std::vector<const char*> taps;
        std::vector<std::string> answers;
    } cases[] = {
        {"start, the very first game: the help first",
         firstGame,
         false,
         {menu::kStart},
         {"game dialog_shown name=help buttons=btn_contact@70,410;btn_hclose@300,460"}},
        {"start, no game in progress", noGame, false, {menu::kStart}, {"game scene name=play from_type=1"}},
        {"start, a game in progress: confirm first",
         inProgress,
         false,
         {menu::kStart},
         {"game dialog_shown name=continue buttons=btn_close@287,357;btn_common@160,250;btn_common#2@160,205"}},
        {"continue", inProgress, false, {menu::kContinue}, {"game scene name=play from_type=3"}},
        {"no continue button without a game in progress", noGame, false, {menu::kContinue}, {}},
        {"level scores",
         noGame,
         false,
         {menu::kLevelScore},
         {"game dialog_shown name=levelscore buttons=btnClose@292,426"}},
        {"store",
         noGame,
         false,
         {menu::kStore},
         {"game dialog name=shop", "game dialog_shown name=shop "
                                   "buttons=btn_close@297,447;btn_buy@239,390;btn_buy#2@239,330;btn_buy#3@239,"
                                   "270;btn_buy#4@239,210"}},
        {"leaderboard, best score 0: sent once, at the tap",
         noGame,
         false,
         {menu::kLeaderboard},
         {"gamecenter submit_score score=0", "gamecenter show_leaderboard", leaderboardEvent}},
        {"leaderboard, best score 500: at build, at the tap and after the burst",
         bestOf500,
         false,
         {menu::kLeaderboard},
         {"gamecenter submit_score score=500", "gamecenter submit_score score=500",
          "gamecenter submit_score score=500", "gamecenter show_leaderboard", leaderboardEvent}},
        {"rate, beside the best score",
         noGame,
         false,
         {menu::kRate},
         {"game dialog_shown name=rate buttons=btn_common@160,210;btn_common#2@160,160;btn_close@297,393"}},
        {"rate, in the settings fan, already rated: the store page",
         rated,
         true,
         {menu::kSettings, menu::kRateInFan},
         {ratingPage}},
        {"help, in the settings fan",
         noGame,
         false,
         {menu::kSettings, menu::kHelp},
         {"game dialog_shown name=help buttons=btn_contact@70,410;btn_hclose@300,460"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // State left by the previous case, such as a game in progress or a best score, would
        // change what the menu shows, so the folder goes first and the state is written before the
        // program starts.
        std::filesystem::remove_all(folder / "data");
        editState(folder / "data", c.state);
        setRatingEntered(folder / "data", c.ratingSeen);
        // The call needs this->, since the variable being declared is also named run and hides the
        // member function within its own initializer. The 100 frames leave 50 after a second tap
        // at frame 50, enough for its burst and the answer.
        const Outcome run = this->run({"--frames", "100", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
                                       script("taps.txt", taps(c.taps))});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(answers(run), c.answers) << run.journalText;
    }
}

TEST_F(Menu, TheButtonActsAfterItsBubbleHasBurst)
{
    // Without this the start button would open the help, and there would be no scene entry to
    // time.
    editState(folder / "data", [](VariableBank& bank) { bank.setIsFirstTimeGame(false); });
    const Outcome run = this->run({"--frames", "40", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
                                   script("taps.txt", taps({menu::kStart}))});
    ASSERT_EQ(run.status, 0) << run.err;
    // The tap ends at frame 11; five burst frames of 0.033 s and a pause of 0.1 s follow.
    const auto clicks = run.lines("audio", "effect_play");
    // Stops the test here if nothing was played, since the next lines read the first element.
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(value(*clicks[0], "name"), "button_click.mp3");
    EXPECT_EQ(clicks[0]->frame, 11u);
    const Journal::Entry& scene = run.line("game", "scene");
    // Five frames of 0.033 s and the 0.1 s pause make 0.265 s, or about 15.9 frames of 1/60 s.
    // Counted from frame 11 the scene may come at frames 26 to 29, which leaves room for rounding
    // to whole frames but fails if the action comes at the tap itself.
    EXPECT_GE(scene.frame, 11u + 15);
    EXPECT_LE(scene.frame, 11u + 18);
}

// The second tap comes 4 frames after the first, while the first bubble is still in its burst of
// about 16 frames. Neither tap may cancel or replace the other's action, and the answers must come
// in the order of the taps.
TEST_F(Menu, TwoButtonsTappedWithinOneBurstEachDoWhatTheyStandFor)
{
    editState(folder / "data", [](VariableBank& bank) { bank.setIsFirstTimeGame(false); });
    const Outcome run =
        this->run({"--frames", "60", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
                   script("taps.txt", std::string("10 tap ") + menu::kStore + "\n14 tap " + menu::kStart + "\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {
        "game dialog name=shop",
        "game dialog_shown name=shop "
        "buttons=btn_close@297,447;btn_buy@239,390;btn_buy#2@239,330;btn_buy#3@239,270;"
        "btn_buy#4@239,210",
        "game scene name=play from_type=1"};
    EXPECT_EQ(answers(run), expected) << run.journalText;
}

TEST_F(Menu, TheSoundSwitchSilencesTheEffectsAndTheMusicSwitchTheMusicAcrossLaunches)
{
    // Writes each audio entry as its frame, its event and then its volume or, failing that, its
    // name. Preloads and the popsup.mp3 effect are left out, so the lists hold what the switches
    // and taps cause.
    const auto soundsAndMusic = [](const Outcome& run) {
        std::vector<std::string> lines;
        for (const Journal::Entry& entry : run.journal)
            if (entry.service == "audio" && entry.event != "effect_preload" &&
                !(entry.event == "effect_play" && value(entry, "name") == "popsup.mp3"))
                lines.push_back(std::to_string(entry.frame) + " " + entry.event +
                                (entry.find("volume") ? " " + value(entry, "volume")
                                 : entry.find("name") ? " " + value(entry, "name")
                                                      : ""));
        return lines;
    };

    // Sound off: no click, effects at 0. Music off: a click first, then the music stops.
    Outcome run =
        this->run({"--frames", "100", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
                   script("off.txt", taps({menu::kSettings, menu::kSound}) + "90 tap " + menu::kMusic + "\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The taps start at frames 10, 50 and 90 and take effect one frame later. Frame 51 has no
    // click because the sound goes off before one could play, while the music switch still clicks
    // at 91.
    std::vector<std::string> expected = {"0 music_play", "11 effect_play button_click.mp3", "51 effects_volume 0",
                                         "91 effect_play button_click.mp3", "91 music_stop"};
    EXPECT_EQ(soundsAndMusic(run), expected) << run.journalText;
    // Reads what the program saved, not only what it played, because the second launch below
    // depends on it.
    readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_FALSE(bank.getIsPlaySounds());
        EXPECT_FALSE(bank.getIsPlayMusic());
    });

    // The next launch starts silent and without music; sound on again
    // restores the saved volume before its click, music on starts it.
    run = this->run({"--frames", "100", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
                     script("on.txt", taps({menu::kSettings, menu::kSound}) + "90 tap " + menu::kMusic + "\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The order within a frame matters: at 51 the volume must be back at 1 before the click plays.
    expected = {"0 effects_volume 0",
                "11 effect_play button_click.mp3",
                "51 effects_volume 1",
                "51 effect_play button_click.mp3",
                "91 effect_play button_click.mp3",
                "91 music_play",
                "100 music_volume 0"};
    EXPECT_EQ(soundsAndMusic(run), expected) << run.journalText;
    readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_TRUE(bank.getIsPlaySounds());
        EXPECT_TRUE(bank.getIsPlayMusic());
    });
}

namespace {

/** A picture read back: its pixels' RGB, x from the left and y from the top. */
class Picture {
public:
    // The new image belongs to this object, which releases it in the destructor also when loading
    // failed. Check ok() before reading sizes or pixels.
    explicit Picture(const std::string& path) : m_image(new tessera::TSImage())
    {
        m_ok = m_image->initWithImageFileThreadSafe(path.c_str());
    }
    ~Picture() { m_image->release(); }
    // A copy would share the pointer and release the same image twice.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return m_ok; }
    int width() const { return m_image->getWidth(); }
    int height() const { return m_image->getHeight(); }
    // Returns a pointer to the first byte of a pixel in rows stored one after the other. The
    // caller keeps x and y within the picture, as nothing is checked here, and the pointer is good
    // only while the Picture lives.
    const unsigned char* at(int x, int y) const
    {
        // A pixel takes 4 bytes with alpha and 3 without. In a picture 320 wide without alpha, the
        // pixel at 10, 2 starts at byte (2 * 320 + 10) * 3 = 1950.
        const size_t channels = m_image->hasAlpha() ? 4 : 3;
        return m_image->getData() + (static_cast<size_t>(y) * static_cast<size_t>(width()) + x) * channels;
    }

private:
    tessera::TSImage* m_image;
    bool m_ok = false;
};

} // namespace

// Computes where each fan button must lie, then checks two things there: no title ink under its
// rectangle, and a clear difference between the screenshots before and after the fan opened. The
// second keeps the first from passing on a spot where no button is.
TEST_F(Menu, TheOpenSettingsFanLeavesTheTitleInkClearAtBothResolutions)
{
    // The fan: 120 points around the settings button, 30 degrees apart, or
    // 25 with the rate button (40 points across) as its fourth; the others
    // are 44 points across.
    const float settingsX = 40.0f;
    const float settingsY = 225.0f;
    for (const int scale : {1, 2}) {
        for (const bool rateInFan : {false, true}) {
            SCOPED_TRACE(std::string("scale ") + std::to_string(scale) + (rateInFan ? ", rate in the fan" : ""));
            std::filesystem::remove_all(folder / "data");
            editState(folder / "data", [](VariableBank& bank) { bank.setIsFirstTimeGame(false); });
            setRatingEntered(folder / "data", rateInFan);
            const std::string closed = folder / "closed.png";
            const std::string open = folder / "open.png";
            // The first screenshot comes before the tap at frame 10. The second, at frame 60,
            // comes well after the fan's 0.3 s, about 18 frames, and the limit of 62 frames still
            // lets it be taken.
            const Outcome run =
                this->run({"--scale", std::to_string(scale), "--frames", "62", "--fixed-dt", "0.0166667", "--seed",
                           "1", "--script",
                           script("fan.txt", "5 screenshot " + closed + "\n10 tap " + menu::kSettings +
                                                 "\n60 screenshot " + open + "\n")});
            ASSERT_EQ(run.status, 0) << run.err;

            // The title's ink in the background art, whose top is the window's top.
            const std::string suffix = scale == 2 ? "-hd" : "";
            Picture ink(std::string(TESSERA_GAME_MARKS_DIR) + "/bg_start-title" + suffix + ".png");
            Picture before(closed);
            Picture after(open);
            // These checks must stop the test on failure, because the loops below read pixels by
            // position.
            ASSERT_TRUE(ink.ok() && before.ok() && after.ok());
            // The ink picture and the screenshot must have the same width in pixels, so that one x
            // and y means the same place in both.
            ASSERT_EQ(ink.width(), 320 * scale);
            ASSERT_EQ(after.width(), 320 * scale);
            ASSERT_EQ(after.height(), 480 * scale);

            const double step = (rateInFan ? 25.0 : 30.0) * M_PI / 180.0;
            for (int button = 1; button <= (rateInFan ? 4 : 3); ++button) {
                SCOPED_TRACE("button " + std::to_string(button));
                const float half = (button == 4 ? 20.0f : 22.0f) * static_cast<float>(scale);
                // The centre in pixels of the picture. At scale 1 with three buttons, button 1 at
                // 30 degrees has its centre at 40 + 120 * 0.866 = 143.9 across and 480 - 225 - 120
                // * 0.5 = 195 down.
                const float cx = (settingsX + 120.0f * static_cast<float>(std::cos(button * step))) * scale;
                // Design points count up from the bottom and picture rows down from the top, so
                // the height is turned over before scaling.
                const float cy =
                    (480.0f - settingsY - 120.0f * static_cast<float>(std::sin(button * step))) * scale;
                // Rounding outwards takes in pixels the button covers only in part. For button 1
                // above, 143.9 - 22 and 143.9 + 22 give columns 121 up to, but not including, 166.
                const int left = static_cast<int>(std::floor(cx - half));
                const int right = static_cast<int>(std::ceil(cx + half));
                const int top = static_cast<int>(std::floor(cy - half));
                const int bottom = static_cast<int>(std::ceil(cy + half));
                int inked = 0;
                int changed = 0;
                int inner = 0;
                // The rectangle is cut to the picture so that at() stays in range. This is needed:
                // the fourth button, at 100 degrees, has its centre 19.2 points across and a half
                // width of 20, so its left edge comes out at -1.
                for (int y = std::max(0, top); y < std::min(480 * scale, bottom); ++y) {
                    for (int x = std::max(0, left); x < std::min(320 * scale, right); ++x) {
                        // A pixel counts as ink when its red value is in the upper half of the
                        // range.
                        inked += ink.at(x, y)[0] > 127;
                        // The button is drawn there: its middle changed when the fan opened.
                        if (std::fabs(x + 0.5f - cx) < half / 2 && std::fabs(y + 0.5f - cy) < half / 2) {
                            // Counts pixels whose centre, hence the added 0.5, lies in the middle
                            // half of the button each way, so that background showing round its
                            // edges does not weigh in.
                            ++inner;
                            const unsigned char* a = before.at(x, y);
                            const unsigned char* b = after.at(x, y);
                            // A pixel has changed when its three colour differences add up to more
                            // than 48 of the possible 765, so slight differences in shade do not
                            // count.
                            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48;
                        }
                    }
                }
                EXPECT_EQ(inked, 0) << "pixels of title ink under the button's rectangle (" << left << ", " << top
                                    << ") to (" << right << ", " << bottom << ")";
                // More than three quarters of the middle must have changed. A button 44 pixels
                // across has a middle of 22 by 22, or 484 pixels, so at least 364 are needed; an
                // empty middle fails too, as 0 is not greater than 0.
                EXPECT_GT(changed, inner * 3 / 4) << "the button is not drawn at (" << cx << ", " << cy << ")";
            }
        }
    }
}

TEST_F(Menu, TheShopOverTheMenuCreditsItsPacksStaysOpenAndGivesTheButtonsBackWhenItGoes)
{
    // Script points are written "x y". These are the places of btn_buy, btn_buy#2 and btn_close in
    // the shop's dialog_shown entry of the first test, and must change with them.
    const char* const kShop5000 = "239 390";
    const char* const kShop20000 = "239 330";
    const char* const kShopClose = "297 447";
    editState(folder / "data", [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        bank.setCoins(100);
    });
    // The taps come at frames 10, 50, 90, 130 and 170: open, buy, buy, close, open again. The quit
    // at frame 300 ends the run before its limit of 400.
    std::string text = taps({menu::kStore, kShop5000, kShop20000, kShopClose, menu::kStore});
    text += "250 tap " + std::string(kShopClose) + "\n300 quit\n";
    const Outcome run = this->run(
        {"--frames", "400", "--fixed-dt", "0.0166667", "--seed", "1", "--script", script("taps.txt", text)});
    ASSERT_EQ(run.status, 0) << run.err;

    // Opened again after the close button: the menu takes taps again and its
    // store bubble is back.
    std::vector<unsigned long> shown, closed;
    // Collects the frames at which the shop was shown and closed; other dialogs are passed over by
    // name.
    for (const Journal::Entry& entry : run.journal)
        if (entry.service == "game" && value(entry, "name") == "shop") {
            if (entry.event == "dialog_shown")
                shown.push_back(entry.frame);
            else if (entry.event == "dialog_closed")
                closed.push_back(entry.frame);
        }
    ASSERT_EQ(shown.size(), 2u) << run.journalText;
    EXPECT_LT(shown[0], 50u);
    // The second store tap ends at frame 171, and the shop may only follow after its bubble has
    // burst.
    EXPECT_GT(shown[1], 171u);
    // Closing has no burst to wait for, so the frames are exact: one after the taps at 130 and
    // 250.
    EXPECT_EQ(closed, (std::vector<unsigned long>{131, 251}));

    // Each pack clicks and rings the coins in; the shop stays open (the
    // rising bubbles make their own sound).
    std::vector<std::string> sounds;
    // Frames 51 to 139 hold both purchases and the first close, and leave out the store button's
    // own clicks before and after.
    for (const Journal::Entry* entry : run.lines("audio", "effect_play"))
        if (entry->frame > 50 && entry->frame < 140 && value(*entry, "name") != "popsup.mp3")
            sounds.push_back(std::to_string(entry->frame) + " " + value(*entry, "name"));
    const std::vector<std::string> expected = {"51 button_click.mp3", "51 money_receive.mp3",
                                               "91 button_click.mp3", "91 money_receive.mp3",
                                               "131 button_click.mp3"};
    EXPECT_EQ(sounds, expected) << run.journalText;
    // The 100 coins set at the start plus 5000 and 20000: each pack is credited exactly once and
    // the total is saved.
    readState(folder / "data", [](const VariableBank& bank) { EXPECT_EQ(bank.getCoins(), 25100); });
}
