#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CompressedData.h"
#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "gui/TSScale9Sprite.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

// The test picture: 30 x 24 texels, each of its own colour, so that every
// drawn pixel tells which texel it came from.
constexpr int kImageWidth = 30;
constexpr int kImageHeight = 24;

Pixel texel(int x, int y)
{
    return Pixel{static_cast<uint8_t>(8 * x + 4), static_cast<uint8_t>(10 * y + 5), 77, 255};
}

const Pixel kBackground{0, 0, 0, 255};
const Pixel kSheetFill{255, 0, 255, 255};

/** An RGBA PNG file of `width` x `height` pixels (rows from the top). */
std::string pngFile(int width, int height, const std::function<Pixel(int, int)>& pixel)
{
    std::string rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixel(x, y);
            rgba +=
                {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b), static_cast<char>(p.a)};
        }
    }
    return rgbaPng(width, height, rgba);
}

// The sheet: the picture as it is at (2, 3) and stored turned a quarter
// clockwise (24 x 30) at (34, 4), magenta around them.
constexpr int kSheetWidth = 64;
constexpr int kSheetHeight = 40;
const Rect kPlainRect(2, 3, kImageWidth, kImageHeight);
const Rect kTurnedRect(34, 4, kImageWidth, kImageHeight);

Pixel sheetPixel(int x, int y)
{
    if (x >= 2 && x < 2 + kImageWidth && y >= 3 && y < 3 + kImageHeight)
        return texel(x - 2, y - 3);
    const int sx = x - 34;
    const int sy = y - 4;
    if (sx >= 0 && sx < kImageHeight && sy >= 0 && sy < kImageWidth)
        return texel(sy, kImageHeight - 1 - sx); // the shown top row is the stored right column
    return kSheetFill;
}

std::string frameEntry(const std::string& name, const Rect& rect, bool rotated, const std::string& offset,
                       const std::string& sourceSize)
{
    std::ostringstream out;
    out << "<key>" << name << "</key><dict><key>frame</key><string>{{" << rect.origin.x << "," << rect.origin.y
        << "},{" << rect.size.width << "," << rect.size.height << "}}</string><key>offset</key><string>" << offset
        << "</string><key>sourceSize</key><string>" << sourceSize << "</string><key>rotated</key>"
        << (rotated ? "<true/>" : "<false/>") << "</dict>";
    return out.str();
}

/** Frames of the sheet: as it is, turned, and trimmed out of a larger picture. */
std::string sheetList()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frameEntry("plain", kPlainRect, false, "{0,0}", "{30,24}") +
           frameEntry("turned", kTurnedRect, true, "{0,0}", "{30,24}") +
           frameEntry("trimmed", kPlainRect, false, "{2,-1}", "{36,28}") +
           "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>\n";
}

/** A cut of the picture in texels: left, top, centre width and height (the cap insets). */
struct Cut {
    int left, top, width, height;
};

const Cut kCut{7, 5, 12, 9};     // asymmetric: right 11, bottom 10
const Cut kThirds{10, 8, 10, 8}; // the default cut of 30 x 24
const Rect kCutRect(7, 5, 12, 9);

/**
 * The texels of one axis of the picture that pixel `i` of a node `size`
 * pixels long may show (none: nothing drawn). The far part wins where the
 * two ends overlap, as it is drawn last; a stretched sample falling on a
 * texel boundary may show either neighbour.
 */
std::vector<int> texelsAlong(int i, int size, int first, int middle, int total)
{
    const int last = total - first - middle;
    if (i >= size - last)
        return {first + middle + i - (size - last)};
    if (i < first)
        return {i};
    const int stretched = size - first - last;
    if (middle == 0 || stretched <= 0)
        return {};
    const double u = (i + 0.5 - first) * middle / stretched;
    const int t = static_cast<int>(std::floor(u));
    const double frac = u - t;
    if (frac < 1e-3 && t > 0)
        return {first + t, first + t - 1};
    if (frac > 1 - 1e-3 && t + 1 < middle)
        return {first + t, first + t + 1};
    return {first + t};
}

