// Saves killed at any instant (kill -9): a child process saves two versions
// of some of the game's files in turn, without pause, until it is killed;
// each file must then hold one whole version and the game must load. Or a
// program killed at a given step of its writes, counted by the files made
// or renamed into its folder.
#ifndef TESSERA_TESTS_CLASSES_KILLEDSAVETESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_KILLEDSAVETESTSUPPORT_H

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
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

/** Whether a file (or folder) is being written in `folder`: beside its place as "." and its name, then renamed. */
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
 * files or folders left behind, kills that came mid-write, are counted into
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
                std::filesystem::remove_all(entry.path());
            }
        }
    }
}

/** A program started and, maybe, killed by killAfterFileEvents. */
struct WatchedRun {
    pid_t pid = -1;
    bool killed = false;
};

/**
 * Starts a program through `start` while watching `folder` for files made
 * or renamed into it (inotify); once one named `trigger` has come, kills
 * the program with SIGKILL as soon as `after` more have come (0: at once).
 * The program is left for its caller to wait for; `killed` is false when it
 * ended first or the trigger did not come within a minute.
 */
inline WatchedRun killAfterFileEvents(const std::string& folder, const std::function<pid_t()>& start,
                                      const std::string& trigger, int after)
{
    WatchedRun run;
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0)
        return run;
    if (inotify_add_watch(watcher, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(watcher);
        return run;
    }
    run.pid = start();
    int since = -1; // events since the trigger; -1 before it
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    alignas(inotify_event) char buffer[8192];
    while (run.pid > 0 && !run.killed && std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {watcher, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) {
            // Ended without the kill? Left waitable for the caller.
            siginfo_t info = {};
            if (waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == run.pid)
                break;
            continue;
        }
        for (ssize_t got; !run.killed && (got = read(watcher, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got && !run.killed;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (since >= 0)
                    ++since;
                else if (event->len && trigger == event->name)
                    since = 0;
                if (since >= after) {
                    kill(run.pid, SIGKILL);
                    run.killed = true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
    close(watcher);
    return run;
}

} // namespace killedsave

#endif
