#ifndef TESSERA_PLATFORM_LINUX_TSALLOCATORSETTINGS_H
#define TESSERA_PLATFORM_LINUX_TSALLOCATORSETTINGS_H

#include <cstddef>

namespace tessera {

/*
 * The C library's allocator settings that the engine makes on Linux.
 *
 * The GL driver (Mesa, llvmpipe above all) allocates and frees large command
 * and upload buffers every frame. With glibc's default thresholds each large
 * block is a fresh mmap, and the heap's free top is handed back to the
 * system after every frame, so the next frame takes thousands of minor page
 * faults to get the same memory back. Raising the mmap threshold
 * keeps those blocks in the heap and raising the trim threshold keeps the
 * heap's memory between frames; the peak stays what the frames need.
 *
 * The settings are made once, when the engine's library is loaded, before
 * any GL context exists, in every program that links the engine. A setting
 * the user gives through GLIBC_TUNABLES (glibc.malloc.mmap_threshold,
 * glibc.malloc.trim_threshold) or through MALLOC_MMAP_THRESHOLD_ /
 * MALLOC_TRIM_THRESHOLD_ wins: the engine then leaves that one alone.
 */

/** Blocks below this size come from the heap rather than from their own mmap. */
constexpr size_t kAllocatorMmapThreshold = 32u * 1024 * 1024;
/** The heap gives its free top back to the system only beyond this size. */
constexpr size_t kAllocatorTrimThreshold = 256u * 1024 * 1024;

/** Which thresholds the engine sets: those the user's environment does not set. */
struct tsAllocatorSettings {
    bool mmapThreshold = false;
    bool trimThreshold = false;
};

/**
 * The thresholds the engine sets for the given environment values (null
 * when a variable is not set): `glibcTunables` is GLIBC_TUNABLES, the other
 * two MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_.
 */
tsAllocatorSettings tsAllocatorSettingsFor(const char* glibcTunables, const char* mallocMmapThreshold,
                                           const char* mallocTrimThreshold);

/** The thresholds the engine set at start-up (and the C library accepted). */
tsAllocatorSettings tsAppliedAllocatorSettings();

} // namespace tessera

#endif
