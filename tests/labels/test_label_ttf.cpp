// TTF labels: rendering is checked structurally (texture sizes, where the
// ink lies), since glyph pixels depend on the installed fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "labels/TSLabelTTF.h"
#include "scene/TSScene.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class LabelTTF : public TextureTestFixture {
protected:
    void TearDown() override
    {
        TSDirector::sharedDirector()->setContentScaleFactor(1.0f);
        TextureTestFixture::TearDown();
    }

    /** Left and right columns with ink (bright pixels) in a drawn area; -1 without ink. */
    static std::pair<int, int> inkColumns(int x, int y, int width, int height)
    {
        const std::vector<uint8_t> pixels = readPixels(x, y, width, height);
        int left = -1;
        int right = -1;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const size_t p = (static_cast<size_t>(row) * width + column) * 4;
                if (pixels[p] + pixels[p + 1] + pixels[p + 2] < 300)
                    continue;
                left = left < 0 ? column : std::min(left, column);
                right = std::max(right, column);
            }
        return {left, right};
    }
};

/** A label whose texture can be looked at without rendering what waits. */
class ShownLabel : public TSLabelTTF {
public:
    TSTexture2D* shownTexture() const { return m_texture; }
};

/** Labels in frames that the director draws. */
class LabelTTFFrames : public DirectorTestFixture {};

/** 500 characters of words and digits, a different text for each `n`. */
std::string longText(int n)
{
    std::string text;
    while (text.size() < 500)
        text += "Row " + std::to_string(n) + " popped " + std::to_string(text.size() * 7 + n) + " stars; ";
    text.resize(500);
    return text;
}

} // namespace

TEST_F(LabelTTF, ChangesAreMeasuredAtOnceAndRenderedOnceWhenDrawn)
{
    auto* label = new ShownLabel();
    ASSERT_TRUE(label->initWithString("Score", "DejaVu Sans", 20));
    label->autorelease();
    TSTexture2D* first = label->getTexture();
    ASSERT_NE(nullptr, first);
    const TSSize small = label->getContentSize();

    // A run of changes: each is measured as it comes, none rendered.
    label->setString("Score 12345");
    EXPECT_GT(label->getContentSize().width, small.width);
    label->setFontSize(40);
    EXPECT_GT(label->getContentSize().height, small.height * 1.7f);
    label->setDimensions(TSSize(300, 200));
    EXPECT_TRUE(label->getContentSize().equals(TSSize(300, 200)));
    label->setHorizontalAlignment(kTextHAlignmentRight);
    label->setVerticalAlignment(kTextVAlignmentBottom);
    EXPECT_EQ(first, label->shownTexture());

    // Drawn: rendered once, the text at the bottom right of its box.
    label->setAnchorPoint(TSPoint(0, 0));
    label->setPosition(TSPoint(100, 100));
    label->visit();
    TSTexture2D* drawn = label->shownTexture();
    EXPECT_NE(first, drawn);
    EXPECT_LT(drawn->getPixelsWide(), 300u);
    EXPECT_LT(drawn->getPixelsHigh(), 100u);
    label->visit();
    EXPECT_EQ(drawn, label->getTexture());
    const auto ink = inkColumns(100, 100, 300, 200);
    EXPECT_GT(ink.second, 290);
    EXPECT_GT(ink.first, 30);
    // A hidden label renders nothing until it is shown or asked.
    label->setVisible(false);
    label->setString("Hidden");
    label->visit();
    EXPECT_EQ(drawn, label->shownTexture());
    EXPECT_NE(drawn, label->getTexture());
}

