/*
 * Drives buttons, image views, labels and text fields through real touches and drawing, then
 * judges them by pixels, recorded touch events and getter values. A test places its widget at
 * (320, 480) through the stage's group, calls drawScene, and probes single pixels or compares a
 * whole captured block with one drawn by a plain engine node. Pixel probes see the last drawn
 * frame, so a change must be drawn before it is probed. Touch events pile up in m_recorder until a
 * test clears them. Sprite frames go into a process-wide cache, which the fixture empties after
 * each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "WidgetStage.h"
#include "gui/ObjectFactory.h"
#include "gui/TSScale9Sprite.h"
#include "gui/UIButton.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UITextField.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "labels/TSLabelTTF.h"
#include "sprites/TSSpriteFrameCache.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

// quadrants_16x16.png: top-left red, top-right green, bottom-left blue,
// bottom-right yellow; opaque_8x8.png one colour; gray_3x3.png grey.
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kYellow{255, 255, 0, 255};
const Pixel kOpaque{40, 160, 220, 255};
const Pixel kGrey{77, 77, 77, 255};
// What a probe expects where nothing was drawn, such as just outside a widget or under a hidden
// one.
const Pixel kBlack{0, 0, 0, 255};

const std::string kQuadrants = texturePath("quadrants_16x16.png");
const std::string kOpaqueImage = texturePath("opaque_8x8.png");
const std::string kGreyImage = texturePath("gray_3x3.png");
const std::string kFont = std::string(TESSERA_TEST_DATA_DIR) + "/labels/blocks.fnt";

/** A sprite sheet over the quadrants: "green" (its top-right quarter) and "whole". */
std::string quadrantFrames()
{
    // Builds one frame entry in the layout that the metadata's format 2 announces. The rect counts
    // from the image's top-left corner, so {{8,0},{8,8}} is the top-right quarter. The sheet names
    // no texture, because the tests hand the image path to the cache themselves.
    auto entry = [](const char* name, const char* rect, const char* size) {
        return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>" + size +
               "</string><key>rotated</key><false/></dict>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           entry("green", "{{8,0},{8,8}}", "{8,8}") + entry("whole", "{{0,0},{16,16}}", "{16,16}") +
           "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>\n";
}

// Adds to the stage a ready-made button, a capture of the area around the centre and a temporary
// folder for sprite sheets written by a test.
class LeafWidgets : public WidgetStage {
protected:
    void TearDown() override
    {
        // The cache is a singleton: without the purge the frames "green" and "whole" would still
        // be registered in the next test.
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        WidgetStage::TearDown();
    }

    /** A 64 x 64 button of the three test looks at the centre of the frame. */
    Button* makeButton()
    {
        Button* button = Button::create();
        button->loadTextures(kQuadrants.c_str(), kOpaqueImage.c_str(), kGreyImage.c_str());
        // A button that ignores its size takes that of its image, 16 x 16 for the quadrants, so
        // this has to be off for the 64 x 64 below to count. The button then covers x 288 to 352
        // and y 448 to 512.
        button->setIgnoreSize(false);
        button->setSize(TSSize(64, 64));
        button->setPosition(TSPoint(320, 480));
        m_group->addWidget(button);
        // The name becomes the prefix of the recorded events, as in "button:began".
        listen(button, "button");
        return button;
    }

    /** The frame's pixels around its centre, drawn now. */
    std::vector<uint8_t> centrePixels()
    {
        // Drawing first keeps a capture from showing an earlier state of the scene. The block runs
        // from (220, 420) to (420, 540) at four bytes a pixel, so two captures can be compared
        // byte for byte.
        drawScene();
        return readPixels(220, 420, 200, 120);
    }

    TempFolder m_folder;
};

} // namespace

