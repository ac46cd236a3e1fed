/*
 * Writes short font descriptions into a temporary folder, parses them into TSBMFontConfiguration
 * objects and compares the padding, line height, image name, glyphs and kerning with the numbers
 * in the text. One full text serves the plain case and a table of small texts covers variants of
 * the format, both through create(), which bypasses the cache. The last two tests go through
 * loadBMFontConfiguration, whose cache is shared by the whole process. Teardown therefore purges
 * it and pops the autorelease pool, and a configuration that must outlive a pop within a test has
 * to be retained.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "TempFolder.h"
#include "core/TSAutoreleasePool.h"
#include "labels/TSBMFontConfiguration.h"

using namespace tessera;

namespace {

// The tests compare against these exact numbers. The count says 3, yet only 32 and 65 reach the
// table, so the result must not depend on the count.
const char* const kFont = "info face=\"t\" size=12 padding=1,2,3,4 spacing=1,1\n"
                          "common lineHeight=14 base=12 scaleW=64 scaleH=16 pages=1\n"
                          "page id=0 file=\"page.png\"\n"
                          "chars count=3\n"
                          "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
                          "char id=65 x=10 y=20 width=8 height=9 xoffset=-1 yoffset=2 xadvance=7 page=0 chnl=15\n"
                          "  char id=70 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"
                          "kernings count=1\n"
                          "kerning first=65 second=86 amount=-2\n";

class BMFontConfiguration : public ::testing::Test {
protected:
    // The cache outlives a test, so it is emptied here; otherwise a later test could be handed an
    // entry parsed from an earlier test's file. The pop then drops the autoreleased references.
    void TearDown() override
    {
        removeBMFontConfigurationCache();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }

    /** A configuration parsed from `text` written as `name`; null when it cannot be read. */
    TSBMFontConfiguration* parse(const std::string& text, const std::string& name = "font.fnt")
    {
        // Each call with the default name overwrites font.fnt. That works because create() reads
        // the file on each call, where the cached loader would return the first text again.
        return TSBMFontConfiguration::create(folder.write(name, text).c_str());
    }

    // A null on either side counts as different, so a missing glyph fails the expectation instead
    // of being dereferenced.
    static bool sameGlyph(const tsBMFontGlyph* a, const tsBMFontGlyph* b)
    {
        return a && b && a->charID == b->charID && a->rect.equals(b->rect) && a->xOffset == b->xOffset &&
               a->yOffset == b->yOffset && a->xAdvance == b->xAdvance;
    }

    TempFolder folder;
};

} // namespace

TEST_F(BMFontConfiguration, LinesParseIntoTheTables)
{
    TSBMFontConfiguration* font = parse(kFont);
    ASSERT_NE(nullptr, font);
    const tsBMFontPadding& padding = font->getPadding();
    EXPECT_EQ(1, padding.top);
    EXPECT_EQ(2, padding.right);
    EXPECT_EQ(3, padding.bottom);
    EXPECT_EQ(4, padding.left);
    EXPECT_EQ(14, font->getCommonHeight());
    // The name in the page line is joined to the folder of the font file.
    EXPECT_EQ(folder / "page.png", font->getAtlasName());

    const tsBMFontGlyph* space = font->glyphForChar(32);
    ASSERT_NE(nullptr, space);
    EXPECT_TRUE(space->rect.equals(Rect(0, 0, 0, 0)));
    EXPECT_EQ(8, space->xAdvance);
    const tsBMFontGlyph* a = font->glyphForChar(65);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(65u, a->charID);
    EXPECT_TRUE(a->rect.equals(Rect(10, 20, 8, 9)));
    EXPECT_EQ(-1, a->xOffset);
    EXPECT_EQ(2, a->yOffset);
    EXPECT_EQ(7, a->xAdvance);
    // The count line and a line starting with a blank define no character.
    EXPECT_EQ(nullptr, font->glyphForChar(70));
    ASSERT_NE(nullptr, font->getCharacterSet());
    EXPECT_EQ((std::set<uint32_t>{32, 65}), *font->getCharacterSet());

    // The first code takes the upper 16 bits and the second the lower: 65 * 65536 + 86 = 4259926.
    EXPECT_EQ(65 * 65536 + 86, TSBMFontConfiguration::kerningKey(65, 86));
    EXPECT_EQ(-2, font->kerningAmount(65, 86));
    // The pair is ordered, and a pair without a kerning line gives 0.
    EXPECT_EQ(0, font->kerningAmount(86, 65));
}

