// The Game Center stand-in's files in the writable folder (achievements.tsv,
// leaderboard.tsv), given any bytes: they are read without crashing, every
// achievement read has a name and a finite progress, and recording one more
// keeps every achievement that was read, with its progress: the one recorded
// takes the progress reported unless the file already holds more (progress
// never goes down).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/MainThreadQueue.h"
#include "files/TSFileUtils.h"
#include "fuzz_scratch.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "services/GameCenterService.h"

namespace {

std::map<std::string, double> loadAchievements()
{
    std::map<std::string, double> loaded;
    GameCenterService::sharedService()->loadAchievements(
        [&loaded](const std::vector<GameCenterService::Achievement>& achievements, const std::string& error) {
            if (!error.empty())
                std::abort();
            for (const GameCenterService::Achievement& achievement : achievements) {
                if (achievement.identifier.empty() || !std::isfinite(achievement.percentComplete) ||
                    loaded.count(achievement.identifier))
                    std::abort();
                loaded[achievement.identifier] = achievement.percentComplete;
            }
        });
    MainThreadQueue::sharedQueue()->drain();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string writable = [] {
        const std::string folder = fuzz::scratchFolder("game-center-files");
        tessera::TSFileUtilsLinux::setWritablePath(folder);
        std::filesystem::create_directories(folder + "platform");
        GameCenterService::sharedService()->authenticate(nullptr);
        MainThreadQueue::sharedQueue()->drain();
        return folder;
    }();
    const std::string platform = writable + "platform/";
    if (!fuzz::writeFile(platform + GameCenterService::kAchievementsFile, data, size) ||
        !fuzz::writeFile(platform + GameCenterService::kScoresFile, data, size))
        std::abort();

    long long best = 0;
    GameCenterService::sharedService()->bestScore("board", GameCenterService::kTimeScopeWeek, best);
    auto query = std::make_shared<GameCenterService::LeaderboardQuery>();
    query->identifier = "board";
    GameCenterService::sharedService()->loadScores(query, nullptr);
    MainThreadQueue::sharedQueue()->drain();
    for (size_t i = 1; i < query->scores.size(); ++i)
        if (query->scores[i].value > query->scores[i - 1].value)
            std::abort();

    std::map<std::string, double> before = loadAchievements();
    GameCenterService::sharedService()->reportAchievement({"fuzz", 50.0}, [](const std::string& error) {
        if (!error.empty())
            std::abort();
    });
    MainThreadQueue::sharedQueue()->drain();
    const auto held = before.find("fuzz");
    before["fuzz"] = held == before.end() ? 50.0 : std::max(held->second, 50.0);
    if (loadAchievements() != before)
        std::abort();
    return 0;
}
