// Text rendering: sizes and placement are checked structurally (bitmap size,
// where the ink lies, what changes between two renders), never against
// exact glyph pixels, which depend on the installed font versions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GLTestFixture.h"
#include "labels/tsLabelTypes.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

using namespace tessera;

namespace {

/** The bounding box of the pixels with any alpha, and their number. */
struct Ink {
    int left = -1;
    int top = -1;
    int right = -1; // inclusive
    int bottom = -1;
    size_t pixels = 0;
};

struct Rendered {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> data;
    Ink ink;
};

struct TextRender {
    const char* text = "Hello";
    int width = 0;
    int height = 0;
    ImageTextAlign alignment = kImageAlignTopLeft;
    const char* font = "DejaVu Sans";
    int size = 20;
    float red = 1;
    float green = 1;
    float blue = 1;
    bool shadow = false;
    float shadowX = 0;
    float shadowY = 0;
    float shadowBlur = 0;
    bool stroke = false;
    float strokeSize = 0;
};

Rendered render(const TextRender& r)
{
    Rendered out;
    auto* image = new TSImage();
    out.ok =
        image->initWithString(r.text, r.width, r.height, r.alignment, r.font, r.size, r.red, r.green, r.blue,
                              r.shadow, r.shadowX, r.shadowY, 1.0f, r.shadowBlur, r.stroke, 0, 0, 0, r.strokeSize);
    if (out.ok) {
        out.width = image->getWidth();
        out.height = image->getHeight();
        const unsigned char* data = image->getData();
        out.data.assign(data, data + static_cast<size_t>(out.width) * out.height * 4);
        EXPECT_EQ(8, image->getBitsPerComponent());
        EXPECT_TRUE(image->hasAlpha());
        EXPECT_TRUE(image->isPremultipliedAlpha());
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                if (out.data[(static_cast<size_t>(y) * out.width + x) * 4 + 3] == 0)
                    continue;
                Ink& ink = out.ink;
                if (ink.pixels++ == 0) {
                    ink.left = ink.right = x;
                    ink.top = ink.bottom = y;
                }
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    } else {
        EXPECT_EQ(nullptr, image->getData());
    }
    image->release();
    return out;
}

Rendered render(const char* text, const char* font = "DejaVu Sans", int size = 20)
{
    TextRender r;
    r.text = text;
    r.font = font;
    r.size = size;
    return render(r);
}

} // namespace

TEST(ImageText, AnUnboxedTextIsMeasuredLineByLine)
{
    const Rendered hello = render("Hello");
    const Rendered hi = render("Hi");
    const Rendered two = render("Hello\nHi");
    ASSERT_TRUE(hello.ok && hi.ok && two.ok);
    EXPECT_GT(hello.width, hi.width);
    EXPECT_GE(hello.height, 20); // at least the font size: one line
    EXPECT_LT(hello.height, 40);
    // Two lines: the wider line's width, the sum of the line heights.
    EXPECT_EQ(hello.width, two.width);
    EXPECT_EQ(2 * hello.height, two.height);
    EXPECT_GT(hello.ink.pixels, 0u);
    // The ink stays inside the bitmap with the whole first line in the top half.
    EXPECT_LT(two.ink.top, hello.height);
    EXPECT_GE(two.ink.bottom, hello.height);
}

TEST(ImageText, PixelsArePremultipliedInTheFillColour)
{
    TextRender r;
    r.text = "Wo";
    r.red = 1;
    r.green = 0.5f;
    r.blue = 0;
    const Rendered red = render(r);
    ASSERT_TRUE(red.ok);
    size_t solid = 0;
    for (size_t i = 0; i < red.data.size(); i += 4) {
        const int a = red.data[i + 3];
        EXPECT_LE(std::abs(red.data[i] - a), 1);
        EXPECT_LE(std::abs(red.data[i + 1] - a / 2), 1);
        EXPECT_EQ(0, red.data[i + 2]);
        solid += a == 255;
    }
    EXPECT_GT(solid, 0u);
}

