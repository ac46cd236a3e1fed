#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "core/TSArray.h"
#include "core/tsUTF8.h"
#include "director/TSDirector.h"
#include "files/TSFileUtils.h"
#include "labels/TSBMFontConfiguration.h"
#include "labels/TSLabelBMFont.h"
#include "sprites/TSSprite.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// tests/data/labels/blocks.fnt: line height 14; each glyph a solid block.
//   char  rect (x, y, w, h)   xoffset yoffset xadvance  colour
//   " "   0, 0, 0, 0          0       0       5
//   "A"   0, 0, 8, 10         1       2       10        red
//   "B"   10, 0, 8, 10        0       2       9         green
//   "C"   20, 0, 6, 8         0       4       7         blue
//   "W"   28, 0, 14, 12       0       0       10        yellow
//   "i"   44, 0, 2, 10        1       2       4         white
//   "."   48, 0, 2, 2         1       10      4         cyan
//   kerning "A" "B": -2
const std::string kBlocks = std::string(TESSERA_TEST_DATA_DIR) + "/labels/blocks.fnt";

std::string utf8(const std::vector<unsigned short>& units)
{
    std::string out;
    for (unsigned short u : units)
        out += u < 128 ? static_cast<char>(u) : '?';
    return out;
}

class LabelBMFont : public TextureTestFixture {
protected:
    void TearDown() override
    {
        TSLabelBMFont::purgeCachedData();
        TextureTestFixture::TearDown();
    }

    static TSLabelBMFont* label(const char* text, float width = kLabelAutomaticWidth,
                                TextHAlignment alignment = kTextHAlignmentLeft)
    {
        TSLabelBMFont* made = TSLabelBMFont::create(text, kBlocks.c_str(), width, alignment);
        EXPECT_NE(nullptr, made);
        return made;
    }

    static TSSprite* glyph(TSLabelBMFont* l, int index)
    {
        auto* sprite = static_cast<TSSprite*>(l->getChildByTag(index));
        return sprite && sprite->isVisible() ? sprite : nullptr;
    }