TEST_F(LabelTTF, TheTextureHoldsTheRenderedText)
{
    TSLabelTTF* label = TSLabelTTF::create("Hello", "Arial", 20);
    ASSERT_NE(nullptr, label);
    EXPECT_STREQ("Hello", label->getString());
    EXPECT_STREQ("Arial", label->getFontName());
    EXPECT_EQ(kTextHAlignmentCenter, label->getHorizontalAlignment());
    EXPECT_EQ(kTextVAlignmentTop, label->getVerticalAlignment());
    TSTexture2D* texture = label->getTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_NE(0u, texture->getName());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // The texture holds the part of the label where the text paints.
    const TSSize size = label->getContentSize();
    EXPECT_GT(texture->getContentSize().width, size.width / 2);
    EXPECT_LE(texture->getContentSize().width, size.width);
    EXPECT_LE(texture->getContentSize().height, size.height);
    EXPECT_GT(size.width, 30);
    EXPECT_GE(size.height, 20);
    EXPECT_LT(size.height, 40);

    // Drawn: white ink inside the label's box, nothing outside it.
    label->setAnchorPoint(TSPoint(0, 0));
    label->setPosition(TSPoint(40, 40));
    label->visit();
    const auto ink = inkColumns(30, 30, static_cast<int>(size.width) + 20, static_cast<int>(size.height) + 20);
    EXPECT_GE(ink.first, 10);
    EXPECT_LE(ink.second, 10 + static_cast<int>(size.width));
    EXPECT_GT(ink.second - ink.first, static_cast<int>(size.width) / 2);

    // The three-value initialiser aligns left, as init does.
    auto* left = new TSLabelTTF();
    ASSERT_TRUE(left->initWithString("Hello", "Arial", 20));
    EXPECT_EQ(kTextHAlignmentLeft, left->getHorizontalAlignment());
    left->release();
    TSLabelTTF* empty = TSLabelTTF::create();
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(kTextHAlignmentLeft, empty->getHorizontalAlignment());
    EXPECT_STREQ("Helvetica", empty->getFontName());
    EXPECT_FLOAT_EQ(12.0f, empty->getFontSize());
}

TEST_F(LabelTTF, ChangesRenderAgainOnlyWhenSomethingChanged)
{
    TSLabelTTF* label = TSLabelTTF::create("Score", "Arial", 20);
    TSTexture2D* texture = label->getTexture();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool renders;
    } steps[] = {
        {"same text", [&] { label->setString("Score"); }, false},
        {"new text", [&] { label->setString("Score 10"); }, true},
        {"same size", [&] { label->setFontSize(20); }, false},
        {"new size", [&] { label->setFontSize(30); }, true},
        {"same box", [&] { label->setDimensions(TSSize(0, 0)); }, false},
        {"new box", [&] { label->setDimensions(TSSize(200, 50)); }, true},
        {"same alignment", [&] { label->setHorizontalAlignment(kTextHAlignmentCenter); }, false},
        {"new alignment", [&] { label->setHorizontalAlignment(kTextHAlignmentRight); }, true},
        {"new vertical alignment", [&] { label->setVerticalAlignment(kTextVAlignmentBottom); }, true},
        {"same font", [&] { label->setFontName("Arial"); }, false},
        {"new font", [&] { label->setFontName("DejaVu Serif"); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(step.renders, label->getTexture() != texture) << step.what;
        texture = label->getTexture();
    }
    EXPECT_TRUE(label->getContentSize().equals(TSSize(200, 50)));

    // A larger font gives a taller texture.
    TSLabelTTF* small = TSLabelTTF::create("Score", "Arial", 20);
    TSLabelTTF* large = TSLabelTTF::create("Score", "Arial", 40);
    EXPECT_GT(large->getContentSize().height, small->getContentSize().height * 1.7f);

    // An empty text renders nothing; the setters then do no work either.
    TSLabelTTF* empty = TSLabelTTF::create();
    TSTexture2D* before = empty->getTexture();
    empty->setString("");
    empty->setFontSize(30);
    empty->setDimensions(TSSize(10, 10));
    EXPECT_EQ(before, empty->getTexture());
    EXPECT_TRUE(empty->getContentSize().equals(TSSize(0, 0)));
    // A text that cannot be rendered leaves the label without size.
    label->setDimensions(TSSize(0, 0));
    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(TSSize(0, 0)));
    label->setString(nullptr);
    EXPECT_STREQ("", label->getString());
}