TEST(ImageText, TheBoxPlacesTheText)
{
    const Rendered plain = render("Ab");
    ASSERT_TRUE(plain.ok);
    const int boxW = plain.width + 40;
    const int boxH = plain.height + 31;
    struct Case {
        ImageTextAlign alignment;
        int dx; // ink moved right from the top-left render
        int dy; // ink moved down
    } cases[] = {
        {kImageAlignTopLeft, 0, 0},
        {kImageAlignTop, 20, 0},
        {kImageAlignTopRight, 40, 0},
        {kImageAlignLeft, 0, 15}, // (31 / 2) truncated
        {kImageAlignCenter, 20, 15},
        {kImageAlignBottomRight, 40, 31},
        {static_cast<ImageTextAlign>(0x01), 0, 31}, // an unknown vertical nibble: bottom
        {static_cast<ImageTextAlign>(0x14), 0, 0},  // an unknown horizontal nibble: left
    };
    Rendered reference;
    for (const Case& c : cases) {
        TextRender r;
        r.text = "Ab";
        r.width = boxW;
        r.height = boxH;
        r.alignment = c.alignment;
        const Rendered boxed = render(r);
        ASSERT_TRUE(boxed.ok);
        EXPECT_EQ(boxW, boxed.width);
        EXPECT_EQ(boxH, boxed.height);
        if (c.alignment == kImageAlignTopLeft) {
            reference = boxed;
            EXPECT_EQ(plain.ink.left, boxed.ink.left);
            EXPECT_EQ(plain.ink.top, boxed.ink.top);
            continue;
        }
        EXPECT_EQ(reference.ink.left + c.dx, boxed.ink.left) << std::hex << c.alignment;
        EXPECT_EQ(reference.ink.top + c.dy, boxed.ink.top) << std::hex << c.alignment;
        EXPECT_EQ(reference.ink.pixels, boxed.ink.pixels) << std::hex << c.alignment;
    }
}

TEST(ImageText, LinesWrapAtTheBoxWidth)
{
    const Rendered word = render("wrap");
    const Rendered one = render("wrap wrap wrap");
    ASSERT_TRUE(word.ok && one.ok);
    TextRender r;
    r.text = "wrap wrap wrap";
    r.width = word.width + word.width / 2; // one word per line
    const Rendered wrapped = render(r);
    ASSERT_TRUE(wrapped.ok);
    EXPECT_EQ(r.width, wrapped.width);
    EXPECT_EQ(3 * one.height, wrapped.height);
    EXPECT_LT(wrapped.ink.right, word.width + 1);

    // A word longer than the box breaks between characters; so does text without spaces.
    r.text = "wrapwrapwrap";
    const Rendered broken = render(r);
    ASSERT_TRUE(broken.ok);
    EXPECT_GE(broken.height, 2 * one.height);
    EXPECT_LT(broken.ink.right, r.width);
    r.text = "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD"; // 你好你好你好
    r.width = 45;
    const Rendered cjk = render(r);
    ASSERT_TRUE(cjk.ok);
    EXPECT_GE(cjk.height, 3 * one.height);

    // A box lower than the text clips it to the box.
    r.text = "wrap wrap wrap";
    r.width = word.width + word.width / 2;
    r.height = one.height;
    const Rendered clipped = render(r);
    ASSERT_TRUE(clipped.ok);
    EXPECT_EQ(one.height, clipped.height);
}

TEST(ImageText, FontNamesResolveThroughTheSystemFonts)
{
    const Rendered named = render("Tessera", "DejaVu Sans");
    const Rendered path = render("Tessera", "fonts/DejaVu Sans.ttf");
    const Rendered unknown = render("Tessera", "No Such Font Family");
    const Rendered none = render("Tessera", nullptr);
    const Rendered serif = render("Tessera", "DejaVu Serif");
    ASSERT_TRUE(named.ok && path.ok && unknown.ok && none.ok && serif.ok);
    // Folders and extension are dropped from the name.
    EXPECT_EQ(named.data, path.data);
    // A family the system lacks gives the default font, as no name does.
    EXPECT_EQ(none.data, unknown.data);
    EXPECT_GT(unknown.ink.pixels, 0u);
    EXPECT_NE(named.data, serif.data);
    for (const char* common : {"Arial", "Helvetica", "Marker Felt"}) {
        const Rendered fallback = render("Tessera", common);
        ASSERT_TRUE(fallback.ok) << common;
        EXPECT_GT(fallback.ink.pixels, 0u) << common;
    }
}

