// Studio UI files: any bytes read as a UI file give a widget tree or none;
// a tree made is laid out and drawn at two sizes and goes away whole,
// whatever its values, so that a layout whose work grows without bound with
// the tree's depth runs out of the fuzzer's time. The file sits beside a copy
// of the test UI files' sheet and images, so that the images it names may
// load. Runs on a headless GL context of its own.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/TSAutoreleasePool.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "gui/UIWidget.h"
#include "gui/readers/GUIReader.h"
#include "labels/TSLabelTTF.h"
#include "scene/TSNode.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

namespace {

/**
 * The GL context, the copy of the test images, and the font lookup, whose
 * library keeps its configuration for good once asked: made before the
 * first input where the fuzzer allows, so that no input's leak check counts
 * them.
 */
const std::string& prepare()
{
    fuzz::requireGLContext("fuzz_ui_file");
    const std::string& folder = fuzz::scratchFolder("ui_file");
    static const bool s_ready = [&folder] {
        std::error_code ec;
        std::filesystem::copy(TESSERA_TEST_DATA_DIR "/gui", folder, std::filesystem::copy_options::recursive, ec);
        AutoreleasePoolManager::sharedPoolManager()->push();
        TSLabelTTF::create("Ag", "Helvetica", 12.0f);
        AutoreleasePoolManager::sharedPoolManager()->pop();
        return !ec;
    }();
    if (!s_ready)
        abort();
    return folder;
}

} // namespace

// The font library keeps what each new font lookup finds for good, which a
// leak check after each input would take for a leak (the tests suppress it
// the same way).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = prepare();
    const std::string input = folder + "screen.ExportJson";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    // What the reader autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    if (ui::Widget* root = extension::GUIReader::sharedReader()->widgetFromJsonFile(input.c_str(), ".plist")) {
        if (extension::GUIReader::sharedReader()->getFilePath() != folder)
            abort();
        root->retain();
        // Shown on a stage of a phone's screen, then of a tablet's, the
        // root given another size too: everything in it follows.
        TSNode* stage = TSNode::create();
        stage->setContentSize(TSSize(320, 480));
        stage->onEnter();
        stage->addChild(root);
        stage->visit();
        stage->setContentSize(TSSize(1024, 768));
        root->updateSizeAndPosition();
        const TSSize size = root->getSize();
        root->setSize(TSSize(size.width + 100, size.height + 100));
        stage->visit();
        stage->onExit();
        stage->removeChild(root, true);
        root->release();
    }
    AutoreleasePoolManager::sharedPoolManager()->pop();
    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    TSTextureCache::purgeSharedTextureCache();
    return 0;
}