class Scale9Sprite : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        files.folder.write("res/nine.png", pngFile(kImageWidth, kImageHeight, texel));
        files.folder.write("res/sheet.png", pngFile(kSheetWidth, kSheetHeight, sheetPixel));
        files.folder.write("res/sheet.plist", sheetList());
        TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("sheet.plist");
    }

    void TearDown() override
    {
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureTestFixture::TearDown();
    }

    /** Nearest-neighbour sampling of the test pictures: every pixel shows one texel. */
    static void sampleNearest()
    {
        TSTextureCache::sharedTextureCache()->addImage("nine.png")->setAliasTexParameters();
        TSTextureCache::sharedTextureCache()->addImage("sheet.png")->setAliasTexParameters();
    }

    static TSSpriteFrame* frame(const char* name)
    {
        return TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }

    /** Draws the sprite alone at `size` with its bottom-left corner at pixel (kX, kY). */
    static void draw(TSScale9Sprite* sprite, int width, int height)
    {
        clear(0, 0, 0);
        sprite->setContentSize(TSSize(static_cast<float>(width), static_cast<float>(height)));
        const TSPoint anchor = sprite->getAnchorPointInPoints();
        sprite->setPosition(TSPoint(kX + anchor.x, kY + anchor.y));
        sprite->visit();
    }

    /**
     * The drawn node and a margin around it show exactly the picture cut by
     * `cut`, nothing else (nothing at all unless `drawn`).
     */
    static ::testing::AssertionResult showsCut(int width, int height, const Cut& cut, bool drawn = true)
    {
        const int margin = 2;
        const int w = width + 2 * margin;
        const int h = height + 2 * margin;
        const std::vector<uint8_t> pixels = readPixels(kX - margin, kY - margin, w, h);
        int wrong = 0;
        std::ostringstream where;
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                const uint8_t* p = &pixels[(static_cast<size_t>(row) * w + column) * 4];
                const Pixel got{p[0], p[1], p[2], p[3]};
                const int i = column - margin;
                const int fromTop = height - 1 - (row - margin);
                std::vector<Pixel> allowed;
                if (drawn && i >= 0 && i < width && fromTop >= 0 && fromTop < height) {
                    for (int tx : texelsAlong(i, width, cut.left, cut.width, kImageWidth))
                        for (int ty : texelsAlong(fromTop, height, cut.top, cut.height, kImageHeight))
                            allowed.push_back(texel(tx, ty));
                }
                if (allowed.empty())
                    allowed.push_back(kBackground);
                bool ok = false;
                for (const Pixel& want : allowed)
                    ok = ok || got == want;
                if (!ok && ++wrong <= 3)
                    where << " (" << i << ", " << fromTop << " from the top) is " << got << " not " << allowed[0]
                          << ";";
            }
        }
        if (wrong == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << wrong << " pixels differ at " << width << " x " << height << ":" << where.str();
    }

    static constexpr int kX = 20;
    static constexpr int kY = 30;
    FileUtilsSandbox files;
};

struct Source {
    const char* name;
    std::function<bool(TSScale9Sprite*, const Rect&)> init;
};

/** Every way to give the sprite the picture, each with the cap insets given. */
std::vector<Source> sources()
{
    return {
        {"file",
         [](TSScale9Sprite* s, const Rect& insets) { return s->initWithFile("nine.png", RectZero, insets); }},
        {"file region",
         [](TSScale9Sprite* s, const Rect& insets) { return s->initWithFile("sheet.png", kPlainRect, insets); }},
        {"frame name",
         [](TSScale9Sprite* s, const Rect& insets) { return s->initWithSpriteFrameName("plain", insets); }},
        {"turned frame",
         [](TSScale9Sprite* s, const Rect& insets) { return s->initWithSpriteFrameName("turned", insets); }},
        {"trimmed frame",
         [](TSScale9Sprite* s, const Rect& insets) {
             return s->initWithSpriteFrame(
                 TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("trimmed"), insets);
         }},
        {"batch node",
         [](TSScale9Sprite* s, const Rect& insets) {
             return s->initWithBatchNode(TSSpriteBatchNode::create("sheet.png"), kPlainRect, insets);
         }},
        {"turned batch node",
         [](TSScale9Sprite* s, const Rect& insets) {
             return s->initWithBatchNode(TSSpriteBatchNode::create("sheet.png"), kTurnedRect, true, insets);
         }},
    };
}

// Sizes: the picture's own, wider and taller, odd stretches, exactly the
// corners, smaller than the corners (they overlap), flat and long.
const TSSize kSizes[] = {{30, 24}, {100, 50}, {31, 61}, {18, 15}, {14, 12}, {200, 19}};

} // namespace