TEST(ImageText, ChineseAndJapaneseCharactersFindTheirGlyphs)
{
    // Each character is drawn from a font that has it: different characters
    // give different ink, and none is the missing-glyph box of a private-use
    // code point.
    const Rendered missing = render("\xEE\x80\x80", "Arial", 32); // U+E000
    ASSERT_TRUE(missing.ok);
    std::vector<std::vector<unsigned char>> seen{missing.data};
    for (const char* text : {"\xE4\xBD\xA0", "\xE5\xA5\xBD", "\xE3\x81\x82", "\xE3\x82\xA2", "\xE6\xBC\xA2"}) {
        const Rendered glyph = render(text, "Arial", 32); // 你 好 あ ア 漢
        ASSERT_TRUE(glyph.ok) << text;
        EXPECT_GT(glyph.ink.pixels, 20u) << text;
        for (const auto& other : seen)
            EXPECT_NE(other, glyph.data) << text;
        seen.push_back(glyph.data);
    }
    // Mixed with Latin text in one line.
    const Rendered mixed = render("Score \xE5\xBE\x97\xE5\x88\x86", "Arial", 20);
    const Rendered latin = render("Score ", "Arial", 20);
    ASSERT_TRUE(mixed.ok && latin.ok);
    EXPECT_GT(mixed.width, latin.width + 20);
}

TEST(ImageText, StrokeAndShadowGrowTheBitmap)
{
    const Rendered plain = render("Pad");
    ASSERT_TRUE(plain.ok);
    struct Case {
        bool stroke;
        float strokeSize;
        bool shadow;
        float x, y;
        int growX, growY;
    } cases[] = {
        {true, 2.5f, false, 0, 0, 3, 3}, // ceil of the stroke size
        {false, 0, true, 4, -6, 4, 6},   // the shadow offset's size
        {true, 2.0f, true, -5, 1, 5, 2}, // the larger of the two, per axis
        {false, 9, false, 30, 30, 0, 0}, // neither enabled
    };
    for (const Case& c : cases) {
        TextRender r;
        r.text = "Pad";
        r.stroke = c.stroke;
        r.strokeSize = c.strokeSize;
        r.shadow = c.shadow;
        r.shadowX = c.x;
        r.shadowY = c.y;
        r.shadowBlur = 2;
        const Rendered padded = render(r);
        ASSERT_TRUE(padded.ok);
        EXPECT_EQ(plain.width + c.growX, padded.width);
        EXPECT_EQ(plain.height + c.growY, padded.height);
        if (c.stroke || c.shadow) {
            EXPECT_GT(padded.ink.pixels, plain.ink.pixels);
        }
    }
}

TEST(ImageText, RefusedRenders)
{
    TextRender r;
    r.text = nullptr;
    EXPECT_FALSE(render(r).ok);
    r.text = "x";
    r.size = 0;
    EXPECT_FALSE(render(r).ok);
    r.size = -4;
    EXPECT_FALSE(render(r).ok);
    // An empty text in an unconstrained box has no pixels; in a box it is a blank bitmap.
    r.size = 20;
    r.text = "";
    EXPECT_FALSE(render(r).ok);
    r.width = 16;
    r.height = 8;
    const Rendered blank = render(r);
    ASSERT_TRUE(blank.ok);
    EXPECT_EQ(16, blank.width);
    EXPECT_EQ(0u, blank.ink.pixels);
    // Boxes beyond the side or pixel limits of images.
    r.text = "x";
    r.width = 70000;
    r.height = 0;
    EXPECT_FALSE(render(r).ok);
    r.width = 20000;
    r.height = 20000;
    EXPECT_FALSE(render(r).ok);
}

