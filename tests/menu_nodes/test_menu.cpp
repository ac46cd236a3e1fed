/*
 * Sends simulated touches and a mouse click to a menu of two items and checks which item fires and
 * which touches fall through to a layer beneath. The fixture puts item A at the window centre, GL
 * point (160, 240), and item B 100 points above it at (160, 340). Input enters through the view or
 * the SDL queue, so the menu is offered each touch ahead of the layer. The evidence is the
 * target's list of senders and the layer's count of touches begun.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "DirectorTestFixture.h"
#include "TSMainLoop.h"
#include "base/TSArray.h"
#include "layers_scenes_transitions_nodes/TSLayer.h"
#include "layers_scenes_transitions_nodes/TSScene.h"
#include "menu_nodes/TSMenu.h"
#include "menu_nodes/TSMenuItem.h"
#include "touch_dispatcher/TSTouch.h"
#include "touch_dispatcher/TSTouchDispatcher.h"

using namespace tessera;
using tessera_test::DirectorTestFixture;

namespace {

/** The items' target: records the senders of its callback. */
class Target : public TSObject {
public:
    // The senders are kept as plain pointers for comparison and are not retained.
    void clicked(TSObject* sender) { senders.push_back(sender); }
    std::vector<TSObject*> senders;
};

/** A layer under the menu that counts the touches it gets. */
class BackLayer : public TSLayer {
public:
    // The count rises only for touches the menu did not take, so it shows whether a touch was
    // swallowed.
    bool tsTouchBegan(TSTouch*, TSEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

// Returns an autoreleased node: a caller that wants to keep it must retain it or hand it to an
// owner such as a menu item.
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
        // A skip in the base SetUp only returns from that function, so without this check the rest
        // would run without a usable director.
        if (IsSkipped())
            return;
        m_scene = TSScene::create();
        m_director->runWithScene(m_scene);
        frame();

        m_back = new BackLayer();
        m_back->init();
        m_back->setTouchMode(kTouchesOneByOne);
        m_back->setTouchEnabled(true);
        m_scene->addChild(m_back);
        // The scene holds its own reference, so this gives up the one from `new`; `m_back` stays
        // valid for as long as the scene keeps the layer.
        m_back->release();

        m_target = new Target();
        m_a = makeItem(TSPoint(0, 0));
        m_b = makeItem(TSPoint(0, 100));
        // The null ends the variable-length list of items.
        m_menu = TSMenu::create(m_a, m_b, nullptr);
        m_scene->addChild(m_menu);
    }