// Follows one press through the looks, the zoom and the callbacks, then repeats it with the finger
// leaving the button. The y axis points up, so (300, 500) lies in the button's upper left quarter
// and (340, 460) in its lower right one.
TEST_F(LeafWidgets, AButtonShowsItsPressedLookZoomsAndCallsBackOnlyOnAReleaseInside)
{
    Button* button = makeButton();
    button->setPressedActionEnabled(true);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kRed)); // the normal image, scaled 4 times
    EXPECT_TRUE(rgbNear(340, 460, kYellow));

    press(320, 480);
    EXPECT_EQ((Events{"button:began"}), m_recorder.events);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kOpaque));
    EXPECT_TRUE(rgbNear(340, 460, kOpaque));
    // The pressed image (8 x 8, fitted at 8) zooms to 0.1 above its fit in 0.05 s.
    TSNode* pressed = button->getPressedRenderer();
    // 64 / 8 = 8 is the fit of the pressed image, and no time has passed yet, so the zoom has not
    // moved it.
    EXPECT_FLOAT_EQ(8.0f, pressed->getScaleX());
    ticks(2); // the first tick of an action starts its clock
    EXPECT_GT(pressed->getScaleX(), 8.0f);
    EXPECT_LT(pressed->getScaleX(), 8.1f);
    // Four ticks in all, of which the first only starts the clock. The remaining three cover the
    // 0.05 s, and the scale rests at 8 + 0.1.
    ticks(2);
    EXPECT_NEAR(8.1f, pressed->getScaleX(), 1e-4);
    EXPECT_NEAR(8.1f, pressed->getScaleY(), 1e-4);

    release(320, 480);
    EXPECT_EQ((Events{"button:began", "button:ended"}), m_recorder.events);
    ticks(4);
    // The normal image returns to its own fit, 64 / 16 = 4, with nothing left of the zoom.
    EXPECT_NEAR(4.0f, button->getNormalRenderer()->getScaleX(), 1e-4);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kRed));
    EXPECT_TRUE(rgbNear(300, 460, kBlue));

    // Off the button before the finger lifts: no callback for a release.
    m_recorder.events.clear();
    press(320, 480);
    // x = 420 is well past the button's right edge at 352, so the release that follows there has
    // to be reported as canceled and not as ended.
    moveTo(420, 480);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kRed)); // back to normal once the finger left
    release(420, 480);
    EXPECT_EQ((Events{"button:began", "button:moved", "button:canceled"}), m_recorder.events);
}

// With no pressed image to switch to, the normal renderer stays visible and is itself enlarged,
// from 1 to 1 + 0.1. No ticks are run between the touch and the checks, so both changes must
// happen within the press and release calls.
TEST_F(LeafWidgets, AButtonWithoutAPressedImageGrowsItsNormalImageWhilePressed)
{
    Button* button = Button::create();
    button->loadTextureNormal(kQuadrants.c_str());
    button->setPressedActionEnabled(true);
    button->setPosition(TSPoint(320, 480));
    m_group->addWidget(button);
    EXPECT_FLOAT_EQ(16, button->getSize().width); // ignoring its size: the image's

    press(320, 480);
    EXPECT_FLOAT_EQ(1.1f, button->getNormalRenderer()->getScaleX()); // at once, no zoom
    EXPECT_TRUE(button->getNormalRenderer()->isVisible());
    release(320, 480);
    EXPECT_FLOAT_EQ(1.0f, button->getNormalRenderer()->getScaleX());
}

TEST_F(LeafWidgets, ADisabledButtonTakesNoTouchAndShowsItsDisabledLook)
{
    Button* button = makeButton();
    // Brightness selects the look and touch enabling decides whether touches arrive. They are
    // separate switches, so a disabled button needs both turned off.
    button->setBright(false);
    button->setTouchEnabled(false);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kGrey));
    EXPECT_TRUE(rgbNear(340, 460, kGrey));

    press(320, 480);
    release(320, 480);
    EXPECT_TRUE(m_recorder.events.empty());
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kGrey));

    // Not enabled: neither drawn nor touched.
    button->setBright(true);
    button->setTouchEnabled(true);
    // Overrides the two switches just turned back on: the button gives no events and its area
    // stays black.
    button->setEnabled(false);
    press(320, 480);
    release(320, 480);
    EXPECT_TRUE(m_recorder.events.empty());
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kBlack));
}

