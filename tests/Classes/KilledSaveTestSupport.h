// Saves killed at any instant (kill -9): a child process saves two versions
// of some of the game's files in turn, without pause, until it is killed;
// each file must then hold one whole version and the game must load.
#ifndef TESSERA_TESTS_CLASSES_KILLEDSAVETESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_KILLEDSAVETESTSUPPORT_H

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"

namespace killedsave {

inline std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** Whether a file is being written in `folder`: beside its place as "." and its name, then renamed. */
inline bool writing(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.')
            return true;
    return false;
}

/**
 * save(0) and save(1) write two versions of each of `files` (in `folder`,
 * ending with "/"), which must differ. Then `rounds` times a child saves
 * save(0), says it is ready, and goes on with save(1), save(0), ... until it
 * is killed: in even rounds after a pause spread over about two saves' time,
 * in odd rounds as soon as a file is being written. Each file must then be
 * one whole version, and loads() must take what is left. The temporary
 * files left behind, kills that came mid-write, are counted into
 * `interruptedWrites` and removed.
 */
inline void killWhileSaving(const std::string& folder, const std::vector<std::string>& files, int rounds,
                            const std::function<void(int)>& save, const std::function<void()>& loads,
                            int& interruptedWrites)
{
    std::map<std::string, std::set<std::string>> versions;
    for (int variant = 0; variant < 2; ++variant) {
        save(variant);
        for (const std::string& name : files)
            versions[name].insert(bytesOf(folder + name));
    }
    for (const std::string& name : files)
        ASSERT_EQ(versions[name].size(), 2u) << name;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        save(i % 2);
    const auto saveTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 10;

    interruptedWrites = 0;
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            save(0);
            const char go = 1;
            if (write(ready[1], &go, 1) != 1)
                _exit(1);
            for (int i = 1;; ++i) {
                save(i % 2);
                tessera::AutoreleasePoolManager::sharedPoolManager()->pop();
            }
        }
        close(ready[1]);
        char go = 0;
        const bool started = read(ready[0], &go, 1) == 1;
        close(ready[0]);
        if (round % 2 == 0) {
            usleep(static_cast<useconds_t>(saveTime.count() * 2 * (round % 10) / 10 + round % 7));
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!writing(folder) && std::chrono::steady_clock::now() < deadline) {
            }
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (const std::string& name : files)
            ASSERT_EQ(versions[name].count(bytesOf(folder + name)), 1u) << name << " after round " << round;
        SCOPED_TRACE("after round " + std::to_string(round));
        loads();
        if (::testing::Test::HasFatalFailure())
            return;

        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string()[0] == '.') {
                ++interruptedWrites;
                std::filesystem::remove(entry.path());
            }
        }
    }
}

} // namespace killedsave

#endif