    void TearDown() override
    {
        // The target is released after the base teardown, because the items refer to it. It is
        // null if SetUp left early.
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
    void touch(int phase, float glX, float glY)
    {
        // One fixed id ties began, moved and ended together as a single finger.
        int ids[1] = {1};
        float xs[1] = {glX * 2};
        // Flips y and doubles it: with a design height of 480, GL point (20, 20) becomes pixel
        // (40, 920).
        float ys[1] = {(kDesignHeight - glY) * 2};
        switch (phase) {
        case 0:
            m_view->handleTouchesBegin(1, ids, xs, ys);
            break;
        case 1:
            m_view->handleTouchesMove(1, ids, xs, ys);
            break;
        default:
            m_view->handleTouchesEnd(1, ids, xs, ys);
            break;
        }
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
    touch(0, 160, 240);
    EXPECT_TRUE(m_a->isSelected());
    EXPECT_FALSE(m_a->getNormalImage()->isVisible());
    EXPECT_TRUE(m_a->getSelectedImage()->isVisible());
    EXPECT_TRUE(m_target->senders.empty());
    // The lift is 5 points off in both directions but still within A, which spans 140 to 180 by
    // 220 to 260, so it counts as a tap.
    touch(2, 165, 245);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_TRUE(m_a->getNormalImage()->isVisible());
    EXPECT_FALSE(m_a->getSelectedImage()->isVisible());
    EXPECT_EQ((std::vector<TSObject*>{m_a}), m_target->senders);
    EXPECT_EQ(0, m_back->began);

    // A tap that misses every item goes on to the layer at priority 0.
    touch(0, 20, 20);
    touch(2, 20, 20);
    EXPECT_EQ(1, m_back->began);
    EXPECT_EQ(1u, m_target->senders.size());
}

TEST_F(Menus, SlidingChangesTheTrackedItem)
{
    touch(0, 160, 240);
    touch(1, 160, 340);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_TRUE(m_b->isSelected());
    touch(2, 160, 340);
    // Only the item under the finger at the lift fires; A, where the press began, does not.
    EXPECT_EQ((std::vector<TSObject*>{m_b}), m_target->senders);

    touch(0, 160, 240);
    // Sliding off every item leaves nothing selected, so the lift fires nothing and the sender
    // count stays at the 1 from the first half.
    touch(1, 20, 20);
    EXPECT_FALSE(m_a->isSelected());
    touch(2, 20, 20);
    EXPECT_EQ(1u, m_target->senders.size());
    EXPECT_EQ(kMenuStateWaiting, m_menu->getState());
}

TEST_F(Menus, TouchesAreRefusedWhenTheMenuOrAnItemCannotTakeThem)
{
    struct Case {
        const char* name;
        // Sets the obstacle up when passed true and undoes it when passed false, so that each case
        // is tested by itself.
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
        touch(0, 160, 240);
        touch(2, 160, 240);
        // Each refused tap must reach the layer, adding one per case. This holds even with the
        // scene hidden, although the layer is in that scene too.
        EXPECT_EQ(++expectedBack, m_back->began);
        EXPECT_TRUE(m_target->senders.empty());
        c.apply(*this, false);
    }
    // With every obstacle undone the same tap fires again, which shows that the refusals came from
    // the cases and not from a wrong position.
    touch(0, 160, 240);
    touch(2, 160, 240);
    EXPECT_EQ(1u, m_target->senders.size());
}

TEST_F(Menus, DisabledImagesAndImageReplacement)
{
    TSNode* disabled = image(40);
    // This item is not put in the menu: switching images depends on its enabled state alone.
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
    // The extra reference keeps the old image alive once it is replaced, so that its parent can
    // still be queried.
    oldSelected->retain();
    // Setting the image that is already in place must leave it attached as a child.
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
    // B now spans 150 to 190 and A 140 to 180, so x = 165 lies in both.
    touch(0, 165, 240);
    EXPECT_TRUE(m_a->isSelected());
    EXPECT_FALSE(m_b->isSelected());

    // Keeps the menu alive after its removal, so its state can be checked. The removal happens
    // while the finger is still down.
    m_menu->retain();
    m_menu->removeFromParent();
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_EQ(kMenuStateWaiting, m_menu->getState());
    // The finger lifts after the menu has left, and the dropped press must not fire.
    touch(2, 165, 240);
    EXPECT_TRUE(m_target->senders.empty());
    m_menu->release();
}

TEST_F(Menus, AnSDLMouseClickOnAnItemFiresIt)
{
    SDL_Window* window = m_view->getSDLWindow();
    ASSERT_NE(nullptr, window);
    // SDL reports the mouse in window coordinates while the view counts frame pixels, so the
    // position is divided by this ratio. At a ratio of 2, pixel 320 would be sent as 160.
    const float ratio = m_view->getPixelRatioX();
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    // GL point (160, 340) is frame pixel (320, 280).
    event.button.x = static_cast<int>(320 / ratio);
    event.button.y = static_cast<int>(280 / ratio);
    // SDL queues a copy and returns 1 on success, so the same struct can be changed into the
    // button release at the same position.
    ASSERT_EQ(1, SDL_PushEvent(&event));
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    ASSERT_EQ(1, SDL_PushEvent(&event));

    EXPECT_TRUE(TSMainLoop::sharedMainLoop()->pumpEvents());
    EXPECT_EQ((std::vector<TSObject*>{m_b}), m_target->senders);
    EXPECT_EQ(0, m_back->began);
}
