#ifndef TESSERA_STARS_BASE_SHELLOPTIONS_H
#define TESSERA_STARS_BASE_SHELLOPTIONS_H

#include <string>
#include <vector>

/**
 * The settings tessera-stars runs with: the shell reads them from its command
 * line (shell/CommandLine.h) and sets them before anything else runs; every
 * part of the game may read them.
 */
struct ShellOptions {
    std::string resources; // resource root; empty: Resources/ beside the program
    std::string writable;  // writable folder, absolute; empty: $XDG_DATA_HOME/tessera-stars/
    int width = 320;       // screen in points
    int height = 480;
    bool sizeGiven = false;  // --size given
    double scale = 2.0;      // pixels per point
    bool scaleGiven = false; // --scale given; without it or --size, a window on a display fits the display
    bool tablet = false;     // --device tablet
    std::string language;    // locale text; empty: from the environment
    std::string systemVersion = "7.0";
    bool headless = false;
    bool drawOnlyScreenshots = false; // --draw screenshots
    bool quitAfterFrames = false;     // --frames given
    unsigned long frames = 0;
    double fixedFrameTime = 0.0; // --fixed-dt; 0: real time
    bool seeded = false;         // --seed given
    unsigned int seed = 0;
    std::string script;
    std::string journal;                    // empty: <writable>/platform/journal.log
    bool openUrls = false;                  // hand http and https links to xdg-open
    std::vector<std::string> installedApps; // URL schemes that other apps answer to
    std::string mailResult = "sent";        // the user's choice in the mail composer
    bool answerAlerts = false;              // --alert-frames given
    unsigned long alertFrames = 0;
    std::string board;             // --board: a fixed board's file
    std::vector<int> boardColours; // its 100 colours by row * 10 + col; empty: drawn
    std::string server;            // --server: the maker's server address; empty: Info.plist's
    std::string caFile;            // --ca-file: a CA certificate trusted beside the system's store

    // Game Center: signed-in, fails (the sign-in) or unavailable.
    std::string gameCenter = "signed-in";
    // Whether the ad networks have ads: fill or no-fill.
    std::string ads = "fill";

    /** The frame in pixels: the screen times the scale, rounded. */
    int frameWidth() const;
    int frameHeight() const;

    /** What is wrong with the options as a whole ("" when nothing). */
    std::string check() const;

    /** The seed of the game's random numbers: --seed, else the time. */
    unsigned int randomSeed() const;

    /** The options of the running program (defaults until the shell sets them). */
    static const ShellOptions& current();
    static void setCurrent(const ShellOptions& options);
};

#endif
