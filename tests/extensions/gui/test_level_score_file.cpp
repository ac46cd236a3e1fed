/*
 * Loads an exported score screen from the game's own resources and checks it twice: first the
 * widget tree as data, then the picture drawn from it. The fixture adds the game's screen folder
 * to the search path and keeps a decoded copy of the sheet picture. The test compares parents,
 * positions, sizes and flags, puts the tree in a running scene, draws a frame and matches a drawn
 * pixel of each image with the texel its sprite should show there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ReaderTestSupport.h"
#include "gui/UIButton.h"
#include "gui/UIImageView.h"
#include "gui/UILabelBMFont.h"
#include "gui/UIScrollView.h"
#include "gui/UITouchGroup.h"
#include "scene/TSScene.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "textures/TSImage.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

class LevelScoreFileTest : public ReaderTestFixture {
protected:
    void SetUp() override
    {
        ReaderTestFixture::SetUp();
        // A fatal failure in the base only leaves the base's own SetUp, so it has to be asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        TSFileUtils::sharedFileUtils()->addSearchPath(
            (std::string(TESSERA_GAME_RESOURCE_DIR) + "/screen").c_str());
    }

    /** The texel of the sheet picture that `sprite` shows at its centre. */
    Pixel sheetTexelAtCentre(TSSprite* sprite)
    {
        if (!m_sheet) {
            m_sheet.reset(new TSImage());
            const std::string path = std::string(TESSERA_GAME_RESOURCE_DIR) + "/screen/levelscorescreen.png";
            EXPECT_TRUE(m_sheet->initWithImageFile(path.c_str()));
        }
        // The rect is taken as texel coordinates with no scale applied: an origin of (10, 20) and
        // a size of 40 x 30 give texel (30, 35).
        const Rect& rect = sprite->getTextureRect();
        const int x = static_cast<int>(rect.origin.x + rect.size.width / 2);
        const int y = static_cast<int>(rect.origin.y + rect.size.height / 2);
        // Counts on four bytes a texel and rows without padding: in a picture 100 wide, texel (30,
        // 35) starts at byte (35 * 100 + 30) * 4 = 14120.
        const unsigned char* p = m_sheet->getData() + (static_cast<size_t>(y) * m_sheet->getWidth() + x) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    // The image is reference counted, so the pointer gives up its reference with release() instead
    // of deleting the object.
    struct ImageDeleter {
        void operator()(TSImage* image) { image->release(); }
    };
    std::unique_ptr<TSImage, ImageDeleter> m_sheet;
};

} // namespace

TEST_F(LevelScoreFileTest, TheScreenLoadsWithItsWidgetsWhereTheFilePutsThem)
{
    Widget* root = load("levelscorescreen.ExportJson");
    ASSERT_NE(nullptr, root);
    auto* panel = dynamic_cast<ImageView*>(find(root, "imgFrame"));
    auto* titles = dynamic_cast<LabelBMFont*>(find(root, "lbfTitles"));
    auto* close = dynamic_cast<Button*>(find(root, "btnClose"));
    auto* container = dynamic_cast<ScrollView*>(find(root, "svContainer"));
    // Null means either that no widget has the name or that it is of another class, as the casts
    // above check both.
    ASSERT_NE(nullptr, panel);
    ASSERT_NE(nullptr, titles);
    ASSERT_NE(nullptr, close);
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(panel, titles->getWidgetParent());
    EXPECT_EQ(panel, close->getWidgetParent());
    EXPECT_EQ(panel, container->getWidgetParent());
    expectValues({
        {"lbfTitles x, y, ZOrder", "0 157 2", text(titles->getPosition()) + " " + text(titles->getZOrder())},
        {"btnClose x, y, ZOrder", "132 167 3", text(close->getPosition()) + " " + text(close->getZOrder())},
        {"btnClose touchAble", "true", text(close->isTouchEnabled())},
        {"svContainer x, y, ZOrder", "-130 -150 1",
         text(container->getPosition()) + " " + text(container->getZOrder())},
        {"svContainer width, height", "260 260", text(container->getSize())},
        {"svContainer clipAble, direction, bounceEnable", "true 1 true",
         text(container->isClippingEnabled()) + " " + text(int(container->getDirection())) + " " +
             text(container->isBounceEnabled())},
        {"root adaptScreen", "320 480", text(root->getSize())},
    });

    // On screen, each image shows its frame of the sheet: the pixel at the
    // widget's centre is the frame's centre texel (2 pixels per point).
    TouchGroup* group = TouchGroup::create();
    group->addWidget(root);
    TSScene* scene = TSScene::create();
    scene->addChild(group);
    m_director->runWithScene(scene);
    frame();
    const struct {
        const char* name;
        const char* frameName;
        TSNode* renderer;
    } images[] = {
        {"imgFrame", "ls_frame.png", panel->getRendererNode()},
        {"btnClose", "btn_close.png", close->getNormalRenderer()},
    };
    TSSpriteFrameCache* frames = TSSpriteFrameCache::sharedSpriteFrameCache();
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        auto* sprite = dynamic_cast<TSSprite*>(image.renderer);
        ASSERT_NE(nullptr, sprite);
        // The test adds no frames itself, so they must have reached the shared cache by the time
        // the screen is loaded and drawn.
        TSSpriteFrame* expected = frames->spriteFrameByName(image.frameName);
        ASSERT_NE(nullptr, expected);
        EXPECT_EQ(expected->getTexture(), sprite->getTexture());
        EXPECT_EQ(text(expected->getRect()), text(sprite->getTextureRect()));
        EXPECT_TRUE(sprite->isVisible());
        // The middle is given in the sprite's own coordinates and comes back in points of the
        // screen, so (160, 240) is read below as pixel (320, 480).
        const TSPoint centre = sprite->convertToWorldSpace(
            TSPoint(sprite->getContentSize().width / 2, sprite->getContentSize().height / 2));
        EXPECT_TRUE(pixelNear(sheetTexelAtCentre(sprite),
                              readPixel(static_cast<int>(centre.x * 2), static_cast<int>(centre.y * 2)), 8));
    }
}