// Checks two sizes in turn, so that the second pass shows the slices and the title following a
// resize and not just the first layout.
TEST_F(LeafWidgets, ANineSliceButtonStretchesItsLooksAndKeepsItsTitleCentred)
{
    Button* button = makeButton();
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setIgnoreSize(true); // dropped: a nine-slice button keeps its size
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setTitleText("OK");
    button->setTitleColor(tsColorRGB8{255, 0, 255});
    // Puts the button's lower left corner at (320, 480). At 120 x 40 it then spans x 320 to 440
    // and y 480 to 520, and the probes sit 2 pixels inside those edges.
    button->setAnchorPoint(TSPoint(0, 0));

    for (const TSSize& size : {TSSize(120, 40), TSSize(200, 90)}) {
        SCOPED_TRACE(size.width);
        button->setSize(size);
        const TSPoint title = button->getTitleRenderer()->getPosition();
        EXPECT_FLOAT_EQ(size.width / 2, title.x);
        EXPECT_FLOAT_EQ(size.height / 2, title.y);
        // Corners keep their size (a third of the image), the rest stretches.
        drawScene();
        const int right = 320 + static_cast<int>(size.width);
        const int top = 480 + static_cast<int>(size.height);
        EXPECT_TRUE(rgbNear(322, top - 2, kRed));
        EXPECT_TRUE(rgbNear(right - 2, top - 2, kGreen));
        EXPECT_TRUE(rgbNear(322, 482, kBlue));
        EXPECT_TRUE(rgbNear(right - 2, 482, kYellow));
        EXPECT_TRUE(rgbNear(right + 2, 482, kBlack));
        // The title's pixels are magenta, around the centre.
        const std::vector<uint8_t> pixels = readPixels(320, 480, right - 320, top - 480);
        // Start values that cannot pass by accident: if no magenta pixel is found, the left bound
        // stays at 440 or more and the right one at 0, and the assertion after the loop fails.
        int titleLeft = right, titleRight = 0;
        for (int y = 0; y < top - 480; ++y)
            for (int x = 0; x < right - 320; ++x) {
                // Rows are packed without padding, so pixel (x, y) starts at (y * width + x) * 4.
                // The thresholds ask for strong red and blue with little green, which none of the
                // four quadrant colours has.
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * (right - 320) + x) * 4];
                if (p[0] > 150 && p[1] < 100 && p[2] > 150) {
                    titleLeft = std::min(titleLeft, x);
                    titleRight = std::max(titleRight, x);
                }
            }
        ASSERT_LT(titleLeft, titleRight);
        // The bounds are inclusive columns, hence the + 1: columns 50 to 69 cover 50 to 70, with
        // their centre at 60. The tolerance of 2 leaves room for uneven space beside the glyphs.
        EXPECT_NEAR(size.width / 2, (titleLeft + titleRight + 1) / 2.0f, 2.0f);
    }

    // Nine-slice off again: ignoring the size comes back with the plain images.
    button->setScale9Enabled(false);
    // False is what makeButton set. The setIgnoreSize(true) dropped while nine-slice was on must
    // not take effect now.
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
}

// A title may first be given when the button is already on stage, flipped, coloured and holding
// children. It must end up in the same state and drawing order as a title present from the start.
TEST_F(LeafWidgets, AButtonTitleGivenLateTakesWhatWasSetBeforeAndItsPlaceAmongTheRenderers)
{
    // Untitled, the title reads as a fresh label's, and so does a copy's.
    TSLabelTTF* fresh = TSLabelTTF::create();
    for (Button* untitled : {Button::create(), static_cast<Button*>(Button::create()->clone())}) {
        EXPECT_STREQ("", untitled->getTitleText());
        EXPECT_STREQ(fresh->getFontName(), untitled->getTitleFontName());
        EXPECT_FLOAT_EQ(fresh->getFontSize(), untitled->getTitleFontSize());
    }

    Button* button = makeButton();
    button->setAnchorPoint(TSPoint(0, 0));
    button->setFlipX(true);
    button->setTitleColor(tsColorRGB8{255, 0, 255});
    // A widget child at the title's z order, added before the title is given.
    ImageView* below = ImageView::create();
    // Sharing the title's z order makes this a tie. The child is added first, so plain insertion
    // order would draw it before the title.
    button->addChild(below, -1);
    button->setTitleText("OK");

    TSLabelTTF* title = button->getTitleRenderer();
    EXPECT_TRUE(title->isFlipX());
    EXPECT_FALSE(title->isFlipY());
    // Half of the 64 x 64 size, although the size was set before there was a title to place.
    EXPECT_FLOAT_EQ(32, title->getPosition().x);
    EXPECT_FLOAT_EQ(32, title->getPosition().y);
    EXPECT_EQ(255, title->getDisplayedColor().r);
    EXPECT_EQ(0, title->getDisplayedColor().g);
    // The button was already on stage, so its new title has to be entered as well as attached.
    EXPECT_TRUE(title->isRunning());
    // Drawn after the three looks and before the child, as if made with the looks.
    button->sortAllChildren();
    // The qualified call reads the node's own child list, which holds renderers as well as
    // widgets: three looks, the title and the added child make five.
    TSArray* nodes = button->TSNode::getChildren();
    ASSERT_EQ(5u, nodes->count());
    EXPECT_EQ(title, nodes->objectAtIndex(3));
    EXPECT_EQ(below, nodes->objectAtIndex(4));
}