    static ::testing::AssertionResult at(TSLabelBMFont* l, int index, float x, float y)
    {
        TSSprite* sprite = glyph(l, index);
        if (!sprite)
            return ::testing::AssertionFailure() << "no visible sprite at index " << index;
        if (!sprite->getPosition().equals(TSPoint(x, y)))
            return ::testing::AssertionFailure()
                   << "sprite " << index << " at (" << sprite->getPosition().x << ", " << sprite->getPosition().y
                   << "), expected (" << x << ", " << y << ")";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(LabelBMFont, CharactersArePlacedWithAdvancesOffsetsAndKerning)
{
    TSLabelBMFont* ab = label("AB");
    // A: x = 0 + 1 + 8 / 2, y = 0 + (14 - 2) - 10 / 2. B: pen 10, kerning -2.
    EXPECT_TRUE(at(ab, 0, 5, 7));
    EXPECT_TRUE(at(ab, 1, 12, 7));
    EXPECT_TRUE(ab->getContentSize().equals(TSSize(17, 14)));
    EXPECT_TRUE(glyph(ab, 0)->getTextureRect().equals(Rect(0, 0, 8, 10)));
    EXPECT_TRUE(ab->getAnchorPoint().equals(TSPoint(0.5f, 0.5f)));
    EXPECT_STREQ("AB", ab->getString());

    // A last glyph wider than its advance widens the label by the difference.
    EXPECT_TRUE(label("AW")->getContentSize().equals(TSSize(24, 14)));
    // No pair before the first character: it is kerned against 65535.
    EXPECT_TRUE(at(label("BA"), 0, 4, 7));
}

TEST_F(LabelBMFont, KerningAtTheIntLimitsMovesThePenWithoutOverflow)
{
    // The blocks font's "A" and "B" kerned by the largest and the smallest
    // int: the pen moves by the advance plus the whole amount, summed in a
    // width that holds it.
    TempFolder folder;
    std::ifstream page(std::string(TESSERA_TEST_DATA_DIR) + "/labels/blocks.png", std::ios::binary);
    folder.write("blocks.png",
                 std::string(std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()));
    const std::string font =
        folder.write("limits.fnt", "common lineHeight=14\n"
                                   "page id=0 file=\"blocks.png\"\n"
                                   "char id=65 x=0 y=0 width=8 height=10 xoffset=1 yoffset=2 "
                                   "xadvance=10\n"
                                   "char id=66 x=10 y=0 width=8 height=10 xoffset=0 yoffset=2 "
                                   "xadvance=9\n"
                                   "kerning first=65 second=66 amount=2147483647\n"
                                   "kerning first=66 second=65 amount=-2147483648\n");
    TSLabelBMFont* l = TSLabelBMFont::create("ABAA", font.c_str(), kLabelAutomaticWidth, kTextHAlignmentLeft);
    ASSERT_NE(nullptr, l);
    // Pens (each character's kerning added before it): A 0, B 10 + 2147483647,
    // A 19 + 2147483647 - 2147483648, A 28.
    EXPECT_FLOAT_EQ(static_cast<float>(10 + 9 + 2147483647LL), l->getContentSize().width);
    EXPECT_TRUE(at(l, 3, 28 + 1 + 4, 7));
}

TEST_F(LabelBMFont, LineFeedsStartLinesFromTheTop)
{
    TSLabelBMFont* two = label("A\nB");
    EXPECT_TRUE(two->getContentSize().equals(TSSize(10, 28)));
    EXPECT_TRUE(at(two, 0, 5, 21)); // one line above
    EXPECT_EQ(nullptr, two->getChildByTag(1));
    // Kerning runs across the line feed: B is kerned against A.
    EXPECT_TRUE(at(two, 2, 2, 7));
    // A line feed at the end adds no line.
    EXPECT_TRUE(label("A\n")->getContentSize().equals(label("A")->getContentSize()));
    EXPECT_TRUE(label("A\n\nB")->getContentSize().equals(TSSize(10, 42)));
}

TEST_F(LabelBMFont, MissingCharactersTakeNoRoom)
{
    // "?" is not in the font: no sprite, no advance, no kerning update.
    TSLabelBMFont* l = label("A?B");
    EXPECT_TRUE(at(l, 0, 5, 7));
    EXPECT_EQ(nullptr, glyph(l, 1));
    EXPECT_TRUE(at(l, 2, 12, 7));
    EXPECT_TRUE(l->getContentSize().equals(TSSize(17, 14)));
    // Malformed UTF-8 and characters beyond 16 bits are missing characters too.
    TSLabelBMFont* odd = label("\xFF"
                               "A\xF0\x9F\x98\x80");
    EXPECT_TRUE(at(odd, 1, 5, 7));
    EXPECT_TRUE(odd->getContentSize().equals(TSSize(10, 14)));
}

TEST_F(LabelBMFont, ShorterTextsHideTheSpritesTheyDoNotUse)
{
    TSLabelBMFont* l = label("ABC");
    TSNode* third = l->getChildByTag(2);
    l->setString("A");
    EXPECT_EQ(3u, l->getChildrenCount());
    EXPECT_FALSE(third->isVisible());
    l->setString("");
    EXPECT_TRUE(l->getContentSize().equals(TSSize(0, 0)));
    EXPECT_FALSE(l->getChildByTag(0)->isVisible());
    // Sprites are reused by index.
    l->setString("CCC");
    EXPECT_EQ(third, glyph(l, 2));
    EXPECT_EQ(3u, l->getChildrenCount());
}

TEST_F(LabelBMFont, WrappingBreaksLinesThatPassTheWidth)
{
    struct Case {
        const char* text;
        float width;
        bool anywhere;
        const char* laidOut;
    } cases[] = {
        {"AB AB", 100, false, "AB AB"},           // everything fits
        {"AB AB AB", 30, false, "AB\nAB\nAB"},    // words move whole; the space before them goes
        {"ABABAB", 20, false, "ABABAB"},          // a single word wider than the line stays
        {"  ABABAB", 20, false, "ABABAB"},        // ... without its leading blanks
        {"ABABAB", 20, true, "AB\nAB\nAB"},       // broken between the characters
        {"WW", 5, true, "W\nW"},                  // an over-wide character keeps its line
        {"A\n\nB", 100, false, "A\n\nB"},         // an empty line stays
        {"AB\n ABABAB", 20, false, "AB\nABABAB"}, // a long word after a line feed
        {"A?B A?B", 30, false, "A?B\nA?B"},       // a missing character keeps its neighbours in step
        {"AB AB", -1, false, "AB AB"},            // no width: no wrapping
    };
    for (const Case& c : cases) {
        TSLabelBMFont* l = label(c.text);
        l->setLineBreakWithoutSpace(c.anywhere);
        l->setWidth(c.width);
        EXPECT_EQ(c.laidOut, utf8(l->getLaidOutText())) << c.text << " at " << c.width;
        EXPECT_STREQ(c.text, l->getString());
    }
    // Lines of the wrapped text are laid out like any lines.
    TSLabelBMFont* l = label("AB AB AB", 30);
    EXPECT_TRUE(l->getContentSize().equals(TSSize(17, 42)));
    EXPECT_TRUE(at(l, 3, 5, 21));
}

TEST_F(LabelBMFont, WrappingNeverLosesOrAddsCharacters)
{
    // Random texts of glyphs, blanks, line feeds and a missing character at
    // several widths: apart from blanks and line feeds the wrapped text is
    // the text, and every line feed of the text is still there.
    const char alphabet[] = "AB CWi.?\n";
    unsigned int seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    auto strip = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if (c != ' ' && c != '\n')
                kept += c;
        return kept;
    };
    TSLabelBMFont* l = label("");
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const unsigned int length = next() % 30;
        for (unsigned int i = 0; i < length; ++i)
            text += alphabet[next() % (sizeof alphabet - 1)];
        const float widths[] = {-1, 5, 12, 20, 35, 60};
        l->setLineBreakWithoutSpace(next() % 2 == 0);
        l->setWidth(widths[next() % 6]);
        l->setString(text.c_str());
        const std::string laidOut = utf8(l->getLaidOutText());
        EXPECT_EQ(strip(text), strip(laidOut)) << "\"" << text << "\" at " << l->getWidth();
        EXPECT_GE(std::count(laidOut.begin(), laidOut.end(), '\n'), std::count(text.begin(), text.end(), '\n'))
            << "\"" << text << "\"";
    }
}

