#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "DirectorTestFixture.h"
#include "TSMainLoop.h"
#include "TouchTestHelpers.h"
#include "core/TSArray.h"
#include "input/TSTouch.h"
#include "input/TSTouchDispatcher.h"
#include "menus/TSMenu.h"
#include "menus/TSMenuItem.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"

using namespace tessera;
using tessera_test::addOneByOneTouchLayer;
using tessera_test::DirectorTestFixture;
using tessera_test::pushMouseClick;
using tessera_test::runNewScene;
using tessera_test::sendTouch;

namespace {

/** The items' target: records the senders of its callback. */
class Target : public TSObject {
public:
    void clicked(TSObject* sender) { senders.push_back(sender); }
    std::vector<TSObject*> senders;
};

/** A layer under the menu that counts the touches it gets. */
class BackLayer : public TSLayer {
public:
    bool tsTouchBegan(TSTouch*, TSEvent*) override
    {
        ++began;
        if (onBegan)
            onBegan();
        return true;
    }
    int began = 0;
    std::function<void()> onBegan;
};

TSNode* image(float size)
{
    auto* node = new TSLayerColor();
    node->initWithColor(tsColorRGBA8{255, 255, 255, 255}, size, size);
    node->autorelease();
    return node;
}

class Menus : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (IsSkipped())
            return;
        m_scene = runNewScene(m_director);
        m_back = addOneByOneTouchLayer<BackLayer>(m_scene);

        m_target = new Target();
        m_a = makeItem(TSPoint(0, 0));
        m_b = makeItem(TSPoint(0, 100));
        m_menu = TSMenu::create(m_a, m_b, nullptr);
        m_scene->addChild(m_menu);
    }

    void TearDown() override
    {
        DirectorTestFixture::TearDown();
        if (m_target)
            m_target->release();
    }

    /** A 40-point item centred on `position` in the menu (whose origin is the window centre). */
    TSMenuItemSprite* makeItem(const TSPoint& position, TSNode* disabled = nullptr)
    {
        TSMenuItemSprite* item = TSMenuItemSprite::create(image(40), image(40), disabled, m_target,
                                                          static_cast<MenuHandlerSelector>(&Target::clicked));
        item->setPosition(position);
        return item;
    }

    /** Touch entry points of the GL view take frame pixels: 2 per point, y down. */
    void touch(TouchPhase phase, float glX, float glY)
    {
        sendTouch(m_view, phase, 1, glX * 2, (kDesignHeight - glY) * 2);
    }

public:
    TSScene* m_scene = nullptr;
    BackLayer* m_back = nullptr;
    Target* m_target = nullptr;
    TSMenuItemSprite* m_a = nullptr;
    TSMenuItemSprite* m_b = nullptr;
    TSMenu* m_menu = nullptr;
};

} // namespace

TEST_F(Menus, ATapOnAnItemIsSwallowedAndFiresOnRelease)
{
    EXPECT_EQ(kMenuHandlerPriority, m_menu->getTouchPriority());
    touch(kTouchPhaseBegan, 160, 240);
    EXPECT_TRUE(m_a->isSelected());
    EXPECT_FALSE(m_a->getNormalImage()->isVisible());
    EXPECT_TRUE(m_a->getSelectedImage()->isVisible());
    EXPECT_TRUE(m_target->senders.empty());
    touch(kTouchPhaseEnded, 165, 245);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_TRUE(m_a->getNormalImage()->isVisible());
    EXPECT_FALSE(m_a->getSelectedImage()->isVisible());
    EXPECT_EQ((std::vector<TSObject*>{m_a}), m_target->senders);
    EXPECT_EQ(0, m_back->began);

    // A tap that misses every item goes on to the layer at priority 0.
    touch(kTouchPhaseBegan, 20, 20);
    touch(kTouchPhaseEnded, 20, 20);
    EXPECT_EQ(1, m_back->began);
    EXPECT_EQ(1u, m_target->senders.size());
}

TEST_F(Menus, SlidingChangesTheTrackedItem)
{
    touch(kTouchPhaseBegan, 160, 240);
    touch(kTouchPhaseMoved, 160, 340);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_TRUE(m_b->isSelected());
    touch(kTouchPhaseEnded, 160, 340);
    EXPECT_EQ((std::vector<TSObject*>{m_b}), m_target->senders);

    touch(kTouchPhaseBegan, 160, 240);
    touch(kTouchPhaseMoved, 20, 20);
    EXPECT_FALSE(m_a->isSelected());
    touch(kTouchPhaseEnded, 20, 20);
    EXPECT_EQ(1u, m_target->senders.size());
    EXPECT_EQ(kMenuStateWaiting, m_menu->getState());
}

