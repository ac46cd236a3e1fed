/*
 * Raises two glibc malloc thresholds during static initialisation, leaving alone each one the
 * environment sets. The choice comes from the environment strings alone; mallopt then applies it,
 * and a refused threshold has its flag cleared. The outcome stays in one constant for later
 * callers.
 */
#include "platform/linux/tsAllocatorSettings.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessera {

namespace {

/** True when the colon-separated `name=value` list sets `name`. */
bool tunablesSet(const char* tunables, const char* name)
{
    if (!tunables)
        return false;
    const size_t length = std::strlen(name);
    const char* entry = tunables;
    while (*entry) {
        const char* end = std::strchr(entry, ':');
        if (!end)
            end = entry + std::strlen(entry);
        // The length test keeps entry[length] inside this entry, and the '=' rejects longer names:
        // a search for "a.b" accepts "a.b=1" but skips "a.bc=1".
        if (static_cast<size_t>(end - entry) > length && std::strncmp(entry, name, length) == 0 &&
            entry[length] == '=')
            return true;
        entry = *end ? end + 1 : end;
    }
    return false;
}

tsAllocatorSettings applyAllocatorSettings()
{
    tsAllocatorSettings settings =
        tsAllocatorSettingsFor(std::getenv("GLIBC_TUNABLES"), std::getenv("MALLOC_MMAP_THRESHOLD_"),
                               std::getenv("MALLOC_TRIM_THRESHOLD_"));
#if defined(__GLIBC__)
    if (settings.mmapThreshold)
        settings.mmapThreshold = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kAllocatorMmapThreshold)) == 1;
    if (settings.trimThreshold)
        settings.trimThreshold = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kAllocatorTrimThreshold)) == 1;
#else
    // Without glibc nothing was set, so both flags go back to false.
    settings = tsAllocatorSettings();
#endif
    return settings;
}

// Made when the library is loaded: before main, so before any GL context.
const tsAllocatorSettings s_applied = applyAllocatorSettings();

} // namespace

tsAllocatorSettings tsAllocatorSettingsFor(const char* glibcTunables, const char* mallocMmapThreshold,
                                           const char* mallocTrimThreshold)
{
    tsAllocatorSettings settings;
    // Only null counts as unset: a variable that is present but empty still keeps the engine from
    // setting this threshold.
    settings.mmapThreshold = !mallocMmapThreshold && !tunablesSet(glibcTunables, "glibc.malloc.mmap_threshold");
    settings.trimThreshold = !mallocTrimThreshold && !tunablesSet(glibcTunables, "glibc.malloc.trim_threshold");
    return settings;
}

tsAllocatorSettings tsAppliedAllocatorSettings()
{
    // A static initialiser that runs before that of s_applied reads both flags as false.
    return s_applied;
}

} // namespace tessera
