// Scratch files for the fuzz targets that go through the file system.
#ifndef TESSERA_TESTS_FUZZ_FUZZ_SCRATCH_H
#define TESSERA_TESTS_FUZZ_FUZZ_SCRATCH_H

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A private folder for this program's files, made under `base` (/tmp by
// default) on the first call (named after `tag`) and removed at exit; the
// path ends in '/'.
inline const std::string& scratchFolder(const char* tag, const char* base = "/tmp")
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = std::string(base) + "/tessera-fuzz-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        folder = pattern + "/";
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

// Writes the bytes as the whole file; false when any of it fails.
inline bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// The whole file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

} // namespace fuzz

#endif
