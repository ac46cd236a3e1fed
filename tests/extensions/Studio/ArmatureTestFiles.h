#ifndef TESSERA_TESTS_EXTENSIONS_STUDIO_ARMATURETESTFILES_H
#define TESSERA_TESTS_EXTENSIONS_STUDIO_ARMATURETESTFILES_H

// Armature configuration files under a sandboxed resource root, read through
// the data manager and removed again at the end of each test.

#include <string>
#include <vector>

#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "TempFolder.h"

namespace tessera_test {

class ArmatureFileSet {
public:
    ~ArmatureFileSet()
    {
        for (const std::string& path : m_loaded)
            manager()->removeArmatureFileInfo(path.c_str());
    }

    static tessera::extension::TSArmatureDataManager* manager()
    {
        return tessera::extension::TSArmatureDataManager::sharedArmatureDataManager();
    }

    /** Writes `text` to `path` (relative to the resource root). */
    void write(const std::string& path, const std::string& text) { files.folder.write("res/" + path, text); }

    /** Writes and reads the file through the data manager. */
    void load(const std::string& path, const std::string& text)
    {
        write(path, text);
        load(path);
    }
    void load(const std::string& path)
    {
        m_loaded.push_back(path);
        manager()->addArmatureFileInfo(path.c_str());
    }
    void unload(const std::string& path) { manager()->removeArmatureFileInfo(path.c_str()); }

    FileUtilsSandbox files;

private:
    std::vector<std::string> m_loaded;
};

} // namespace tessera_test

#endif