// Covers an image view at its frame's natural size, then as a nine-slice, where an engine
// nine-slice sprite of the same frame and size serves as the reference.
TEST_F(LeafWidgets, AnImageViewFromASpriteFrameTakesItsSizeAndStretchesAsANineSliceSprite)
{
    m_folder.write("quadrants.plist", quadrantFrames());
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((m_folder / "quadrants.plist").c_str(),
                                                                          kQuadrants.c_str());
    ImageView* image = ImageView::create();
    image->loadTexture("green", kTextureResPlist);
    image->setPosition(TSPoint(320, 480));
    m_group->addWidget(image);
    EXPECT_FLOAT_EQ(8, image->getSize().width);
    EXPECT_FLOAT_EQ(8, image->getSize().height);
    EXPECT_FALSE(image->isTouchEnabled());
    drawScene();
    EXPECT_TRUE(rgbNear(320, 480, kGreen));
    // The 8 pixel wide image ends at x = 324, so this point is outside it.
    EXPECT_TRUE(rgbNear(326, 480, kBlack));

    image->loadTexture(nullptr, kTextureResPlist); // changes nothing
    image->loadTexture("", kTextureResLocal);
    EXPECT_FLOAT_EQ(8, image->getSize().width);

    image->setScale9Enabled(true);
    image->loadTexture("whole", kTextureResPlist);
    // The image now covers x 290 to 350 and y 460 to 500, which puts the probe at (292, 498) in
    // its unstretched top-left corner.
    image->setSize(TSSize(60, 40));
    const std::vector<uint8_t> stretched = centrePixels();
    EXPECT_TRUE(rgbNear(292, 498, kRed));

    // Takes the widget off before the reference is drawn, since otherwise the second capture would
    // show both.
    m_group->clear();
    extension::TSScale9Sprite* sprite = extension::TSScale9Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrameName("whole"));
    sprite->setPreferredSize(TSSize(60, 40));
    sprite->setPosition(TSPoint(320, 480));
    m_scene->addChild(sprite);
    EXPECT_EQ(0u, differingPixels(stretched, centrePixels()));
}

TEST_F(LeafWidgets, AnImageViewGivenFrameAfterFrameDrawsAsOneGivenItsLastFrameFresh)
{
    m_folder.write("quadrants.plist", quadrantFrames());
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((m_folder / "quadrants.plist").c_str(),
                                                                          kQuadrants.c_str());
    const tsColorRGB8 tint{255, 128, 128};
    // Shows one image view alone after loading the given frames in order and returns its pixels.
    // flipFirst applies flip, colour and opacity before the loads instead of after them, so equal
    // captures prove that neither the order nor earlier frames leave a trace.
    auto show = [&](std::initializer_list<const char*> frames, bool flipFirst) {
        m_group->clear();
        ImageView* image = ImageView::create();
        if (flipFirst) {
            image->setFlipX(true);
            image->setColor(tint);
            image->setOpacity(200);
        }
        for (const char* frame : frames)
            image->loadTexture(frame, kTextureResPlist);
        if (!flipFirst) {
            image->setFlipX(true);
            image->setColor(tint);
            image->setOpacity(200);
        }
        image->setPosition(TSPoint(320, 480));
        m_group->addWidget(image);
        // The last frame in each list is "whole", so the size must be 16 even after the 8 pixel
        // "green" was loaded.
        EXPECT_FLOAT_EQ(16, image->getSize().width);
        return centrePixels();
    };
    // The reference: a single load with the flip, colour and opacity set afterwards. Its green
    // comes to 200 * 128 / 255 = 100, as the tint cuts 255 to 128 and opacity 200 blends that over
    // black.
    const std::vector<uint8_t> fresh = show({"whole"}, false);
    // Mirrored: the green quarter at the top left, tinted and see-through.
    EXPECT_TRUE(rgbNear(316, 484, Pixel{0, 200 * 128 / 255, 0, 255}, 4));
    EXPECT_EQ(0u, differingPixels(fresh, show({"green", "whole"}, true)));
    EXPECT_EQ(0u, differingPixels(fresh, show({"whole", "green", "whole"}, false)));
}