TEST_F(Menus, TouchesAreRefusedWhenTheMenuOrAnItemCannotTakeThem)
{
    struct Case {
        const char* name;
        void (*apply)(Menus&, bool);
    };
    const Case cases[] = {
        {"menu invisible", [](Menus& m, bool on) { m.m_menu->setVisible(!on); }},
        {"menu disabled", [](Menus& m, bool on) { m.m_menu->setEnabled(!on); }},
        {"ancestor invisible", [](Menus& m, bool on) { m.m_scene->setVisible(!on); }},
        {"item disabled", [](Menus& m, bool on) { m.m_a->setEnabled(!on); }},
        {"item invisible", [](Menus& m, bool on) { m.m_a->setVisible(!on); }},
    };
    int expectedBack = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*this, true);
        touch(kTouchPhaseBegan, 160, 240);
        touch(kTouchPhaseEnded, 160, 240);
        EXPECT_EQ(++expectedBack, m_back->began);
        EXPECT_TRUE(m_target->senders.empty());
        c.apply(*this, false);
    }
    touch(kTouchPhaseBegan, 160, 240);
    touch(kTouchPhaseEnded, 160, 240);
    EXPECT_EQ(1u, m_target->senders.size());
}

TEST_F(Menus, DisabledImagesAndImageReplacement)
{
    TSNode* disabled = image(40);
    TSMenuItemSprite* item = makeItem(TSPoint(0, -100), disabled);
    EXPECT_FALSE(disabled->isVisible());
    item->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
    item->setEnabled(true);
    EXPECT_FALSE(disabled->isVisible());
    EXPECT_TRUE(item->getNormalImage()->isVisible());

    // Without a disabled image a disabled item shows its normal image.
    m_a->setEnabled(false);
    EXPECT_TRUE(m_a->getNormalImage()->isVisible());

    TSNode* oldSelected = m_b->getSelectedImage();
    oldSelected->retain();
    m_b->setSelectedImage(oldSelected);
    EXPECT_EQ(oldSelected, m_b->getChildByTag(kSelectedTag));
    TSNode* newSelected = image(30);
    m_b->setSelectedImage(newSelected);
    EXPECT_EQ(nullptr, oldSelected->getParent());
    EXPECT_EQ(newSelected, m_b->getChildByTag(kSelectedTag));
    EXPECT_EQ(2u, m_b->getChildrenCount()); // normal and the new selected image
    oldSelected->release();
    // The size comes from the normal image only.
    TSNode* bigNormal = image(60);
    m_b->setNormalImage(bigNormal);
    EXPECT_TRUE(TSSize(60, 60).equals(m_b->getContentSize()));
}

TEST_F(Menus, OverlappingItemsHitTheFirstAddedAndExitDropsAPress)
{
    // B moved over A: both contain the point; A was added first.
    m_b->setPosition(TSPoint(10, 0));
    frame(); // sorts the children by z order
    touch(kTouchPhaseBegan, 165, 240);
    EXPECT_TRUE(m_a->isSelected());
    EXPECT_FALSE(m_b->isSelected());

    m_menu->retain();
    m_menu->removeFromParent();
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_EQ(kMenuStateWaiting, m_menu->getState());
    touch(kTouchPhaseEnded, 165, 240);
    EXPECT_TRUE(m_target->senders.empty());
    m_menu->release();
}

TEST_F(Menus, AnSDLMouseClickOnAnItemFiresIt)
{
    // GL point (160, 340) is frame pixel (320, 280).
    ASSERT_TRUE(pushMouseClick(m_view, 320, 280));

    EXPECT_TRUE(TSMainLoop::sharedMainLoop()->pumpEvents());
    EXPECT_EQ((std::vector<TSObject*>{m_b}), m_target->senders);
    EXPECT_EQ(0, m_back->began);
}

TEST_F(Menus, AMenuTakenOutAndPutBackInOneDispatchForgetsTheTouchItTracked)
{
    // A second finger on the layer below rebuilds the screen: the menu leaves
    // and comes back within that touch's dispatch.
    m_back->onBegan = [this] {
        m_menu->retain();
        m_menu->removeFromParentAndCleanup(false);
        m_scene->addChild(m_menu);
        m_menu->release();
    };
    touch(kTouchPhaseBegan, 160, 240);
    EXPECT_TRUE(m_a->isSelected());
    sendTouch(m_view, kTouchPhaseBegan, 2, 40, 920); // GL (20, 20): no item there
    EXPECT_EQ(1, m_back->began);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_EQ(kMenuStateWaiting, m_menu->getState());

    // The first finger slides onto B and lifts: the menu dropped that press.
    touch(kTouchPhaseMoved, 160, 340);
    EXPECT_FALSE(m_b->isSelected());
    touch(kTouchPhaseEnded, 160, 340);
    EXPECT_TRUE(m_target->senders.empty());

    // A new press works as ever.
    touch(kTouchPhaseBegan, 160, 340);
    touch(kTouchPhaseEnded, 160, 340);
    EXPECT_EQ((std::vector<TSObject*>{m_b}), m_target->senders);
}
