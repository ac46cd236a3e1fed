// The render component: each kind of description builds its node, which
// joins the owner while the component is attached; descriptions that give
// no node leave the component as it was.
#include <gtest/gtest.h>

#include <string>

#include "../../particles/ParticleTestSupport.h"
#include "../../tilemaps/TileMapFiles.h"
#include "ArmatureTestFiles.h"
#include "ComponentTestSupport.h"
#include "DirectorTestFixture.h"
#include "HeroArmature.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Components/TSComRender.h"
#include "TouchTestHelpers.h"
#include "core/TSArray.h"
#include "gui/UITouchGroup.h"
#include "gui/UIWidget.h"
#include "gui/UIWidgetFinder.h"
#include "particles/TSParticleSystemQuad.h"
#include "scene/TSScene.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTextureCache.h"
#include "tilemaps/TSTMXTiledMap.h"

using namespace tessera;
using namespace tessera::extension;
using tessera_test::describe;
using tessera_test::DirectorTestFixture;
using tessera_test::Pixel;
using tessera_test::serializeFrom;

namespace {

// Feeds the render component JSON descriptions and checks the node it builds: its kind, its parent
// and what it draws. The fixture writes the files those descriptions name below a temporary res/
// folder, some copied from the test data directory, and puts an owner node into a running scene. A
// test reads a description into a component, takes the node from it, then attaches or removes the
// component to see the node enter or leave the owner's children. Components come autoreleased, so
// one that must outlive a frame() needs an owner or a retain.
std::string dataFile(const std::string& name)
{
    return std::string(TESSERA_TEST_DATA_DIR) + "/" + name;
}

class RenderComponent : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_files = std::make_unique<tessera_test::ArmatureFileSet>();
        using tessera_test::readWhole;
        write("red.png", readWhole(dataFile("textures/opaque_8x8.png")));
        write("map/tiles_30x20.png", readWhole(dataFile("tilemaps/tiles_30x20.png")));
        write("map/field.tmx",
              tessera_test::mapFile(
                  "orthogonal", 2, 2, 8, 8,
                  tessera_test::tilesElement() +
                      tessera_test::layerElement("ground", 2, 2, tessera_test::dataElement({1, 2, 3, 4}))));
        write("white.png", tessera_test::whitePng());
        write("sparks.plist", tessera_test::plistText(tessera_test::gravityDescription()));
        write("anim/hero.ExportJson", tessera_test::kHeroJson);
        // The sheet and its image share a base name: a description gives only the plist, and the
        // image is found by putting .png in place of .plist.
        write("anim/hero_sheet.plist", tessera_test::kHeroSheet);
        write("anim/hero_sheet.png", readWhole(dataFile("textures/quadrants_16x16.png")));
        // The directory's own name holds .plist, so the first .plist in this path is not the
        // file's ending; its image therefore sits beside the directory, at sheets.png.
        write("sheets.plist.d/hero.plist", tessera_test::kHeroSheet);
        write("sheets.png", readWhole(dataFile("textures/quadrants_16x16.png")));
        // Two ways for an armature file to fail: this one is well-formed but its entry has no
        // name, the next is cut off in the middle.
        write("anim/nameless.ExportJson", R"({"armature_data": [{"bone_data": []}]})");
        write("anim/broken.ExportJson", R"({"armature_data": [)");
        m_scene = tessera_test::runNewScene(m_director);
        m_owner = TSNode::create();
        m_scene->addChild(m_owner);
    }

    void TearDown() override
    {
        if (m_scene)
            m_scene->removeAllChildren();
        // The render component read the hero into the data manager.
        tessera_test::ArmatureFileSet::manager()->removeArmatureFileInfo(res("anim/hero.ExportJson").c_str());
        // Only now, since res() just above builds its path from m_files.
        m_files.reset();
        // The shared caches outlive the fixture: without the purge a later test could find this
        // one's frames and textures under the same names.
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TSTextureCache::purgeSharedTextureCache();
        DirectorTestFixture::TearDown();
    }

    FileUtilsSandbox& files() { return m_files->files; }
    /** The running scene drawn on black into the back buffer. */
    void drawScene()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Visits the scene directly and not through frame(), which empties the autorelease pool: a
        // component that is not attached yet would be freed there.
        m_scene->visit();
    }
    void write(const std::string& name, const std::string& bytes) { m_files->write(name, bytes); }
    std::string res(const std::string& name) { return files().folder / ("res/" + name); }

    std::unique_ptr<tessera_test::ArmatureFileSet> m_files;
    TSScene* m_scene = nullptr;
    TSNode* m_owner = nullptr;
};

} // namespace