TEST_F(LabelBMFont, ScaleAndAnchorPointLayTheTextOutAgain)
{
    TSLabelBMFont* l = label("AB AB AB AB", 100);
    EXPECT_EQ("AB AB AB AB", utf8(l->getLaidOutText()));
    l->setScale(2); // wrapping measures scaled positions: lines of 50 points
    EXPECT_EQ("AB AB\nAB AB", utf8(l->getLaidOutText()));
    l->setScale(1);
    EXPECT_EQ("AB AB AB AB", utf8(l->getLaidOutText()));
    l->setScaleX(2);
    EXPECT_EQ("AB AB\nAB AB", utf8(l->getLaidOutText()));

    // The same anchor point again changes nothing; another one lays out anew.
    TSSprite* first = glyph(l, 0);
    first->setPosition(TSPoint(-50, -50));
    l->setAnchorPoint(TSPoint(0.5f, 0.5f));
    EXPECT_TRUE(first->getPosition().equals(TSPoint(-50, -50)));
    l->setAnchorPoint(TSPoint(0, 0));
    EXPECT_TRUE(at(l, 0, 5, 21));
}

TEST_F(LabelBMFont, AlignmentShiftsLinesWithinTheWidestOne)
{
    // Lines "AB" (ends at 16) and "C" (ends at 6); the label is 17 wide.
    struct Case {
        TextHAlignment alignment;
        float firstX;
        float secondX;
    } cases[] = {
        {kTextHAlignmentLeft, 5, 3},
        {kTextHAlignmentCenter, 5.5f, 8.5f},
        {kTextHAlignmentRight, 6, 14},
    };
    for (const Case& c : cases) {
        TSLabelBMFont* l = label("AB\nC", kLabelAutomaticWidth, c.alignment);
        EXPECT_TRUE(at(l, 0, c.firstX, 21)) << c.alignment;
        EXPECT_TRUE(at(l, 3, c.secondX, 6)) << c.alignment;
    }
    // A line ending in a missing character is aligned by its last glyph.
    TSLabelBMFont* l = label("AB\nC?", kLabelAutomaticWidth, kTextHAlignmentRight);
    EXPECT_TRUE(at(l, 3, 14, 6));
    l->setAlignment(kTextHAlignmentLeft);
    EXPECT_TRUE(at(l, 3, 3, 6));
}

