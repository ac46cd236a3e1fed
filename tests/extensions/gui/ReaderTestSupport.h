// Helpers of the UI-file reader tests: a director with the test UI files'
// folder on the search paths, values printed for tables of expected values,
// and options parsed from JSON text.
#ifndef TESSERA_TESTS_EXTENSIONS_GUI_READERTESTSUPPORT_H
#define TESSERA_TESTS_EXTENSIONS_GUI_READERTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "core/TSAutoreleasePool.h"
#include "files/TSFileUtils.h"
#include "gui/JsonValueHelper.h"
#include "gui/TSScale9Sprite.h"
#include "gui/UIWidget.h"
#include "gui/UIWidgetFinder.h"
#include "gui/readers/GUIReader.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTextureCache.h"

namespace tessera_test {

/** The folder of the hand-written UI files and their images, ending in "/". */
inline std::string uiDataFolder()
{
    return std::string(TESSERA_TEST_DATA_DIR) + "/gui/";
}

inline std::string text(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
inline std::string text(int value)
{
    return std::to_string(value);
}
inline std::string text(bool value)
{
    return value ? "true" : "false";
}
inline std::string text(const char* value)
{
    return value ? value : "(null)";
}
inline std::string text(const std::string& value)
{
    return value;
}
inline std::string text(const tessera::TSPoint& p)
{
    return text(p.x) + " " + text(p.y);
}
inline std::string text(const tessera::TSSize& s)
{
    return text(s.width) + " " + text(s.height);
}
inline std::string text(const tessera::Rect& r)
{
    return text(r.origin) + " " + text(r.size);
}
inline std::string text(const tessera::tsColorRGB8& c)
{
    return text(int(c.r)) + " " + text(int(c.g)) + " " + text(int(c.b));
}

/**
 * What a renderer shows: a frame of the test sheet by name, an image file
 * beside the UI files by its path there, a nine-slice sprite by its image's
 * size and cap insets, or "none".
 */
inline std::string imageOf(tessera::TSNode* renderer)
{
    if (auto* sliced = dynamic_cast<tessera::extension::TSScale9Sprite*>(renderer))
        return "nine-slice " + text(sliced->getOriginalSize()) + " insets " + text(sliced->getCapInsets());
    auto* sprite = dynamic_cast<tessera::TSSprite*>(renderer);
    if (!sprite || !sprite->getTexture())
        return "none";
    tessera::TSSpriteFrame* red =
        tessera::TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("red.png");
    if (red && sprite->getTexture() == red->getTexture()) {
        static const char* const s_names[] = {"red.png", "green.png", "blue.png", "yellow.png"};
        return s_names[static_cast<int>(sprite->getTextureRect().origin.x) / 16 % 4];
    }
    for (const char* file : {"images/square.png", "images/bar.png"}) {
        const std::string path = uiDataFolder() + file;
        if (sprite->getTexture() == tessera::TSTextureCache::sharedTextureCache()->textureForKey(path.c_str()))
            return file;
    }
    return "another image";
}

/** The images of every sprite and nine-slice sprite under `node` (not itself), in child order, depth first. */
inline std::string imagesUnder(tessera::TSNode* node)
{
    std::string images;
    tessera::TSArray* children = node->tessera::TSNode::getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<tessera::TSNode*>(children->objectAtIndex(i));
        if (dynamic_cast<tessera::TSSprite*>(child) || dynamic_cast<tessera::extension::TSScale9Sprite*>(child))
            images += (images.empty() ? "" : ", ") + imageOf(child);
        else if (!dynamic_cast<tessera::ui::Widget*>(child)) {
            const std::string inner = imagesUnder(child);
            images += (images.empty() || inner.empty() ? "" : ", ") + inner;
        }
    }
    return images;
}

/** One line of a table of values: the keys it covers, the value the file gives, the widget's. */
struct ValueRow {
    std::string keys;
    std::string expected;
    std::string actual;
};

inline void expectValues(const std::vector<ValueRow>& rows)
{
    for (const ValueRow& row : rows)
        EXPECT_EQ(row.expected, row.actual) << "keys: " << row.keys;
}

/** Options parsed from JSON text; the document lives as long as the object. */
class Options {
public:
    explicit Options(const std::string& json)
    {
        EXPECT_TRUE(tessera::extension::JsonValueHelper::parse(m_document, json.c_str(), json.size())) << json;
    }
    operator const rapidjson::Value&() const { return m_document; }

private:
    rapidjson::Document m_document;
};

/**
 * The director running on the headless view, with the UI files' folder
 * searched; the caches of textures and frames are emptied at the end.
 */
class ReaderTestFixture : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        tessera::TSFileUtils* files = tessera::TSFileUtils::sharedFileUtils();
        m_searchPaths = files->getSearchPaths();
        files->addSearchPath(uiDataFolder().c_str());
    }

    void TearDown() override
    {
        tessera::AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
        tessera::TSFileUtils::sharedFileUtils()->setSearchPaths(m_searchPaths);
        tessera::TSFileUtils::sharedFileUtils()->purgeCachedEntries();
        tessera::TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        DirectorTestFixture::TearDown();
    }

    /** The UI file's root widget, read with the ".plist" suffix, with what it printed. */
    tessera::ui::Widget* load(const char* fileName, std::string* printed = nullptr, const char* suffix = ".plist")
    {
        testing::internal::CaptureStdout();
        tessera::ui::Widget* root =
            tessera::extension::GUIReader::sharedReader()->widgetFromJsonFile(fileName, suffix);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed)
            *printed = out;
        return root;
    }

    /** The first widget of that name in the tree under `root`. */
    static tessera::ui::Widget* find(tessera::ui::Widget* root, const char* name)
    {
        return tessera::ui::WidgetFinder::findWidgetByName(root, name);
    }

    std::vector<std::string> m_searchPaths;
};

} // namespace tessera_test

#endif