TEST_F(Scale9Sprite, CornersKeepTheirPixelsEdgesStretchOneWayAndTheCentreFillsAtEverySize)
{
    sampleNearest();
    for (const Source& source : sources()) {
        SCOPED_TRACE(source.name);
        TSScale9Sprite* sprite = TSScale9Sprite::create();
        ASSERT_TRUE(source.init(sprite, kCutRect));
        EXPECT_TRUE(sprite->getOriginalSize().equals(TSSize(30, 24)));
        for (const TSSize& size : kSizes) {
            const unsigned int before = tsDrawCallCounter;
            draw(sprite, static_cast<int>(size.width), static_cast<int>(size.height));
            EXPECT_EQ(before + 1, tsDrawCallCounter) << "one batch draws the nine slices";
            EXPECT_TRUE(showsCut(static_cast<int>(size.width), static_cast<int>(size.height), kCut));
        }
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(Scale9Sprite, BatchedSlicesDrawLikeTheSameSlicesDrawnOneByOne)
{
    // Default (linear) sampling, where a stretched slice blends its texels.
    for (const char* name : {"plain", "turned"}) {
        SCOPED_TRACE(name);
        TSScale9Sprite* sprite = TSScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithSpriteFrameName(name, kCutRect));
        for (const TSSize& size : {TSSize(100, 50), TSSize(31, 61), TSSize(14, 12)}) {
            const int width = static_cast<int>(size.width);
            const int height = static_cast<int>(size.height);
            draw(sprite, width, height);
            const std::vector<uint8_t> batched = readPixels(kX - 2, kY - 2, width + 4, height + 4);

            // The same slices as self-drawn sprites, placed where the batch put them.
            auto* batch = static_cast<TSSpriteBatchNode*>(sprite->getChildren()->objectAtIndex(0));
            ASSERT_EQ(9u, batch->getChildrenCount());
            TSNode* loose = TSNode::create();
            loose->setPosition(TSPoint(kX, kY));
            for (TSObject* object : *batch->getChildren()) {
                auto* slice = static_cast<TSSprite*>(object);
                auto* copy = new TSSprite();
                copy->initWithTexture(batch->getTexture(), slice->getTextureRect(), slice->isTextureRectRotated());
                copy->autorelease();
                copy->setAnchorPoint(slice->getAnchorPoint());
                copy->setPosition(slice->getPosition());
                copy->setScaleX(slice->getScaleX());
                copy->setScaleY(slice->getScaleY());
                loose->addChild(copy, slice->getZOrder());
            }
            clear(0, 0, 0);
            const unsigned int before = tsDrawCallCounter;
            loose->visit();
            EXPECT_EQ(before + 9, tsDrawCallCounter);
            EXPECT_EQ(batched, readPixels(kX - 2, kY - 2, width + 4, height + 4))
                << "at " << width << " x " << height;
        }
    }
}

TEST_F(Scale9Sprite, ZeroRectAndZeroInsetsCutTheWholeImageInThirds)
{
    sampleNearest();
    TSScale9Sprite* sprite = TSScale9Sprite::create();
    ASSERT_TRUE(sprite->initWithFile("nine.png"));
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(30, 24)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(TSSize(30, 24)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(TSPoint(0.5f, 0.5f)));
    EXPECT_TRUE(sprite->getCapInsets().equals(RectZero));
    draw(sprite, 70, 50);
    EXPECT_TRUE(showsCut(70, 50, kThirds));

    // The preferred size is the content size; a new cut keeps the content
    // size but takes the region's size as preferred size again.
    sprite->setPreferredSize(TSSize(80, 60));
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(80, 60)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(TSSize(80, 60)));
    sprite->setCapInsets(kCutRect);
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(80, 60)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(TSSize(30, 24)));
    EXPECT_TRUE(sprite->getCapInsets().equals(kCutRect));
    draw(sprite, 80, 60);
    EXPECT_TRUE(showsCut(80, 60, kCut));
}

TEST_F(Scale9Sprite, CapInsetsReachingPastTheImageAreCutBackToIt)
{
    sampleNearest();
    const struct {
        Rect given;
        Cut used;
    } cases[] = {
        {Rect(20, 15, 100, 100), Cut{20, 15, 10, 9}}, // centre and its far side run off the image
        {Rect(-5, -4, 50, 50), Cut{0, 0, 30, 24}},    // before the image and past it: all centre
        {Rect(40, 30, 5, 5), Cut{30, 24, 0, 0}},      // all corner: no centre to stretch
        {Rect(10, 8, 0, 8), Cut{10, 8, 0, 8}},        // no centre column: the middle stays empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.given.origin.x << ", " << c.given.origin.y);
        TSScale9Sprite* sprite = TSScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithFile("nine.png", RectZero, c.given));
        EXPECT_TRUE(sprite->getCapInsets().equals(c.given));
        draw(sprite, 60, 40);
        EXPECT_TRUE(showsCut(60, 40, c.used));
    }
}

