/*
 * Checks a check box from the outside: what a tap changes, what is drawn and which events reach a
 * listener. The tests start from five one-colour pictures put in the texture cache, so the colour
 * read back at a pixel tells which image lies on top there. Touches and selection changes go to
 * the same recorder, so one list shows the order of both. The last test asks the object factory
 * for four input widgets by class name.
 */
#include <gtest/gtest.h>

#include <string>

#include "InputWidgetStage.h"
#include "gui/ObjectFactory.h"
#include "gui/UICheckBox.h"
#include "gui/UILoadingBar.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

const Pixel kBox{100, 100, 100, 255};
const Pixel kBoxPressed{0, 0, 255, 255};
const Pixel kCross{255, 0, 0, 255};
const Pixel kBoxDisabled{0, 90, 0, 255};
const Pixel kCrossDisabled{255, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

class CheckBoxTest : public InputWidgetStage {
protected:
    void SetUp() override
    {
        InputWidgetStage::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        cacheImages({{"box.png", 20, 20, kBox},
                     {"box_pressed.png", 20, 20, kBoxPressed},
                     {"cross.png", 8, 8, kCross},
                     {"box_disabled.png", 20, 20, kBoxDisabled},
                     {"cross_disabled.png", 8, 8, kCrossDisabled}});
    }

    /** A check box of the five test images (20 x 20) centred on (320, 480), listened to. */
    CheckBox* makeBox()
    {
        CheckBox* box = CheckBox::create();
        box->loadTextures("box.png", "box_pressed.png", "cross.png", "box_disabled.png", "cross_disabled.png");
        box->addEventListener(&m_events, static_cast<SEL_CheckBoxEvent>(&InputRecorder::onCheckBox));
        return stage(box, "box", 320, 480);
    }

    /** The colour at the box's centre (the cross) and near its corner (the box), drawn now. */
    ::testing::AssertionResult shows(Pixel centre, Pixel corner)
    {
        drawScene();
        ::testing::AssertionResult result = rgbNear(320, 480, centre);
        if (!result)
            return result;
        // The 20-point box spans 310 to 330 by 470 to 490 and the 8-point cross 316 to 324 across,
        // so (312, 488) lies on the box beside the cross.
        return rgbNear(312, 488, corner);
    }
};

} // namespace

TEST_F(CheckBoxTest, AReleaseOnTheBoxTogglesItAfterTheTouchEnds)
{
    CheckBox* box = makeBox();
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_EQ(20.0f, box->getSize().width); // as large as the box image
    EXPECT_TRUE(shows(kBox, kBox));

    press(320, 480);
    EXPECT_TRUE(shows(kBoxPressed, kBoxPressed));
    release(325, 475);
    EXPECT_TRUE(box->getSelectedState());
    EXPECT_TRUE(shows(kCross, kBox));

    tap(312, 472);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_TRUE(shows(kBox, kBox));
    EXPECT_EQ((Events{"box:began", "box:ended", "box:selected", "box:began", "box:ended", "box:unselected"}),
              m_events.events);

    // A release off the box toggles nothing and ends no touch.
    m_events.events.clear();
    press(320, 480);
    moveTo(400, 480);
    release(400, 480);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_EQ((Events{"box:began", "box:moved"}), m_events.events);
    EXPECT_TRUE(shows(kBox, kBox));
}

TEST_F(CheckBoxTest, ADisabledBoxNeitherTogglesNorTellsAndKeepsItsState)
{
    CheckBox* box = makeBox();
    box->setSelectedState(true);
    box->setTouchEnabled(false);
    tap(320, 480);
    // Each way of switching off is tried alone: touch is turned on again before the box is
    // disabled.
    box->setTouchEnabled(true);
    box->setEnabled(false);
    tap(320, 480);
    EXPECT_TRUE(box->getSelectedState());
    EXPECT_TRUE(m_events.events.empty());
    box->setEnabled(true);
    EXPECT_TRUE(shows(kCross, kBox));
}

TEST_F(CheckBoxTest, TheDisabledLookShowsTheDisabledCrossAndTheCrossReturnsOnlyWithTheNextChange)
{
    CheckBox* box = makeBox();
    box->setSelectedState(true);
    box->setBright(false);
    EXPECT_TRUE(shows(kCrossDisabled, kBoxDisabled));
    // This brings back the box image but leaves the cross hidden although the state is still
    // selected; only a real change of state, as the false and true below, shows it.
    box->setBright(true);
    EXPECT_TRUE(shows(kBox, kBox));
    box->setSelectedState(true); // unchanged: nothing
    EXPECT_TRUE(shows(kBox, kBox));
    box->setSelectedState(false);
    box->setSelectedState(true);
    EXPECT_TRUE(shows(kCross, kBox));

    // Unselected: no cross of either kind.
    box->setSelectedState(false);
    box->setBright(false);
    EXPECT_TRUE(shows(kBoxDisabled, kBoxDisabled));
}

TEST_F(CheckBoxTest, ASizedBoxScalesEveryImageAndACloneKeepsImagesAndStateButNoListener)
{
    CheckBox* box = makeBox();
    box->setSelectedState(true);
    box->setIgnoreSize(false);
    box->setSize(TSSize(40, 40));
    // Each image is fitted from its own size: the 8-point cross covers the box.
    EXPECT_TRUE(shows(kCross, kCross));
    drawScene();
    // At 40 points the box spans 300 to 340 by 460 to 500. The cross is stretched 5 times, from 8
    // to 40; with the box's factor of 2 it would reach only from 312 to 328 and this pixel would
    // show the box.
    EXPECT_TRUE(rgbNear(302, 498, kCross));
    EXPECT_TRUE(rgbNear(297, 480, kBlack));

    auto* copy = static_cast<CheckBox*>(box->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->getSelectedState());
    box->removeFromParent();
    copy->setPosition(TSPoint(320, 480));
    m_group->addWidget(copy);
    drawScene();
    EXPECT_TRUE(rgbNear(302, 498, kCross));
    tap(320, 480);
    EXPECT_FALSE(copy->getSelectedState());
    drawScene();
    EXPECT_TRUE(rgbNear(302, 498, kBox));
    // The tap did toggle the copy, so an empty list means that neither the touch listener nor the
    // selection listener came along with the clone.
    EXPECT_TRUE(m_events.events.empty());
}

TEST_F(CheckBoxTest, EachInputWidgetIsMadeByItsClassName)
{
    for (const char* name : {"CheckBox", "LoadingBar", "Slider", "TextField"}) {
        SCOPED_TRACE(name);
        Widget* widget = extension::ObjectFactory::sharedFactory()->createWidget(name);
        ASSERT_NE(nullptr, widget);
        EXPECT_EQ(name, widget->getClassName());
        EXPECT_EQ(name, widget->clone()->getClassName());
    }
}
