// Studio UI files: any bytes read as a UI file give a widget tree or none;
// a tree made draws and goes away whole, whatever its values. The file sits
// beside a copy of the test UI files' sheet and images, so that the images
// it names may load. Runs on a headless GL context of its own.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/TSAutoreleasePool.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "gui/UIWidget.h"
#include "gui/readers/GUIReader.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::requireGLContext("fuzz_ui_file");
    const std::string& folder = fuzz::scratchFolder("ui_file");
    static const bool s_copied = [&folder] {
        std::error_code ec;
        std::filesystem::copy(TESSERA_TEST_DATA_DIR "/gui", folder, std::filesystem::copy_options::recursive, ec);
        return !ec;
    }();
    if (!s_copied)
        abort();
    const std::string input = folder + "screen.ExportJson";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    // What the reader autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    if (ui::Widget* root = extension::GUIReader::sharedReader()->widgetFromJsonFile(input.c_str(), ".plist")) {
        if (extension::GUIReader::sharedReader()->getFilePath() != folder)
            abort();
        root->retain();
        root->onEnter();
        root->visit();
        root->onExit();
        root->cleanup();
        root->release();
    }
    AutoreleasePoolManager::sharedPoolManager()->pop();
    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    TSTextureCache::purgeSharedTextureCache();
    return 0;
}
