/*
 * Checks, row by row, which of the two malloc thresholds tsAllocatorSettingsFor leaves for the
 * program to set, given a tunables text and two environment values. A threshold's flag turns false
 * once the user has set it by either route, and the other threshold's flag does not change with
 * it.
 */
#include <gtest/gtest.h>

#include "tsAllocatorSettings.h"

using namespace tessera;

// The user's own allocator settings win, one threshold at a time; only the
// exact tunable names count.
TEST(AllocatorSettings, UserSettingsWinPerThreshold)
{
    struct Case {
        const char* tunables;
        const char* mmapEnv;
        const char* trimEnv;
        // True where the user left that threshold alone. A null pointer stands for a variable that
        // is not set, while an empty mmapEnv or trimEnv counts as set, as the last row shows.
        bool setsMmap;
        bool setsTrim;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true, true},
        {"", nullptr, nullptr, true, true},
        {"glibc.malloc.mmap_threshold=65536", nullptr, nullptr, false, true},
        {"glibc.malloc.trim_threshold=0", nullptr, nullptr, true, false},
        {"glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=1048576", nullptr, nullptr, true, false},
        {"glibc.malloc.mmap_threshold=1:glibc.malloc.trim_threshold=2", nullptr, nullptr, false, false},
        {"glibc.malloc.check=3:glibc.malloc.tcache_count=0", nullptr, nullptr, true, true},
        // Names that merely start like or contain one of ours.
        {"glibc.malloc.mmap_threshold_x=1:xglibc.malloc.trim_threshold=1", nullptr, nullptr, true, true},
        {"glibc.malloc.mmap_threshold", nullptr, nullptr, true, true},
        {nullptr, "131072", nullptr, false, true},
        {nullptr, nullptr, "131072", true, false},
        {nullptr, "", "", false, false},
    };
    for (const Case& c : cases) {
        const tsAllocatorSettings settings = tsAllocatorSettingsFor(c.tunables, c.mmapEnv, c.trimEnv);
        EXPECT_EQ(settings.mmapThreshold, c.setsMmap) << (c.tunables ? c.tunables : "(none)");
        EXPECT_EQ(settings.trimThreshold, c.setsTrim) << (c.tunables ? c.tunables : "(none)");
    }
}