TEST_F(BMFontConfiguration, VariantsOfTheFormat)
{
    // Each case pairs a text with the checks for its parsed configuration. Checks that need the
    // folder or parse() capture the fixture.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(TSBMFontConfiguration*)> check;
    } cases[] = {
        {"crlf line ends read like lf",
         [] {
             std::string crlf;
             for (const char* p = kFont; *p; ++p)
                 crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
             return crlf;
         }(),
         [this](TSBMFontConfiguration* f) {
             TSBMFontConfiguration* lf = parse(kFont, "lf.fnt");
             // Glyphs are compared by value, since the two files give two separate configurations.
             EXPECT_TRUE(sameGlyph(lf->glyphForChar(65), f->glyphForChar(65)));
             EXPECT_TRUE(sameGlyph(lf->glyphForChar(32), f->glyphForChar(32)));
             EXPECT_EQ(-2, f->kerningAmount(65, 86));
             EXPECT_EQ(14, f->getCommonHeight());
             EXPECT_EQ(4, f->getPadding().left);
             EXPECT_EQ(folder / "page.png", f->getAtlasName());
         }},
        {"the later page line names the image", "page id=0 file=\"one.png\"\npage id=1 file=\"sub/two.png\"\n",
         [this](TSBMFontConfiguration* f) { EXPECT_EQ(folder / "sub/two.png", f->getAtlasName()); }},
        {"a page line without quotes names nothing", "page id=0 file=\"one.png\"\npage id=1 file=two.png\n",
         [this](TSBMFontConfiguration* f) { EXPECT_EQ(folder / "one.png", f->getAtlasName()); }},
        {"of two char lines for a code the later counts", "char id=66 x=1 xadvance=3\nchar id=66 x=2 xadvance=4\n",
         [](TSBMFontConfiguration* f) {
             EXPECT_EQ(4, f->glyphForChar(66)->xAdvance);
             EXPECT_FLOAT_EQ(2, f->glyphForChar(66)->rect.origin.x);
             // The second line replaces the glyph and adds no second entry to the character set.
             EXPECT_EQ(1u, f->getCharacterSet()->size());
         }},
        {"of two kerning lines for a pair the later counts",
         "kerning first=1 second=2 amount=3\nkerning first=1 second=2 amount=-5\n",
         [](TSBMFontConfiguration* f) { EXPECT_EQ(-5, f->kerningAmount(1, 2)); }},
        {"missing keys and malformed values read as 0",
         "info face=\"x\"\ncommon lineHeight=abc\nchar id=67 x=abc y=nan width=inf height=1e99 yoffset=zz\n",
         [](TSBMFontConfiguration* f) {
             // The standard float parsers accept "nan" and "inf", and 1e99 exceeds the float
             // range, so the zero rectangle shows that values which are not finite are refused
             // too. The keys xoffset and xadvance are absent.
             const tsBMFontGlyph* g = f->glyphForChar(67);
             ASSERT_NE(nullptr, g);
             EXPECT_TRUE(g->rect.equals(Rect(0, 0, 0, 0)));
             EXPECT_EQ(0, g->xOffset);
             EXPECT_EQ(0, g->yOffset);
             EXPECT_EQ(0, g->xAdvance);
             EXPECT_EQ(0, f->getCommonHeight());
             EXPECT_EQ(0, f->getPadding().top);
         }},
        {"padding stops at the first value that is not a number", "info face=\"x\" padding=5,x,7,8\n",
         [](TSBMFontConfiguration* f) {
             EXPECT_EQ(5, f->getPadding().top);
             // Reading ends at "x", so right, bottom and left keep 0 although 7 and 8 follow.
             EXPECT_EQ(0, f->getPadding().right);
             EXPECT_EQ(0, f->getPadding().left);
         }},
        {"16-bit metrics are clamped", "char id=68 xoffset=-70000 yoffset=40000 xadvance=12\n",
         [](TSBMFontConfiguration* f) {
             // The limits are those of a signed 16-bit integer, -32768 to 32767; plain truncation
             // would turn 40000 into -25536.
             EXPECT_EQ(-32768, f->glyphForChar(68)->xOffset);
             EXPECT_EQ(32767, f->glyphForChar(68)->yOffset);
         }},
        {"keys stand anywhere in the line; the last line needs no line feed", "char xadvance=9 id=69",
         [](TSBMFontConfiguration* f) { EXPECT_EQ(9, f->glyphForChar(69)->xAdvance); }},
        {"an empty file is a font without characters", "",
         [](TSBMFontConfiguration* f) { EXPECT_TRUE(f->getCharacterSet()->empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSBMFontConfiguration* font = parse(c.text);
        // A null font ends the whole test here, so the remaining cases do not run; the trace names
        // the case that failed.
        ASSERT_NE(nullptr, font);
        c.check(font);
    }
}

TEST_F(BMFontConfiguration, TheCacheParsesEachNameOnce)
{
    const std::string path = folder.write("cached.fnt", kFont);
    TSBMFontConfiguration* first = loadBMFontConfiguration(path.c_str());
    ASSERT_NE(nullptr, first);
    // With the file gone, the next load can only succeed from the cache.
    std::remove(path.c_str());
    EXPECT_EQ(first, loadBMFontConfiguration(path.c_str())); // not read again
    // The file has to exist again, because the second name below is not cached and must be read.
    folder.write("cached.fnt", kFont);
    // Another name for the same file is another entry.
    const std::string other = folder.path() + "./cached.fnt";
    TSBMFontConfiguration* second = loadBMFontConfiguration(other.c_str());
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);

    // A purge leaves retained configurations alive; the next load parses anew.
    first->retain();
    // The purge drops the cache's reference and the pop the autoreleased ones, which leaves the
    // retain above as the one that keeps this object alive.
    removeBMFontConfigurationCache();
    AutoreleasePoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(14, first->getCommonHeight());
    EXPECT_EQ(-2, first->kerningAmount(65, 86));
    TSBMFontConfiguration* again = loadBMFontConfiguration(path.c_str());
    EXPECT_NE(nullptr, again);
    // Comparing addresses is meaningful only while the first object is still alive; a freed one
    // could have its address reused.
    EXPECT_NE(first, again);
    first->release();
}

TEST_F(BMFontConfiguration, AnUnreadableFileIsNotCached)
{
    const std::string path = folder / "later.fnt";
    EXPECT_EQ(nullptr, TSBMFontConfiguration::create(path.c_str()));
    // A failed load must leave no entry behind, or the load after the file is written would still
    // give null.
    EXPECT_EQ(nullptr, loadBMFontConfiguration(path.c_str()));
    EXPECT_EQ(nullptr, loadBMFontConfiguration(nullptr));
    folder.write("later.fnt", kFont);
    TSBMFontConfiguration* font = loadBMFontConfiguration(path.c_str());
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(14, font->getCommonHeight());
}