TEST_F(LeafWidgets, ImageFlipsMirrorPlainAndNineSliceImages)
{
    ImageView* image = ImageView::create();
    image->loadTexture(kQuadrants.c_str());
    image->setPosition(TSPoint(320, 480));
    m_group->addWidget(image);
    image->setFlipX(true);
    drawScene();
    EXPECT_TRUE(rgbNear(316, 484, kGreen));
    image->setScale9Enabled(true);
    image->setSize(TSSize(16, 16));
    // In nine-slice mode the flip shows up as a negative horizontal scale on the renderer. At 16 x
    // 16, the image's own size, the same probe serves for both modes.
    EXPECT_FLOAT_EQ(-1.0f, image->getRendererNode()->getScaleX());
    drawScene();
    EXPECT_TRUE(rgbNear(316, 484, kGreen));
    image->setFlipX(false);
    EXPECT_FLOAT_EQ(1.0f, image->getRendererNode()->getScaleX());
}

// Compares each label widget with the engine label it should match, in size and pixel for pixel,
// then changes the text and compares the width again.
TEST_F(LeafWidgets, EachLabelWidgetDrawsAsItsEngineLabelAndTakesItsSize)
{
    // One label kind: how to make the widget, how to make the matching engine label, and how to
    // change the widget's text.
    struct Case {
        const char* name;
        std::function<Widget*(const char*)> widget;
        std::function<TSNode*(const char*)> engineLabel;
        std::function<void(Widget*, const char*)> setText;
    };
    const Case cases[] = {
        {"Label",
         [](const char* text) {
             Label* label = Label::create();
             label->setText(text);
             return label;
         },
         [](const char* text) { return TSLabelTTF::create(text, "Helvetica", 12); },
         [](Widget* widget, const char* text) { static_cast<Label*>(widget)->setText(text); }},
        {"LabelAtlas",
         [](const char* text) {
             LabelAtlas* label = LabelAtlas::create();
             // Cells of 8 x 8 cut the 16 x 16 image into four, which stand for the characters from
             // '0' to '3'. The test strings keep to those digits.
             label->setProperty(text, kQuadrants, 8, 8, "0");
             return label;
         },
         [](const char* text) {
             TSLabelAtlas* label = TSLabelAtlas::create(text, kQuadrants.c_str(), 8, 8, '0');
             label->setAnchorPoint(TSPoint(0.5f, 0.5f)); // as the widget places it
             return label;
         },
         [](Widget* widget, const char* text) {
             static_cast<LabelAtlas*>(widget)->setProperty(text, kQuadrants, 8, 8, "0");
         }},
        {"LabelBMFont",
         [](const char* text) {
             LabelBMFont* label = LabelBMFont::create();
             label->setFntFile(kFont.c_str());
             label->setText(text);
             return label;
         },
         [](const char* text) { return TSLabelBMFont::create(text, kFont.c_str()); },
         [](Widget* widget, const char* text) { static_cast<LabelBMFont*>(widget)->setText(text); }},
    };
    // Rows are matched to the cases by position, so the two lists must stay in the same order. The
    // second text of a row has to be wider than the first for the growth check at the end of the
    // loop.
    const char* const texts[][2] = {{"Hi", "Wide Wide"}, {"0123", "013210"}, {"AB", "ABC.Wi A"}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* shortText = texts[index][0];
        const char* longText = texts[index][1];
        ++index;

        Widget* widget = c.widget(shortText);
        widget->setPosition(TSPoint(320, 480));
        m_group->addWidget(widget);
        EXPECT_EQ(c.name, widget->getClassName());
        EXPECT_FALSE(widget->isTouchEnabled());
        const std::vector<uint8_t> drawn = centrePixels();

        TSNode* label = c.engineLabel(shortText);
        ASSERT_NE(nullptr, label);
        EXPECT_FLOAT_EQ(label->getContentSize().width, widget->getSize().width);
        EXPECT_FLOAT_EQ(label->getContentSize().height, widget->getSize().height);
        EXPECT_GT(widget->getSize().width, 0);

        m_group->clear();
        label->setPosition(TSPoint(320, 480));
        // The engine label is a bare node and goes straight into the scene, so clearing the group
        // does not remove it. It is taken out by hand below to keep it from showing in the next
        // case's capture.
        m_scene->addChild(label);
        EXPECT_EQ(0u, differingPixels(drawn, centrePixels()));
        // Guards the comparison above, which two blank captures would pass as well. An undrawn
        // block equals an all-zero buffer.
        EXPECT_GT(differingPixels(drawn, std::vector<uint8_t>(drawn.size(), 0)), 0u); // something was drawn
        m_scene->removeChild(label);

        // The size follows the text.
        m_group->addWidget(widget);
        c.setText(widget, longText);
        TSNode* longer = c.engineLabel(longText);
        EXPECT_FLOAT_EQ(longer->getContentSize().width, widget->getSize().width);
        EXPECT_GT(widget->getSize().width, label->getContentSize().width);
        m_group->clear();
    }
}

