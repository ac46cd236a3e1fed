// UI-file reader benchmark: a generated UI file of 1,000 widgets (a root
// panel holding 111 panels of 8 widgets each), every image a frame of one
// sprite sheet, loaded into a widget tree by the reader; beside it the
// baseline, the same file read and parsed with rapidjson alone and one plain
// sprite made per widget from a frame of the same sheet, added to one node.
// The widget kinds are those registered with the object factory among
// panels, image views, buttons, check boxes, loading bars and sliders (the
// program prints which); the panels' children cycle through them. Each
// round loads once with each, the trees destroyed outside the timing; the
// sheet is loaded before the first round. Reports the median main-thread CPU
// time per load and the ratio, and the time the same widgets take to be made
// by class name with no options read (their own creation). The folder of the file is the resource root,
// as the game's resources are. A plain program: run it once, headless.
//
// Usage: bench_ui_reader [rounds, default 40]

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "files/TSFileUtils.h"
#include "gui/ObjectFactory.h"
#include "gui/UIWidget.h"
#include "gui/readers/GUIReader.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "scene/TSNode.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"

using namespace tessera;

namespace {

constexpr int kPanels = 111;
constexpr int kPerPanel = 8;
constexpr int kWidgets = 1 + kPanels + kPanels * kPerPanel;
const char* const kFrames[] = {"red.png", "green.png", "blue.png", "yellow.png"};

std::string frame(int i)
{
    return std::string("{\"resourceType\": 1, \"path\": \"") + kFrames[i % 4] + "\"}";
}

/** The options of a widget of each kind this benchmark knows, images from the sheet. */
struct Kind {
    const char* className;
    std::string (*options)(int i);
};

const Kind kKinds[] = {
    {"ImageView", [](int i) { return "\"fileNameData\": " + frame(i); }},
    {"Button",
     [](int i) {
         return "\"normalData\": " + frame(i) + ", \"pressedData\": " + frame(i + 1) +
                ", \"disabledData\": " + frame(i + 2) + ", \"touchAble\": true";
     }},
    {"CheckBox",
     [](int i) {
         return "\"backGroundBoxData\": " + frame(i) + ", \"backGroundBoxSelectedData\": " + frame(i + 1) +
                ", \"frontCrossData\": " + frame(i + 2) + ", \"backGroundBoxDisabledData\": " + frame(i + 3) +
                ", \"frontCrossDisabledData\": " + frame(i);
     }},
    {"LoadingBar", [](int i) { return "\"textureData\": " + frame(i) + ", \"percent\": 50"; }},
    {"Slider",
     [](int i) {
         return "\"barFileName\": \"bar\", \"barFileNameData\": " + frame(i) +
                ", \"ballNormalData\": " + frame(i + 1) + ", \"ballPressedData\": " + frame(i + 2) +
                ", \"ballDisabledData\": " + frame(i + 3) + ", \"progressBarData\": " + frame(i) +
                ", \"percent\": 30";
     }},
    {"Layout", [](int i) { return "\"width\": 16, \"height\": 16, \"backGroundImageData\": " + frame(i); }},
};

std::string widget(const char* className, int i, const std::string& options, const std::string& children = "")
{
    return "{\"classname\": \"" + std::string(className) + "\", \"options\": {\"name\": \"w" + std::to_string(i) +
           "\", \"x\": " + std::to_string(i % 300) + ", \"y\": " + std::to_string(i % 400) + ", " + options + "}" +
           (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
}

/** The file's text, with the kinds it uses. */
std::string uiFile(std::vector<const Kind*>& used)
{
    for (const Kind& kind : kKinds) {
        if (extension::ObjectFactory::sharedFactory()->createWidget(kind.className))
            used.push_back(&kind);
    }
    int n = 1;
    std::string panels;
    for (int p = 0; p < kPanels; ++p) {
        std::string children;
        for (int c = 0; c < kPerPanel; ++c, ++n) {
            const Kind* kind = used[static_cast<size_t>(c) % used.size()];
            children += (c ? ", " : "") + widget(kind->className, n, kind->options(n));
        }
        panels += (p ? ", " : "") + widget("Layout", n++, kKinds[5].options(p), children);
    }
    return "{\"version\": \"1.2.0.1\", \"designWidth\": 320, \"designHeight\": 480, \"textures\": [\"sheet\"], "
           "\"widgetTree\": " +
           widget("Layout", 0, "\"width\": 320, \"height\": 480", panels) + "}";
}

size_t countWidgets(ui::Widget* widget)
{
    size_t count = 1;
    TSArray* children = widget->getChildren();
    for (unsigned i = 0; i < children->count(); ++i)
        count += countWidgets(static_cast<ui::Widget*>(children->objectAtIndex(i)));
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    if (!bench::openPixelView(64, 64, "bench_ui_reader"))
        return 1;

    // The file and the sheet in a folder of their own.
    char pattern[] = "/tmp/tessera-bench-ui-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = std::string(pattern) + "/";
    // The folder is the resource root, as the game's Resources folder is.
    TSFileUtilsLinux::setResourceRoot(folder);
    std::vector<const Kind*> used;
    const std::string file = folder + "screen.ExportJson";
    std::ofstream(file) << uiFile(used);
    for (const char* name : {"sheet.plist", "sheet.png"})
        std::filesystem::copy_file(std::string(TESSERA_TEST_DATA_DIR) + "/gui/" + name, folder + name);

    AutoreleasePoolManager* pools = AutoreleasePoolManager::sharedPoolManager();
    extension::GUIReader* reader = extension::GUIReader::sharedReader();
    ui::Widget* first = reader->widgetFromJsonFile(file.c_str(), ".plist");
    if (!first || countWidgets(first) != kWidgets) {
        std::fprintf(stderr, "the file did not load as %d widgets\n", kWidgets);
        return 1;
    }
    pools->getCurrentPool()->clear();

    // The class name of every widget, in file order, for the creation-only figure.
    std::vector<std::string> classNames;
    for (int p = 0; p < kPanels; ++p) {
        classNames.push_back("Layout");
        for (int c = 0; c < kPerPanel; ++c)
            classNames.push_back(used[static_cast<size_t>(c) % used.size()]->className);
    }
    classNames.push_back("Layout");

    std::vector<double> readerNs, baselineNs, createNs;
    for (int round = 0; round < rounds; ++round) {
        double start = bench::threadCpuNs();
        ui::Widget* root = reader->widgetFromJsonFile(file.c_str(), ".plist");
        readerNs.push_back(bench::threadCpuNs() - start);
        if (!root)
            return 1;
        pools->getCurrentPool()->clear();

        start = bench::threadCpuNs();
        unsigned long size = 0;
        std::unique_ptr<unsigned char[]> bytes(
            TSFileUtils::sharedFileUtils()->getFileData(file.c_str(), "r", &size));
        rapidjson::Document document;
        document.Parse(reinterpret_cast<const char*>(bytes.get()), size);
        TSNode* node = TSNode::create();
        for (int i = 0; i < kWidgets; ++i)
            node->addChild(TSSprite::createWithSpriteFrameName(kFrames[i % 4]));
        baselineNs.push_back(bench::threadCpuNs() - start);
        if (document.HasParseError() || node->getChildrenCount() != kWidgets)
            return 1;
        pools->getCurrentPool()->clear();

        start = bench::threadCpuNs();
        for (const std::string& className : classNames)
            extension::ObjectFactory::sharedFactory()->createWidget(className);
        createNs.push_back(bench::threadCpuNs() - start);
        pools->getCurrentPool()->clear();
    }
    std::filesystem::remove_all(folder);

    std::printf("UI file of %d widgets; kinds:", kWidgets);
    for (const Kind* kind : used)
        std::printf(" %s", kind->className);
    std::printf(" (in %d panels)\n", kPanels);
    const double readerMedian = bench::median(readerNs) / 1e3;
    const double baselineMedian = bench::median(baselineNs) / 1e3;
    std::printf("reader:   %9.0f us per load (median of %d, main-thread CPU)\n", readerMedian, rounds);
    std::printf("baseline: %9.0f us per load (rapidjson parse + one sprite per widget)\n", baselineMedian);
    std::printf("ratio:    %9.2f (limit 3.00)\n", readerMedian / baselineMedian);
    std::printf("of the reader's time, making the %d widgets by class name with no options: %.0f us\n", kWidgets,
                bench::median(createNs) / 1e3);
    return 0;
}