TEST(ImageText, TheTextsExtentIsThePaintedPartOfItsBitmap)
{
    // Each render is made whole and as its extent: the extent's pixels are
    // the whole bitmap's where it lies, and the bitmap is clear elsewhere.
    auto request = [](const TextRender& r) {
        ImageTextRequest q;
        q.text = r.text;
        q.width = r.width;
        q.height = r.height;
        q.alignment = r.alignment;
        q.fontName = r.font;
        q.fontSize = r.size;
        q.shadow = r.shadow;
        q.shadowOffsetX = r.shadowX;
        q.shadowOffsetY = r.shadowY;
        q.shadowBlur = r.shadowBlur;
        q.stroke = r.stroke;
        q.strokeR = 0; // black, as render() strokes
        q.strokeG = 0;
        q.strokeB = 0;
        q.strokeSize = r.strokeSize;
        return q;
    };
    std::vector<TextRender> cases(8);
    cases[0].text = "Hello";
    cases[1].text = "Right\nand low";
    cases[1].width = 300;
    cases[1].height = 200;
    cases[1].alignment = kImageAlignBottomRight;
    cases[2].text = "Centred words wrap in the box";
    cases[2].width = 90;
    cases[2].height = 300;
    cases[2].alignment = kImageAlignCenter;
    cases[3].text = "Shade";
    cases[3].width = 200;
    cases[3].height = 100;
    cases[3].shadow = true;
    cases[3].shadowX = -7;
    cases[3].shadowY = 5;
    cases[3].shadowBlur = 6;
    cases[4].text = "Ring";
    cases[4].width = 150;
    cases[4].height = 80;
    cases[4].alignment = kImageAlignLeft;
    cases[4].stroke = true;
    cases[4].strokeSize = 3;
    cases[5].text = "Cut off at the edge of a small box";
    cases[5].width = 40;
    cases[5].height = 20;
    cases[6].text = "";
    cases[6].width = 30;
    cases[6].height = 10;
    cases[7].text = "g";
    cases[7].width = 64;
    cases[7].height = 64;
    cases[7].alignment = kImageAlignTop;
    for (const TextRender& c : cases) {
        SCOPED_TRACE(c.text);
        const Rendered whole = render(c);
        ASSERT_TRUE(whole.ok);
        auto* part = new TSImage();
        ImageTextExtent extent;
        ASSERT_TRUE(part->initWithStringExtent(request(c), &extent));
        EXPECT_EQ(whole.width, extent.bitmapWidth);
        EXPECT_EQ(whole.height, extent.bitmapHeight);
        EXPECT_EQ(extent.width, part->getWidth());
        EXPECT_EQ(extent.height, part->getHeight());
        int measuredWidth = 0;
        int measuredHeight = 0;
        ASSERT_TRUE(TSImage::measureString(request(c), &measuredWidth, &measuredHeight));
        EXPECT_EQ(whole.width, measuredWidth);
        EXPECT_EQ(whole.height, measuredHeight);
        size_t differing = 0;
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                const unsigned char* w = &whole.data[(static_cast<size_t>(y) * whole.width + x) * 4];
                const bool inside =
                    x >= extent.x && x < extent.x + extent.width && y >= extent.y && y < extent.y + extent.height;
                const unsigned char zero[4] = {0, 0, 0, 0};
                const unsigned char* p =
                    inside
                        ? part->getData() + (static_cast<size_t>(y - extent.y) * extent.width + (x - extent.x)) * 4
                        : zero;
                differing += std::memcmp(w, p, 4) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(0u, differing);
        if (whole.ink.pixels > 0 && !c.shadow) {
            // About the ink: a clear pixel around it, where the bitmap has room.
            EXPECT_LE(extent.width, whole.ink.right - whole.ink.left + 5);
            EXPECT_LE(extent.height, whole.ink.bottom - whole.ink.top + 5);
        } else if (whole.ink.pixels == 0) {
            EXPECT_EQ(1, extent.width * extent.height);
        }
        part->release();
    }

    // The box costs nothing: one glyph in 8000 x 8000 pixels is rendered
    // as the glyph.
    TextRender big;
    big.text = "x";
    big.width = 8000;
    big.height = 8000;
    big.alignment = kImageAlignBottomRight;
    auto* x = new TSImage();
    ImageTextExtent extent;
    ASSERT_TRUE(x->initWithStringExtent(request(big), &extent));
    EXPECT_EQ(8000, extent.bitmapWidth);
    EXPECT_EQ(8000, extent.bitmapHeight);
    EXPECT_LT(extent.width * extent.height, 32 * 32);
    EXPECT_GT(extent.x, 8000 - 32);
    EXPECT_GT(extent.y, 8000 - 32);
    x->release();
}