// Text and colour are set while there is no font, then a missing file is tried and at last a real
// one. What was set early must survive the failure and appear once a font is there.
TEST_F(LeafWidgets, ABitmapFontThatDoesNotLoadKeepsTheTextAndDrawsNothing)
{
    LabelBMFont* label = LabelBMFont::create();
    label->setColor(tsColorRGB8{255, 0, 0}); // before any font
    label->setText("ii");
    label->setPosition(TSPoint(320, 480));
    m_group->addWidget(label);

    // Nothing writes this file, so the load has to fail.
    label->setFntFile((m_folder / "missing.fnt").c_str());
    EXPECT_FALSE(label->hasFont());
    EXPECT_STREQ("ii", label->getStringValue());
    EXPECT_FLOAT_EQ(0, label->getSize().width);
    label->setText("iii"); // stored only
    const std::vector<uint8_t> empty = centrePixels();
    EXPECT_EQ(0u, differingPixels(empty, std::vector<uint8_t>(empty.size(), 0)));

    // A font that loads shows the kept text in the colour set before it.
    label->setFntFile(kFont.c_str());
    EXPECT_TRUE(label->hasFont());
    EXPECT_GT(label->getSize().width, 0);
    drawScene();
    // Red pixels are glyphs that took the colour, white ones glyphs that were left in the font's
    // own. Counting both catches a tint that reaches only part of the text.
    int red = 0, white = 0;
    const std::vector<uint8_t> pixels = readPixels(220, 420, 200, 120);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        red += pixels[i] > 200 && pixels[i + 1] < 50 && pixels[i + 2] < 50;
        white += pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200;
    }
    EXPECT_EQ(3 * 2 * 10, red); // three 2 x 10 glyphs ("i" is white in the font)
    EXPECT_EQ(0, white);
}

TEST_F(LeafWidgets, ACharacterMapWithAnEmptyCellIsRefusedAndTheLabelKept)
{
    LabelAtlas* label = LabelAtlas::create();
    EXPECT_FLOAT_EQ(0, label->getSize().width); // no properties yet: empty
    label->setProperty("01", kQuadrants, 8, 8, "0");
    // Zero or negative cells in either direction. Each attempt also brings a longer text, and
    // "0123" would be 32 wide, so a width still at 2 * 8 = 16 shows that a refused call changes
    // neither the map nor the text.
    const int refused[][2] = {{0, 8}, {8, 0}, {-8, 8}, {0, 0}};
    for (const auto& cell : refused) {
        label->setProperty("0123", kQuadrants, cell[0], cell[1], "0");
        EXPECT_EQ("01", label->getStringValue());
        EXPECT_FLOAT_EQ(16, label->getSize().width);
        EXPECT_FLOAT_EQ(8, label->getSize().height);
    }
    label->setPosition(TSPoint(320, 480));
    m_group->addWidget(label);
    drawScene();
    // The label covers x 312 to 328 and y 476 to 484, so the two probes hit the first column of
    // each cell.
    EXPECT_TRUE(rgbNear(312, 478, kRed)); // cell 0 of the map, then cell 1
    EXPECT_TRUE(rgbNear(320, 478, kGreen));
}