TEST_F(LabelBMFont, DrawsTheSamePixelsAsHandPlacedSprites)
{
    // "AB Ci." laid out by hand: each glyph's centre at
    // (pen + xoffset + width / 2 + kerning, line top - yoffset - height / 2).
    struct Placed {
        Rect rect;
        TSPoint centre;
    } placed[] = {
        {Rect(0, 0, 8, 10), TSPoint(5, 7)},   // A, pen 0
        {Rect(10, 0, 8, 10), TSPoint(12, 7)}, // B, pen 10, kerning -2
        {Rect(20, 0, 6, 8), TSPoint(25, 6)},  // C, pen 22
        {Rect(44, 0, 2, 10), TSPoint(31, 7)}, // i, pen 29
        {Rect(48, 0, 2, 2), TSPoint(35, 3)},  // ., pen 33
    };
    auto place = [](TSNode* node) {
        node->setAnchorPoint(TSPoint(0, 0));
        node->setPosition(TSPoint(100, 200));
        node->setScale(3);
    };
    TSLabelBMFont* l = label("AB Ci.");
    place(l);
    l->visit();
    const std::vector<uint8_t> fromLabel = readPixels(100, 200, 140, 50);

    clear(0, 0, 0);
    TSTexture2D* page = l->getTexture();
    TSNode* parent = TSNode::create();
    place(parent);
    for (const Placed& p : placed) {
        TSSprite* sprite = TSSprite::createWithTexture(page);
        sprite->setTextureRect(p.rect);
        sprite->setPosition(p.centre);
        parent->addChild(sprite);
    }
    parent->visit();
    const std::vector<uint8_t> fromSprites = readPixels(100, 200, 140, 50);
    EXPECT_EQ(fromSprites, fromLabel);
    // And the label did draw: red A, blue C.
    EXPECT_TRUE(rgbAt(100 + 15, 200 + 21, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(rgbAt(100 + 75, 200 + 18, Pixel{0, 0, 255, 255}));
}

TEST_F(LabelBMFont, ColourAndOpacityReachTheCharacters)
{
    TSLabelBMFont* l = label("AB");
    l->setColor(tsColorRGB8{255, 128, 0});
    l->setOpacity(100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(128, glyph(l, i)->getDisplayedColor().g);
        EXPECT_EQ(100, glyph(l, i)->getDisplayedOpacity());
    }
    // New characters take the label's colour.
    l->setString("ABC");
    EXPECT_EQ(128, glyph(l, 2)->getDisplayedColor().g);
    EXPECT_EQ(100, glyph(l, 2)->getDisplayedOpacity());

    // The label never reports cascading, but pulls its parent's values while its own flags are set.
    l->setCascadeOpacityEnabled(true);
    EXPECT_FALSE(l->isCascadeOpacityEnabled());
    EXPECT_FALSE(l->isCascadeColorEnabled());
    TSNodeRGBA* parent = TSNodeRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    parent->addChild(l);
    l->setOpacity(255);
    EXPECT_EQ(128, l->getDisplayedOpacity());
    EXPECT_EQ(128, glyph(l, 0)->getDisplayedOpacity());
    l->setCascadeOpacityEnabled(false);
    l->setOpacity(200);
    EXPECT_EQ(200, l->getDisplayedOpacity());
    EXPECT_EQ(255, l->getColor().r);

    l->setOpacityModifyRGB(true);
    EXPECT_TRUE(glyph(l, 0)->isOpacityModifyRGB());
}

TEST_F(LabelBMFont, ANewFontReplacesTheOldOneAndAFailedOneChangesNothing)
{
    TSLabelBMFont* l = label("ABC");
    TSBMFontConfiguration* font = l->getConfiguration();
    ASSERT_NE(nullptr, font);
    EXPECT_FALSE(l->initWithString("A", "/no/such/font.fnt"));
    EXPECT_STREQ("ABC", l->getString());
    EXPECT_EQ(font, l->getConfiguration());
    EXPECT_EQ(3u, l->getChildrenCount());

    // Re-initialising drops the sprites of the first init.
    TSSprite* old = glyph(l, 0);
    old->retain();
    ASSERT_TRUE(l->initWithString("B", kBlocks.c_str(), kLabelAutomaticWidth, kTextHAlignmentLeft));
    EXPECT_EQ(1u, l->getChildrenCount());
    EXPECT_EQ(nullptr, old->getParent());
    EXPECT_NE(old, glyph(l, 0));
    EXPECT_TRUE(at(l, 0, 4, 7));
    old->release();

    EXPECT_EQ(nullptr, TSLabelBMFont::create("A", "/no/such/font.fnt"));
}

TEST_F(LabelBMFont, ALabelWithoutAFontShowsNothingUntilItGetsOne)
{
    TSLabelBMFont* l = TSLabelBMFont::create();
    ASSERT_NE(nullptr, l);
    l->setString("AB");
    EXPECT_STREQ("AB", l->getString());
    EXPECT_EQ(0u, l->getChildrenCount());
    EXPECT_TRUE(l->getContentSize().equals(TSSize(0, 0)));
    l->visit();
    ASSERT_TRUE(l->initWithString("AB", kBlocks.c_str()));
    EXPECT_TRUE(at(l, 1, 12, 7));
    // A 16-bit text as it stands.
    const unsigned short cab[] = {'C', 'A', 'B', 0};
    l->setString(cab, true);
    EXPECT_EQ("CAB", utf8(l->getLaidOutText()));
    EXPECT_TRUE(at(l, 2, 19, 7));
}

TEST_F(LabelBMFont, PointsAreGlyphPixelsOverTheContentScale)
{
    TSDirector::sharedDirector()->setContentScaleFactor(2.0f);
    TSLabelBMFont* l = label("AB");
    EXPECT_TRUE(l->getContentSize().equals(TSSize(8.5f, 7)));
    EXPECT_TRUE(at(l, 0, 2.5f, 3.5f));
    EXPECT_TRUE(glyph(l, 0)->getTextureRect().equals(Rect(0, 0, 4, 5)));
    TSDirector::sharedDirector()->setContentScaleFactor(1.0f);
}

TEST_F(LabelBMFont, TheGamesFontsLoadAndDraw)
{
    const std::string fonts = std::string(TESSERA_GAME_RESOURCE_DIR) + "/fonts/";
    std::vector<std::string> names;
    if (DIR* dir = opendir(fonts.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".fnt") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    ASSERT_GE(names.size(), 10u); // five fonts, each in two resolutions
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = fonts + name;
        TSBMFontConfiguration* font = loadBMFontConfiguration(path.c_str());
        ASSERT_NE(nullptr, font);
        EXPECT_GT(font->getCommonHeight(), 0);
        // Printable ASCII and at least one character of the game's other languages.
        std::string text = "Score: 0123 / 456789";
        for (uint32_t code : *font->getCharacterSet()) {
            if (code > 0x3000 && code < 0xA000) {
                const char bytes[] = {static_cast<char>(0xE0 | (code >> 12)),
                                      static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                                      static_cast<char>(0x80 | (code & 0x3F)), 0};
                text += bytes;
                break;
            }
        }
        TSLabelBMFont* l = TSLabelBMFont::create(text.c_str(), path.c_str());
        ASSERT_NE(nullptr, l);
        const int count = tsUtf8Length(text.c_str(), -1);
        for (int i = 0; i < count; ++i)
            if (text[static_cast<size_t>(i)] != ' ') {
                EXPECT_NE(nullptr, glyph(l, i)) << "character " << i;
            }
        EXPECT_GT(l->getContentSize().width, 50.0f);

        clear(0, 0, 0);
        l->setAnchorPoint(TSPoint(0, 0));
        l->setPosition(TSPoint(10, 10));
        l->visit();
        const TSSize size = l->getContentSize();
        const std::vector<uint8_t> pixels =
            readPixels(10, 10, static_cast<int>(size.width), static_cast<int>(size.height));
        size_t lit = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
            lit += pixels[p] + pixels[p + 1] + pixels[p + 2] > 200;
        EXPECT_GT(lit, 100u);
    }
}