TEST_F(LabelTTF, AChangeIsLaidOutOnceAndItsGlyphsRasterisedOnce)
{
    // Each change is laid out as it comes (its size follows at once); the
    // draw renders the last from that layout, each glyph rasterised once,
    // spaces and line feeds not at all.
    TSLabelTTF* label = TSLabelTTF::create("Score 0", "DejaVu Sans", 20);
    label->getTexture();
    struct Step {
        const char* what;
        std::function<void()> changes;
        uint64_t layouts;
        uint64_t glyphRasters;
    } steps[] = {
        {"new text", [&] { label->setString("Score 12345"); }, 1, 10},
        {"new size", [&] { label->setFontSize(30); }, 1, 10},
        {"lines in a box, aligned",
         [&] {
             label->setDimensions(TSSize(200, 120));
             label->setHorizontalAlignment(kTextHAlignmentRight);
             label->setString("Two\nlines here");
         },
         3, 12},
        {"a run of texts, drawn once",
         [&] {
             for (const char* text : {"1", "12", "123"})
                 label->setString(text);
         },
         3, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const ImageTextWork before = TSImage::textWork();
        step.changes();
        const TSSize measured = label->getContentSize();
        label->visit();
        EXPECT_TRUE(label->getContentSize().equals(measured));
        const ImageTextWork after = TSImage::textWork();
        EXPECT_EQ(step.layouts, after.layouts - before.layouts);
        EXPECT_EQ(step.glyphRasters, after.glyphRasters - before.glyphRasters);
    }
}

TEST_F(LabelTTF, TextIsRenderedAtPixelSizeAndMeasuredInPoints)
{
    // The box is the same in points; the text's part of it doubles in pixels.
    TSLabelTTF* normal = TSLabelTTF::create("Points", "Arial", 20, TSSize(100, 30), kTextHAlignmentLeft);
    TSTexture2D* normalTexture = normal->getTexture();
    TSLabelTTF* fitNormal = TSLabelTTF::create("Points", "Arial", 20);
    TSTexture2D* fitNormalTexture = fitNormal->getTexture();
    TSDirector::sharedDirector()->setContentScaleFactor(2.0f);
    TSLabelTTF* sharp = TSLabelTTF::create("Points", "Arial", 20, TSSize(100, 30), kTextHAlignmentLeft);
    EXPECT_NEAR(2.0 * normalTexture->getPixelsWide(), sharp->getTexture()->getPixelsWide(), 8.0);
    EXPECT_NEAR(2.0 * normalTexture->getPixelsHigh(), sharp->getTexture()->getPixelsHigh(), 8.0);
    EXPECT_TRUE(sharp->getContentSize().equals(TSSize(100, 30)));
    EXPECT_TRUE(normal->getContentSize().equals(TSSize(100, 30)));
    // Without a box: a 40-pixel font, about the same size in points.
    TSLabelTTF* fit = TSLabelTTF::create("Points", "Arial", 20);
    EXPECT_NEAR(2.0 * fitNormalTexture->getPixelsHigh(), fit->getTexture()->getPixelsHigh(), 8.0);
    const TSSize a = fit->getContentSize();
    const TSSize b = fitNormal->getContentSize();
    EXPECT_NEAR(a.height, b.height, 2.0f);
    EXPECT_NEAR(a.width, b.width, 4.0f);
}

TEST_F(LabelTTF, AlignmentMovesTheInkWithinTheBox)
{
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
    } cases[] = {{kTextHAlignmentLeft, kTextVAlignmentTop},
                 {kTextHAlignmentCenter, kTextVAlignmentCenter},
                 {kTextHAlignmentRight, kTextVAlignmentBottom}};
    std::vector<std::pair<int, int>> columns;
    std::vector<std::pair<int, int>> rows;
    for (const Case& c : cases) {
        clear(0, 0, 0);
        TSLabelTTF* label = TSLabelTTF::create("Ok", "DejaVu Sans", 20, TSSize(240, 120), c.h, c.v);
        label->setAnchorPoint(TSPoint(0, 0));
        label->setPosition(TSPoint(100, 100));
        label->visit();
        columns.push_back(inkColumns(100, 100, 240, 120));
        // Rows: the ink columns of the transposed question, read row by row.
        const std::vector<uint8_t> pixels = readPixels(100, 100, 240, 120);
        int low = -1;
        int high = -1;
        for (int row = 0; row < 120; ++row)
            for (int column = 0; column < 240; ++column) {
                const size_t p = (static_cast<size_t>(row) * 240 + column) * 4;
                if (pixels[p] + pixels[p + 1] + pixels[p + 2] >= 300) {
                    low = low < 0 ? row : low;
                    high = row;
                }
            }
        rows.emplace_back(low, high);
    }
    const int width = columns[0].second - columns[0].first;
    EXPECT_GT(width, 10);
    EXPECT_LT(columns[0].first, 5);                          // left
    EXPECT_NEAR(columns[1].first, (240 - width) / 2.0, 4.0); // centre
    EXPECT_GT(columns[2].second, 234);                       // right
    // GL rows count from the bottom: top alignment has the highest ink.
    EXPECT_GT(rows[0].second, 110);
    EXPECT_NEAR((rows[1].first + rows[1].second) / 2.0, 60.0, 6.0);
    EXPECT_LT(rows[2].first, 10);
}