TEST_F(LeafWidgets, TheFactoryMakesEachWidgetByNameAndAClonedButtonKeepsWhatItShows)
{
    for (const char* name : {"Button", "ImageView", "Label", "LabelAtlas", "LabelBMFont", "TextButton",
                             "ScrollView", "ListView", "PageView"}) {
        TSObject* made = extension::ObjectFactory::sharedFactory()->createGUI(name);
        auto* widget = dynamic_cast<Widget*>(made);
        ASSERT_NE(nullptr, widget) << name;
        // "TextButton" is a second name for the plain button, so the widget made from it reports
        // "Button".
        EXPECT_EQ(std::string(name) == "TextButton" ? "Button" : name, widget->getClassName());
    }

    Button* button = makeButton();
    button->setTitleText("Go");
    button->setTitleColor(tsColorRGB8{0, 255, 0});
    auto* copy = static_cast<Button*>(button->clone());
    EXPECT_EQ("Button", copy->getClassName());
    EXPECT_STREQ("Go", copy->getTitleText());
    EXPECT_EQ(0, copy->getTitleColor().r);
    EXPECT_EQ(255, copy->getTitleColor().g);
    EXPECT_FLOAT_EQ(64, copy->getSize().width);
    EXPECT_TRUE(copy->isTouchEnabled());
    // Removes the original, so that the red probed below can only come from the copy. The probe
    // also needs the copied 64 x 64 size, as an image at its natural 16 pixels would not reach
    // (300, 500).
    m_group->clear();
    copy->setPosition(TSPoint(320, 480));
    m_group->addWidget(copy);
    drawScene();
    EXPECT_TRUE(rgbNear(300, 500, kRed));
}

// The scale is read from the renderer right after each touch with no ticks between, so growing to
// 1 + 0.5 and going back are both immediate.
TEST_F(LeafWidgets, ALabelWithTouchScaleChangeGrowsByHalfWhilePressed)
{
    Label* label = Label::create();
    label->setText("Press");
    label->setFontSize(30);
    label->setPosition(TSPoint(320, 480));
    label->setTouchScaleChangeEnabled(true);
    label->setTouchEnabled(true);
    listen(label, "label");
    m_group->addWidget(label);
    TSNode* renderer = label->getRendererNode();

    press(320, 480);
    EXPECT_FLOAT_EQ(1.5f, renderer->getScaleX());
    EXPECT_FLOAT_EQ(1.5f, renderer->getScaleY());
    release(320, 480);
    EXPECT_FLOAT_EQ(1.0f, renderer->getScaleX());
    EXPECT_EQ((Events{"label:began", "label:ended"}), m_recorder.events);
}

TEST_F(LeafWidgets, AClonedLabelOrTextFieldKeepsItsFontSizeUpToTheIntLimit)
{
    // A UI file may give any int; the renderers hold the size as a float,
    // which above 2^24 is no longer the int given.
    for (int size : {30, 16777217, INT_MAX}) {
        // As floats, 16777217 becomes 16777216 and INT_MAX becomes 2147483648, one past the int
        // range. A label copy that read its size back from the renderer would therefore differ
        // from the original, while 30 would hide the loss.
        SCOPED_TRACE(size);
        Label* label = Label::create();
        label->setFontSize(size);
        EXPECT_EQ(size, static_cast<Label*>(label->clone())->getFontSize());

        TextField* field = TextField::create();
        field->setFontSize(size);
        auto* copy = static_cast<TextField*>(field->clone());
        // The text field is compared through its renderers, float against float, where the label
        // above is compared by its int size.
        EXPECT_EQ(static_cast<TSLabelTTF*>(field->getRendererNode())->getFontSize(),
                  static_cast<TSLabelTTF*>(copy->getRendererNode())->getFontSize());
    }
}