TEST_F(Scale9Sprite, InsetsCutTheImageAsShownTurnedInItsTextureOrNot)
{
    sampleNearest();
    for (const char* name : {"plain", "turned"}) {
        SCOPED_TRACE(name);
        TSScale9Sprite* sprite = TSScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithSpriteFrameName(name));
        sprite->setPreferredSize(TSSize(60, 40));
        sprite->setInsetLeft(7);
        sprite->setInsetTop(5);
        sprite->setInsetRight(11);
        sprite->setInsetBottom(10);
        EXPECT_TRUE(sprite->getCapInsets().equals(kCutRect));
        EXPECT_TRUE(sprite->getContentSize().equals(TSSize(60, 40)));
        draw(sprite, 60, 40);
        EXPECT_TRUE(showsCut(60, 40, kCut));

        // All four back to 0: thirds again.
        for (auto set : {&TSScale9Sprite::setInsetLeft, &TSScale9Sprite::setInsetTop,
                         &TSScale9Sprite::setInsetRight, &TSScale9Sprite::setInsetBottom})
            (sprite->*set)(0);
        EXPECT_TRUE(sprite->getCapInsets().equals(RectZero));
        draw(sprite, 60, 40);
        EXPECT_TRUE(showsCut(60, 40, kThirds));

        // A new frame forgets the insets and is cut in thirds.
        sprite->setInsetLeft(3);
        sprite->setSpriteFrame(frame(name));
        EXPECT_EQ(0.0f, sprite->getInsetLeft());
        EXPECT_TRUE(sprite->getCapInsets().equals(RectZero));
        EXPECT_TRUE(sprite->getContentSize().equals(TSSize(30, 24)));
        draw(sprite, 60, 40);
        EXPECT_TRUE(showsCut(60, 40, kThirds));
    }
}

TEST_F(Scale9Sprite, ResizingLaysOutTheSameSlicesAndOnlyANewCutReplacesThem)
{
    sampleNearest();
    TSScale9Sprite* sprite = TSScale9Sprite::create();
    ASSERT_TRUE(sprite->initWithFile("nine.png", RectZero, kCutRect));
    auto slices = [sprite] {
        std::vector<TSObject*> found;
        for (TSObject* child : *sprite->getChildren())
            for (TSObject* slice : *static_cast<TSNode*>(child)->getChildren())
                found.push_back(slice);
        return found;
    };
    const std::vector<TSObject*> first = slices();
    ASSERT_EQ(9u, first.size());
    draw(sprite, 100, 50);
    sprite->setPreferredSize(TSSize(40, 70));
    draw(sprite, 31, 61);
    sprite->visit();
    EXPECT_EQ(first, slices());
    EXPECT_TRUE(showsCut(31, 61, kCut));

    // A new cut: nine new slices, the old ones out of the batch.
    TSNode* oldCentre = static_cast<TSNode*>(first[0]);
    oldCentre->retain();
    sprite->setCapInsets(kCutRect);
    EXPECT_EQ(nullptr, oldCentre->getParent());
    EXPECT_EQ(9u, slices().size());
    oldCentre->release();
}