TEST_F(RenderComponent, EachKindOfDescriptionBuildsItsNodeAndItJoinsTheOwner)
{
    struct Case {
        const char* what;
        std::string description;
        bool (*isKind)(TSNode*);
    };
    const Case cases[] = {
        {"an image", describe("TSSprite", R"("path": "red.png", "resourceType": 0)"),
         [](TSNode* node) { return dynamic_cast<TSSprite*>(node) != nullptr; }},
        {"a tile map", describe("TSTMXTiledMap", R"("path": "map/field.tmx", "resourceType": 0)"),
         [](TSNode* node) { return dynamic_cast<TSTMXTiledMap*>(node) != nullptr; }},
        {"particles at the origin",
         describe("TSParticleSystemQuad", R"("path": "sparks.plist", "resourceType": 0)"),
         [](TSNode* node) {
             return dynamic_cast<TSParticleSystemQuad*>(node) != nullptr &&
                    node->getPosition().equals(TSPoint(0, 0));
         }},
        {"an armature, still", describe("TSArmature", R"("path": "anim/hero.ExportJson", "resourceType": 0)"),
         [](TSNode* node) {
             auto* armature = dynamic_cast<TSArmature*>(node);
             // No action was named, so the armature is built without choosing a movement, and the
             // movement ID is empty.
             return armature && armature->getName() == std::string("hero") &&
                    armature->getAnimation()->getCurrentMovementID().empty();
         }},
        {"an armature playing its movement",
         describe("TSArmature", R"("path": "anim/hero.ExportJson", "resourceType": 0)",
                  R"(, "selectedactionname": "walk")"),
         [](TSNode* node) {
             auto* armature = dynamic_cast<TSArmature*>(node);
             return armature && armature->getAnimation()->getCurrentMovementID() == "walk" &&
                    armature->getAnimation()->getIsPlaying();
         }},
        {"a UI file's widget tree",
         describe("GUIComponent", "\"path\": \"" + dataFile("gui/layout.ExportJson") + "\", \"resourceType\": 0"),
         [](TSNode* node) {
             // The widgets come wrapped in a touch group with the root widget as its one child.
             // Unlike the other rows, this path points into the data directory and not below res/.
             auto* group = dynamic_cast<ui::TouchGroup*>(node);
             auto* root = group && group->getChildrenCount() == 1
                              ? dynamic_cast<ui::Widget*>(group->getChildren()->objectAtIndex(0))
                              : nullptr;
             return root && ui::WidgetFinder::findWidgetByName(root, "panel") != nullptr;
         }},
        {"a sheet's frame",
         describe("TSSprite", R"("path": "body.png", "plistFile": "anim/hero_sheet.plist", "resourceType": 1)"),
         [](TSNode* node) {
             auto* sprite = dynamic_cast<TSSprite*>(node);
             // The frame is half of the 16 by 16 sheet image, so a sprite showing the whole image
             // would fail here.
             return sprite && sprite->getContentSize().equals(TSSize(8, 16));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSComRender* render = TSComRender::create();
        ASSERT_NE(render, nullptr);
        EXPECT_STREQ(render->getName(), "TSComRender");
        ASSERT_TRUE(serializeFrom(render, c.description));
        EXPECT_STRNE(render->getName(), "TSComRender") << "named after the kind of node";
        TSNode* node = render->getNode();
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(c.isKind(node));
        // Reading builds the node but does not place it; that waits for addComponent.
        EXPECT_EQ(node->getParent(), nullptr);

        // After frame() the owner holds the only other reference, so without this one
        // removeComponent would free the component, and the node with it, before the checks that
        // follow.
        render->retain(); // past the frame's autorelease pool
        ASSERT_TRUE(m_owner->addComponent(render));
        EXPECT_EQ(node->getParent(), m_owner);
        frame(); // drawn with the scene
        ASSERT_TRUE(m_owner->removeComponent(render));
        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_EQ(m_owner->getChildrenCount(), 0u);
        render->release();
    }
}

TEST_F(RenderComponent, ItsImageIsDrawnWhereItsOwnerStands)
{
    m_owner->setPosition(TSPoint(100, 100));
    TSComRender* render = TSComRender::create();
    ASSERT_TRUE(serializeFrom(render, describe("TSSprite", R"("path": "red.png", "resourceType": 0)")));
    drawScene();
    const Pixel black{0, 0, 0, 255};
    // Read while the component already holds its node: having one is not enough to be drawn. It
    // also shows that the spot is black beforehand.
    EXPECT_EQ(readPixel(200, 200), black) << "not attached: not drawn";
    ASSERT_TRUE(m_owner->addComponent(render));
    drawScene();
    // 2 pixels a point: the 8-point image centred on (100, 100) covers 192..207.
    EXPECT_FALSE(readPixel(200, 200) == black);
    // Pixel 220 is 13 past the last covered one, so the image is not drawn far beyond its 16
    // pixels.
    EXPECT_EQ(readPixel(220, 200), black);
}

TEST_F(RenderComponent, ASheetsImageIsNamedAfterItsFrameListUpToTheFirstPlist)
{
    TSComRender* render = TSComRender::create();
    ASSERT_TRUE(serializeFrom(
        render, describe("TSSprite",
                         R"("path": "arm.png", "plistFile": "sheets.plist.d/hero.plist", "resourceType": 1)")));
    // The first .plist in sheets.plist.d/hero.plist ends the base name, giving sheets.png. Cutting
    // at the last one would give sheets.plist.d/hero.png, which the fixture does not write.
    auto* sprite = dynamic_cast<TSSprite*>(render->getNode());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(),
              TSTextureCache::sharedTextureCache()->textureForKey(res("sheets.png").c_str()));
}

TEST_F(RenderComponent, DescriptionsThatGiveNoNodeReturnFalseAndLeaveTheComponentAsItWas)
{
    // Among the causes: a file that is absent or of the wrong kind, a resource type that is
    // absent, unknown or unsuited to the class, a path or plist left out, a frame the sheet lacks,
    // and a class that is absent or gives no node.
    const std::string cases[] = {
        describe("TSSprite", R"("path": "opaque_8x8.jpg", "resourceType": 0)"),
        describe("TSSprite", R"("path": "missing.png", "resourceType": 0)"),
        describe("TSSprite", R"("path": "red.png", "resourceType": 2)"),
        describe("TSSprite", R"("path": "red.png")"),
        describe("TSSprite", R"("plistFile": "anim/hero_sheet.plist", "resourceType": 0)"),
        describe("TSSprite", R"("path": "body.png", "resourceType": 1)"),
        describe("TSSprite", R"("path": "nobody.png", "plistFile": "anim/hero_sheet.plist", "resourceType": 1)"),
        describe("TSSprite", R"("path": "body.png", "plistFile": "anim/hero_sheet.xml", "resourceType": 1)"),
        describe("TSSprite", R"("plistFile": "anim/hero_sheet.plist", "resourceType": 1)"),
        describe("TSTMXTiledMap", R"("path": "red.png", "resourceType": 0)"),
        describe("TSTMXTiledMap", R"("path": "map/missing.tmx", "resourceType": 0)"),
        describe("TSParticleSystemQuad", R"("path": "missing.plist", "resourceType": 0)"),
        describe("TSParticleSystemQuad", R"("path": "sparks.plist", "resourceType": 1)"),
        describe("TSArmature", R"("path": "anim/missing.ExportJson", "resourceType": 0)"),
        describe("TSArmature", R"("path": "anim/broken.ExportJson", "resourceType": 0)"),
        describe("TSArmature", R"("path": "anim/nameless.ExportJson", "resourceType": 0)"),
        describe("TSArmature", R"("path": "red.png", "resourceType": 0)"),
        describe("GUIComponent", R"("path": "missing.ExportJson", "resourceType": 0)"),
        describe("GUIComponent", R"("path": "anim/hero.ExportJson", "resourceType": 0)"),
        describe("TSLabel", R"("path": "red.png", "resourceType": 0)"),
        describe("TSSprite", ""),
        R"({"classname": "TSSprite"})",
        R"({"classname": "TSSprite", "fileData": null})",
        R"({"fileData": {"path": "red.png", "resourceType": 0}})",
        "null",
    };
    // This one already has a node and is attached when it is given each bad description, next to a
    // fresh component that has none. So a failed read is shown neither to build something nor to
    // drop what was there.
    TSComRender* kept = TSComRender::create();
    ASSERT_TRUE(serializeFrom(
        kept, describe("TSSprite", R"("path": "red.png", "resourceType": 0)", R"(, "name": "kept")")));
    TSNode* keptNode = kept->getNode();
    ASSERT_TRUE(m_owner->addComponent(kept));
    for (const std::string& description : cases) {
        SCOPED_TRACE(description);
        TSComRender* render = TSComRender::create();
        EXPECT_FALSE(serializeFrom(render, description));
        EXPECT_EQ(render->getNode(), nullptr);
        ASSERT_TRUE(m_owner->addComponent(render)); // nothing to add: no null child
        EXPECT_EQ(m_owner->getChildrenCount(), 1u);
        ASSERT_TRUE(m_owner->removeComponent(render));

        EXPECT_FALSE(serializeFrom(kept, description));
        // The same pointer, not just some node: a failed read must not rebuild or replace it.
        EXPECT_EQ(kept->getNode(), keptNode);
        // The name is not among the things a failed read is checked to leave alone, so it is put
        // back before the next round.
        kept->setName("kept");
    }
    frame();
    EXPECT_EQ(m_owner->getChildrenCount(), 1u);
    EXPECT_EQ(keptNode->getParent(), m_owner);
}

TEST_F(RenderComponent, ASecondReadReleasesTheFirstNodeAndTakesItsPlaceInTheOwner)
{
    TSComRender* render = TSComRender::create();
    ASSERT_TRUE(serializeFrom(render, describe("TSSprite", R"("path": "red.png", "resourceType": 0)")));
    TSNode* first = render->getNode();
    // Holding it keeps its address from being used again, which would upset the comparison with
    // the second node, and lets its count be read after the component has let go.
    first->retain(); // watched
    ASSERT_TRUE(m_owner->addComponent(render));
    // Read while attached, so the component itself has to take the first node out of the owner and
    // put the second in; no further addComponent follows.
    ASSERT_TRUE(serializeFrom(render, describe("TSSprite", R"("path": "white.png", "resourceType": 0)")));
    TSNode* second = render->getNode();
    ASSERT_NE(second, first);
    frame(); // the autorelease pool lets go of the first
    EXPECT_EQ(first->retainCount(), 1u) << "only the test holds it";
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), m_owner);
    EXPECT_EQ(m_owner->getChildrenCount(), 1u);
    first->release();

    // Clearing the node takes it out of the owner, but the component stays attached, as the
    // removeComponent at the end shows by returning true.
    render->setNode(nullptr);
    EXPECT_EQ(render->getNode(), nullptr);
    EXPECT_EQ(m_owner->getChildrenCount(), 0u);
    ASSERT_TRUE(m_owner->removeComponent(render));
}