TEST(ImageText, ALayoutHoldsItsTextUntilClearedOrReplaced)
{
    // What a kept layout holds is counted while it holds it: a new text
    // replaces the old, an equal one is kept as it is, and clearing or
    // destroying the layout gives it all back.
    const ImageTextWork start = TSImage::textWork();
    ImageTextRequest request;
    request.fontName = "DejaVu Sans";
    request.fontSize = 20;
    {
        ImageTextLayout layout;
        struct Step {
            const char* text; // null: cleared
            uint64_t layouts; // laid out by the step
            uint64_t layoutsHeld;
            uint64_t glyphsHeld;
        } steps[] = {
            {"Stars", 1, 1, 5}, {"Stars", 0, 1, 5},    {"Two\nlines", 1, 1, 8},
            {nullptr, 0, 0, 0}, {"Hi there", 1, 1, 8}, {"", 1, 1, 0},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.text ? step.text : "cleared");
            const uint64_t layoutsBefore = TSImage::textWork().layouts;
            if (step.text) {
                request.text = step.text;
                layout.layOut(request);
            } else {
                layout.clear();
                EXPECT_EQ(0, layout.bitmapWidth());
            }
            const ImageTextWork now = TSImage::textWork();
            EXPECT_EQ(step.layouts, now.layouts - layoutsBefore);
            EXPECT_EQ(step.layoutsHeld, now.layoutsHeld - start.layoutsHeld);
            EXPECT_EQ(step.glyphsHeld, now.glyphsHeld - start.glyphsHeld);
        }
    }
    EXPECT_EQ(start.layoutsHeld, TSImage::textWork().layoutsHeld);
    EXPECT_EQ(start.glyphsHeld, TSImage::textWork().glyphsHeld);
}

class TextureText : public tessera_test::GLTestFixture {};

TEST_F(TextureText, ATextureMadeFromTextHasTheRenderedSize)
{
    _tsFontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 20;
    definition.dimensions = TSSize(120.7f, 40.2f); // truncated to whole pixels
    definition.alignment = kTextHAlignmentRight;
    definition.vertAlignment = kTextVAlignmentBottom;
    auto* texture = new TSTexture2D();
    ASSERT_TRUE(texture->initWithString("Text", definition));
    EXPECT_EQ(120u, texture->getPixelsWide());
    EXPECT_EQ(40u, texture->getPixelsHigh());
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(TSSize(120, 40)));
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_NE(0u, texture->getName());
    texture->release();

    // Stroke and shadow take room only when enabled.
    definition.dimensions = TSSize(0, 0);
    auto* plain = new TSTexture2D();
    ASSERT_TRUE(plain->initWithString("Text", definition));
    definition.stroke.size = 4;
    definition.shadow.offset = TSSize(6, 6);
    auto* disabled = new TSTexture2D();
    ASSERT_TRUE(disabled->initWithString("Text", definition));
    EXPECT_EQ(plain->getPixelsWide(), disabled->getPixelsWide());
    definition.stroke.enabled = true;
    definition.shadow.enabled = true;
    auto* decorated = new TSTexture2D();
    ASSERT_TRUE(decorated->initWithString("Text", definition));
    EXPECT_EQ(plain->getPixelsWide() + 6, decorated->getPixelsWide());
    plain->release();
    disabled->release();
    decorated->release();
}

TEST_F(TextureText, FailuresLeaveTheTextureEmpty)
{
    _tsFontDefinition definition;
    definition.fontSize = 20;
    definition.vertAlignment = static_cast<TextVAlignment>(3);
    auto* texture = new TSTexture2D();
    EXPECT_FALSE(texture->initWithString("Text", definition));
    definition.vertAlignment = kTextVAlignmentTop;
    EXPECT_FALSE(texture->initWithString("", definition));
    EXPECT_FALSE(texture->initWithString(nullptr, definition));
    EXPECT_EQ(0u, texture->getName());
    EXPECT_TRUE(texture->getContentSize().equals(TSSize(0, 0)));
    texture->release();
}