TEST_F(Scale9Sprite, ColourAndOpacityReachEverySliceCascadeFromTheParentAndSurviveANewCut)
{
    TSScale9Sprite* sprite = TSScale9Sprite::create();
    // Without an image there is nothing to colour: the values are not kept.
    sprite->setColor(tsColorRGB8{255, 0, 0});
    sprite->setOpacity(10);
    sprite->setOpacityModifyRGB(true);
    EXPECT_EQ(255, sprite->getColor().g);
    EXPECT_EQ(255, sprite->getOpacity());
    EXPECT_FALSE(sprite->isOpacityModifyRGB());

    ASSERT_TRUE(sprite->initWithFile("nine.png", RectZero, kCutRect));
    sprite->setColor(tsColorRGB8{255, 128, 0});
    sprite->setOpacity(128);
    // A corner, an edge and the centre, each from one texel at scale 1 (sizes as the image).
    const struct {
        int x, y, tx, ty;
    } probes[] = {{1, 22, 1, 1}, {15, 22, 15, 1}, {15, 12, 15, 11}, {28, 1, 28, 22}};
    auto expectTinted = [&](int r, int g, int b, int opacity) {
        for (const auto& p : probes) {
            const Pixel t = texel(p.tx, p.ty);
            EXPECT_TRUE(rgbAt(kX + p.x, kY + p.y,
                              Pixel{static_cast<uint8_t>(t.r * r / 255 * opacity / 255),
                                    static_cast<uint8_t>(t.g * g / 255 * opacity / 255),
                                    static_cast<uint8_t>(t.b * b / 255 * opacity / 255), 255}));
        }
    };
    draw(sprite, 30, 24);
    expectTinted(255, 128, 0, 128);

    sprite->setCapInsets(Rect(8, 6, 14, 12));
    EXPECT_EQ(128, sprite->getOpacity());
    EXPECT_EQ(128, sprite->getColor().g);
    draw(sprite, 30, 24);
    expectTinted(255, 128, 0, 128);

    // A cascading parent's values become the sprite's own.
    TSNodeRGBA* parent = TSNodeRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->addChild(sprite);
    parent->setOpacity(64);
    parent->setColor(tsColorRGB8{0, 255, 255});
    EXPECT_EQ(64, sprite->getOpacity());
    EXPECT_EQ(0, sprite->getColor().r);
    clear(0, 0, 0);
    parent->visit();
    expectTinted(0, 255, 255, 64);

    sprite->setOpacityModifyRGB(false);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
}

TEST_F(Scale9Sprite, AnImageOrBatchNodeItCannotUseFailsAndChangesNothing)
{
    TSScale9Sprite* empty = TSScale9Sprite::create();
    ASSERT_NE(nullptr, empty);
    auto* blankBatch = new TSSpriteBatchNode();
    blankBatch->init();
    blankBatch->autorelease();
    // A batch node that is already in another tree.
    TSSpriteBatchNode* takenBatch = TSSpriteBatchNode::create("nine.png");
    TSNode* elsewhere = TSNode::create();
    elsewhere->addChild(takenBatch);
    // A frame whose picture is gone.
    auto* lost = new TSSpriteFrame();
    lost->initWithTextureFilename("missing.png", Rect(0, 0, 4, 4), false, PointZero, TSSize(4, 4));
    lost->autorelease();
    const std::function<bool(TSScale9Sprite*)> failures[] = {
        [](TSScale9Sprite* s) { return s->initWithFile("missing.png"); },
        [](TSScale9Sprite* s) { return s->initWithFile(static_cast<const char*>(nullptr)); },
        [](TSScale9Sprite* s) { return s->initWithFile("missing.png", Rect(0, 0, 4, 4), kCutRect); },
        [](TSScale9Sprite* s) { return s->initWithSpriteFrameName("absent"); },
        [](TSScale9Sprite* s) { return s->initWithSpriteFrameName(nullptr, kCutRect); },
        [](TSScale9Sprite* s) { return s->initWithSpriteFrame(nullptr); },
        [lost](TSScale9Sprite* s) { return s->initWithSpriteFrame(lost); },
        [blankBatch](TSScale9Sprite* s) { return s->initWithBatchNode(blankBatch, RectZero, RectZero); },
        [takenBatch](TSScale9Sprite* s) { return s->initWithBatchNode(takenBatch, RectZero, RectZero); },
        [](TSScale9Sprite* s) { // no frame to show: nothing happens
            s->setSpriteFrame(nullptr);
            return false;
        },
    };
    sampleNearest();
    TSScale9Sprite* shown = TSScale9Sprite::create();
    ASSERT_TRUE(shown->initWithFile("nine.png", RectZero, kCutRect));
    for (size_t i = 0; i < std::size(failures); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(failures[i](empty));
        EXPECT_EQ(0u, empty->getChildrenCount());
        EXPECT_TRUE(empty->getOriginalSize().equals(SizeZero));
        const unsigned int before = tsDrawCallCounter;
        draw(empty, 40, 30);
        EXPECT_EQ(before, tsDrawCallCounter);
        EXPECT_TRUE(showsCut(40, 30, kCut, false)) << "nothing drawn";

        EXPECT_FALSE(failures[i](shown));
        EXPECT_TRUE(shown->getOriginalSize().equals(TSSize(30, 24)));
        draw(shown, 40, 30);
        EXPECT_TRUE(showsCut(40, 30, kCut)) << "the image shown before stays";
    }
    EXPECT_EQ(elsewhere, takenBatch->getParent());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