TEST_F(LabelTTFFrames, ALabelNotDrawnHoldsItsSizeNotItsLayout)
{
    // Labels of 500 characters, changed between two frames. One that the
    // frame draws renders from the layout of its change; one hidden, or one
    // the frame does not draw, holds only its size and text once the frame
    // has ended, and is laid out again when it is drawn, to the same size
    // and texture.
    constexpr int kLabels = 20;
    TSScene* scene = TSScene::create();
    m_director->runWithScene(scene);
    TSNode* hiddenLayer = TSNode::create();
    hiddenLayer->setVisible(false);
    scene->addChild(hiddenLayer);
    TSNode* offScene = TSNode::create();
    offScene->retain();
    frame();

    struct Case {
        const char* what;
        TSNode* parent;
        bool visible;
        bool drawn; // by the frame after the change
    } cases[] = {
        {"drawn", scene, true, true},
        {"hidden", scene, false, false},
        {"in a hidden layer", hiddenLayer, true, false},
        {"off the scene", offScene, true, false},
    };
    std::vector<TSSize> sizes;
    std::vector<std::pair<unsigned int, unsigned int>> textures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TSLabelTTF*> labels;
        for (int i = 0; i < kLabels; ++i) {
            TSLabelTTF* label =
                TSLabelTTF::create("", "DejaVu Sans", 12, TSSize(200, 0), kTextHAlignmentLeft, kTextVAlignmentTop);
            label->setVisible(c.visible);
            c.parent->addChild(label);
            labels.push_back(label);
        }
        frame();

        const ImageTextWork before = TSImage::textWork();
        for (int i = 0; i < kLabels; ++i)
            labels[i]->setString(longText(i).c_str());
        const ImageTextWork changed = TSImage::textWork();
        EXPECT_EQ(uint64_t(kLabels), changed.layouts - before.layouts);
        // A label that may be drawn keeps its layout for the frame's draw.
        const bool shown = c.visible && c.parent->isVisible();
        EXPECT_EQ(shown ? uint64_t(kLabels) : 0u, changed.layoutsHeld - before.layoutsHeld);
        EXPECT_EQ(shown, changed.glyphsHeld - before.glyphsHeld > uint64_t(kLabels) * 400u);

        frame();
        const ImageTextWork ended = TSImage::textWork();
        EXPECT_EQ(uint64_t(kLabels), ended.layouts - before.layouts);
        EXPECT_EQ(before.layoutsHeld, ended.layoutsHeld);
        EXPECT_EQ(before.glyphsHeld, ended.glyphsHeld);

        // Shown on the scene: laid out again unless the frame of the change drew it.
        for (TSLabelTTF* label : labels) {
            label->setVisible(true);
            if (label->getParent() != scene) {
                label->retain();
                label->removeFromParent();
                scene->addChild(label);
                label->release();
            }
        }
        frame();
        const ImageTextWork drawn = TSImage::textWork();
        EXPECT_EQ(c.drawn ? 0u : uint64_t(kLabels), drawn.layouts - ended.layouts);
        EXPECT_EQ(before.layoutsHeld, drawn.layoutsHeld);
        for (int i = 0; i < kLabels; ++i) {
            const TSSize size = labels[i]->getContentSize();
            TSTexture2D* texture = labels[i]->getTexture();
            const std::pair<unsigned int, unsigned int> pixels(texture->getPixelsWide(), texture->getPixelsHigh());
            if (sizes.size() < size_t(kLabels)) {
                EXPECT_GT(size.height, 60.0f);
                EXPECT_GT(pixels.second, 60u);
                sizes.push_back(size);
                textures.push_back(pixels);
            }
            EXPECT_TRUE(size.equals(sizes[i])) << i;
            EXPECT_EQ(textures[i], pixels) << i;
        }
        for (TSLabelTTF* label : labels)
            label->removeFromParent();
    }
    offScene->release();
}
