#ifndef TESSERA_TESTS_TEMPFOLDER_H
#define TESSERA_TESTS_TEMPFOLDER_H

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"

// A fresh folder under /tmp, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/tessera-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? std::string(made) + "/" : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with "/".
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

    // Writes bytes to a file under the folder, making its parent folders.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string full = m_path + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_path + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const
    {
        struct stat info;
        return stat((m_path + name).c_str(), &info) == 0;
    }

private:
    std::string m_path;
};

// Points the file utilities' resource root, writable and caches folders into
// a fresh temporary folder ("res/", "data/", "cache/") and makes a new shared
// instance; undoes it all at the end.
class FileUtilsSandbox {
public:
    FileUtilsSandbox()
    {
        tessera::TSFileUtils::purgeFileUtils();
        tessera::TSFileUtilsLinux::setResourceRoot(folder / "res");
        tessera::TSFileUtilsLinux::setWritablePath(folder / "data");
        tessera::TSFileUtilsLinux::setCachesPath(folder / "cache");
        std::filesystem::create_directories(folder / "res");
    }
    ~FileUtilsSandbox()
    {
        tessera::TSFileUtils::purgeFileUtils();
        tessera::TSFileUtilsLinux::setResourceRoot("");
        tessera::TSFileUtilsLinux::setWritablePath("");
        tessera::TSFileUtilsLinux::setCachesPath("");
    }
    tessera::TSFileUtils* utils() const { return tessera::TSFileUtils::sharedFileUtils(); }

    TempFolder folder;
};

#endif
