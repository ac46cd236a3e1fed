/*
 * Drives the sprite frame cache from generated property lists and checks the frames it hands back.
 * The text helpers build a plist string, the fixture writes it into a sandbox's resource root,
 * usually with a copy of one real picture, and the tests load it by name and query the shared
 * cache. Because that cache is a singleton, the fixture purges it after each test. Later steps in
 * a test often depend on which sheets were loaded or which frames were removed before them, so the
 * order of calls is part of what is checked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "core/TSDictionary.h"
#include "director/TSDirector.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

/** One frame entry: values written as strings, or as they stand when they start with "<". */
std::string frame(const std::string& name, const Fields& fields)
{
    // Names and values go into the XML unescaped, so callers must pass text that is already valid
    // there.
    std::string text = "<key>" + name + "</key><dict>";
    for (const auto& field : fields) {
        text += "<key>" + field.first + "</key>";
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test: "<true/>" is inserted as an element, while "{0,0}" or an empty value is
        // wrapped in a string element.
        text += field.second.rfind("<", 0) == 0 ? field.second : "<string>" + field.second + "</string>";
    }
    return text + "</dict>";
}

/** A sheet's property list: its frames and, when given, its metadata. */
std::string sheet(const std::string& frames, int format, const std::string& textureFileName = "")
{
    std::string metadata =
        "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    // Leaving the key out, rather than writing it empty, makes the cache work out the picture's
    // name from the sheet's own name.
    if (!textureFileName.empty())
        metadata += "<key>textureFileName</key><string>" + textureFileName + "</string>";
    metadata += "</dict>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frames + "</dict>" + metadata + "</dict></plist>\n";
}

std::string fileBytes(const std::string& path)
{
    // Binary mode keeps the PNG bytes exact on platforms that translate line endings. A file that
    // cannot be opened yields an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/**
 * The frames of tests/data/textures/sheet_48x32.png in each format: the
 * quadrants as they are ("plain"), the quadrants trimmed from a 20 x 20
 * picture ("trim"), and the 12 x 6 strip stored turned ("strip").
 */
const std::string kFormat0 = frame("plain0", {{"x", "1"},
                                              {"y", "2"},
                                              {"width", "16"},
                                              {"height", "16"},
                                              {"originalWidth", "16"},
                                              {"originalHeight", "16"}}) +
                             frame("trim0", {{"x", "20"},
                                             {"y", "2"},
                                             {"width", "16"},
                                             {"height", "16"},
                                             {"offsetX", "1"},
                                             {"offsetY", "-1"},
                                             {"originalWidth", "-20"},
                                             {"originalHeight", "20"}});
// Format 1 carries the same two quadrants as format 0, with each rect, offset and size written as
// one brace string instead of separate numbers.
const std::string kFormat1 =
    frame("plain1", {{"frame", "{{1,2},{16,16}}"}, {"offset", "{0,0}"}, {"sourceSize", "{16,16}"}}) +
    frame("trim1", {{"frame", "{{20,2},{16,16}}"}, {"offset", "{1,-1}"}, {"sourceSize", "{20,20}"}});
// The strip's rect gives its size before turning. Read as stored, 38 + 12 = 50 would run past the
// 48 pixel wide sheet; turned, it takes 6 columns and 12 rows, ending at x = 44 and y = 14.
const std::string kFormat2 =
    frame("trim2", {{"frame", "{{20,2},{16,16}}"},
                    {"offset", "{1,-1}"},
                    {"sourceSize", "{20,20}"},
                    {"rotated", "<false/>"}}) +
    frame("strip2",
          {{"frame", "{{38,2},{12,6}}"}, {"offset", "{0,0}"}, {"sourceSize", "{12,6}"}, {"rotated", "<true/>"}});
// In format 3 the frame's size comes from spriteSize and textureRect supplies the origin. The 99 x
// 99 in plain3 is a decoy: a reader that took the size from textureRect would fail the geometry
// test, which expects 16 x 16.
const std::string kFormat3 =
    frame("plain3", {{"spriteSize", "{16,16}"},
                     {"spriteOffset", "{0,0}"},
                     {"spriteSourceSize", "{16,16}"},
                     {"textureRect", "{{1,2},{99,99}}"},
                     {"textureRotated", "<false/>"},
                     {"aliases", "<array><string>first</string><string>second</string></array>"}}) +
    frame("strip3", {{"spriteSize", "{12,6}"},
                     {"spriteOffset", "{0,0}"},
                     {"spriteSourceSize", "{12,6}"},
                     {"textureRect", "{{38,2},{12,6}}"},
                     {"textureRotated", "<true/>"}});

// Gives each test an empty shared cache, a sandbox for its files and the bytes of the real sheet
// picture, which can be written out under any name a test needs.
class SpriteFrameCache : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        cache = TSSpriteFrameCache::sharedSpriteFrameCache();
        sheetImage = fileBytes(texturePath("sheet_48x32.png"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. Without the purge, frames would leak into the next test,
        // where an existing name wins over a newly loaded one.
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureTestFixture::TearDown();
    }

    /** Writes a sheet and its picture into the resource root; returns the sheet's name. */
    std::string addFiles(const std::string& sheetName, const std::string& plist, const std::string& imageName)
    {
        // An empty imageName writes the plist alone, which serves tests that pass their own
        // texture, want the picture to be absent, or rewrite a sheet while leaving its picture in
        // place. Whatever the image name, the content is the same 48 x 32 sheet.
        files.folder.write("res/" + sheetName, plist);
        if (!imageName.empty())
            files.folder.write("res/" + imageName, sheetImage);
        // Returned by value, so callers that chain c_str() must use the pointer within the same
        // full expression; stored, it would dangle.
        return sheetName;
    }

    /** The RGBA of a framebuffer rectangle with `sprite` drawn alone at (x, y), anchored at its corner. */
    std::vector<uint8_t> drawn(TSSprite* sprite, int x, int y)
    {
        // Clearing first makes each call independent of what was drawn before, so two calls may be
        // evaluated in either order inside one comparison.
        clear(0, 0, 0);
        sprite->setAnchorPoint(TSPoint(0, 0));
        sprite->setPosition(TSPoint(static_cast<float>(x), static_cast<float>(y)));
        sprite->visit();
        const TSSize size = sprite->getContentSize();
        // Reads a margin of 2 pixels on each side so that stray drawing outside the sprite also
        // shows up. A 12 x 6 sprite at (100, 100) gives a 16 x 10 block starting at (98, 98). The
        // content size is used as pixels, which holds at a content scale factor of 1, and x and y
        // must be at least 2 to stay inside the framebuffer.
        return readPixels(x - 2, y - 2, static_cast<int>(size.width) + 4, static_cast<int>(size.height) + 4);
    }

    FileUtilsSandbox files;
    TSSpriteFrameCache* cache = nullptr;
    std::string sheetImage;
};

} // namespace

// Loads one sheet per format and compares the results against a single table, so the four
// notations must lead to the same geometry for the same picture area.
TEST_F(SpriteFrameCache, EachFormatGivesItsFramesGeometry)
{
    // The temporary string returned by addFiles lives until the end of this statement, long enough
    // for the call to use its characters.
    cache->addSpriteFramesWithFile(addFiles("f0.plist", sheet(kFormat0, 0), "f0.png").c_str());
    cache->addSpriteFramesWithFile(addFiles("f1.plist", sheet(kFormat1, 1), "f1.png").c_str());
    cache->addSpriteFramesWithFile(addFiles("f2.plist", sheet(kFormat2, 2), "f2.png").c_str());
    cache->addSpriteFramesWithFile(addFiles("f3.plist", sheet(kFormat3, 3), "f3.png").c_str());

    struct Case {
        const char* name;
        Rect rect;
        bool rotated;
        TSPoint offset;
        TSSize originalSize;
    };
    // Expected values differ from the sheet text in two places: trim0 has an originalWidth of -20
    // that must come out as 20, and plain3 must ignore its 99 x 99 textureRect size. The last row,
    // "first", is an alias of plain3 and so repeats its geometry.
    const Case cases[] = {
        {"plain0", Rect(1, 2, 16, 16), false, TSPoint(0, 0), TSSize(16, 16)},
        {"trim0", Rect(20, 2, 16, 16), false, TSPoint(1, -1), TSSize(20, 20)},
        {"plain1", Rect(1, 2, 16, 16), false, TSPoint(0, 0), TSSize(16, 16)},
        {"trim1", Rect(20, 2, 16, 16), false, TSPoint(1, -1), TSSize(20, 20)},
        {"trim2", Rect(20, 2, 16, 16), false, TSPoint(1, -1), TSSize(20, 20)},
        {"strip2", Rect(38, 2, 12, 6), true, TSPoint(0, 0), TSSize(12, 6)},
        {"plain3", Rect(1, 2, 16, 16), false, TSPoint(0, 0), TSSize(16, 16)},
        {"strip3", Rect(38, 2, 12, 6), true, TSPoint(0, 0), TSSize(12, 6)},
        {"first", Rect(1, 2, 16, 16), false, TSPoint(0, 0), TSSize(16, 16)},
    };
    for (const Case& c : cases) {
        // Adds the frame's name to any failure in this pass of the loop, since the checks below
        // are shared by all rows.
        SCOPED_TRACE(c.name);
        TSSpriteFrame* f = cache->spriteFrameByName(c.name);
        // The fatal form leaves the test here, because the following lines dereference the frame.
        ASSERT_NE(nullptr, f);
        EXPECT_TRUE(f->getRectInPixels().equals(c.rect));
        // Points and pixels agree here because the content scale factor is 1; a separate test
        // covers a factor of 2.
        EXPECT_TRUE(f->getRect().equals(c.rect));
        EXPECT_EQ(c.rotated, f->isRotated());
        EXPECT_TRUE(f->getOffsetInPixels().equals(c.offset));
        EXPECT_TRUE(f->getOriginalSizeInPixels().equals(c.originalSize));
        EXPECT_EQ(48u, f->getTexture()->getPixelsWide());
    }
    // Compares pointers: an alias must lead to the same frame object, not to an equal copy.
    EXPECT_EQ(cache->spriteFrameByName("plain3"), cache->spriteFrameByName("second"));
}

// Checks the geometry by its effect: a sprite cut from the sheet must match, pixel for pixel, a
// sprite made from the separate picture.
TEST_F(SpriteFrameCache, PackedFramesDrawLikeTheLooseImages)
{
    cache->addSpriteFramesWithFile(addFiles("f3.plist", sheet(kFormat3 + kFormat1, 3), "f3.png").c_str());
    cache->addSpriteFramesWithFile(addFiles("f2.plist", sheet(kFormat2, 2), "f2.png").c_str());
    struct Case {
        const char* frame;
        const char* image;
    };
    // Both strips are stored turned yet are compared with the upright 12 x 6 picture, so the
    // turning must not be visible. trim2 is compared with the padded 20 x 20 picture, which
    // requires its offset and original size to restore the trimmed border.
    const Case cases[] = {
        {"plain3", "quadrants_16x16.png"},
        {"strip3", "strip_12x6.png"},
        {"strip2", "strip_12x6.png"},
        {"trim2", "quadrants_padded_20x20.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        TSSprite* packed = TSSprite::createWithSpriteFrameName(c.frame);
        TSSprite* loose = TSSprite::create(texturePath(c.image).c_str());
        ASSERT_NE(nullptr, packed);
        ASSERT_NE(nullptr, loose);
        // Also keeps the pixel comparison meaningful, since drawn() sizes the block it reads from
        // the sprite's content size.
        EXPECT_TRUE(packed->getContentSize().equals(loose->getContentSize()));
        // The pixels are copied out before the second sprite is drawn, because that call clears
        // the framebuffer.
        const std::vector<uint8_t> expected = drawn(loose, 100, 100);
        EXPECT_EQ(expected, drawn(packed, 100, 100));
        // Flipping a turned frame mirrors it like the loose picture.
        packed->setFlipX(true);
        // Both sprites must be flipped before the comparison; the flip stays set on the sprite
        // across the calls to drawn().
        loose->setFlipX(true);
        EXPECT_EQ(drawn(loose, 40, 60), drawn(packed, 40, 60));
    }
    // Some pixel really is drawn (the comparison is not between two empty frames).
    TSSprite* strip = TSSprite::createWithSpriteFrameName("strip3");
    // Called for its effect on the framebuffer; the returned block is dropped and the checks below
    // read single pixels from what is left there.
    drawn(strip, 100, 100);
    // The strip covers x from 100 to 111 and y from 100 to 105, so the two points lie near
    // opposite corners. A strip drawn turned or mirrored would put other colours there.
    EXPECT_TRUE(rgbAt(101, 101, {255, 255, 255, 255})); // bottom-left white
    EXPECT_TRUE(rgbAt(110, 105, {0, 255, 255, 255}));   // top-right cyan
}

// Follows two sheets that clash on purpose: both define "f", and both give out the alias "b".
TEST_F(SpriteFrameCache, FirstSheetWinsAndAliasesResolve)
{
    // Offset and source size are left out because this test looks at names and rects; the rect
    // (1,1,2,2) tells this "f" apart from the (5,5,4,4) one in the second sheet.
    const std::string first = frame("f", {{"spriteSize", "{2,2}"},
                                          {"textureRect", "{{1,1},{2,2}}"},
                                          {"aliases", "<array><string>a</string><string>b</string></array>"}});
    const std::string second = frame("f", {{"spriteSize", "{4,4}"},
                                           {"textureRect", "{{5,5},{4,4}}"},
                                           {"aliases", "<array><string>lost</string></array>"}}) +
                               frame("g", {{"spriteSize", "{3,3}"},
                                           {"textureRect", "{{7,7},{3,3}}"},
                                           {"aliases", "<array><string>b</string></array>"}});
    // The order of these two loads decides the outcome: the first "f" is kept, while the alias "b"
    // moves from "f" to "g".
    cache->addSpriteFramesWithFile(addFiles("one.plist", sheet(first, 3), "one.png").c_str());
    cache->addSpriteFramesWithFile(addFiles("two.plist", sheet(second, 3), "two.png").c_str());

    TSSpriteFrame* f = cache->spriteFrameByName("f");
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(f->getRectInPixels().equals(Rect(1, 1, 2, 2)));
    // The alias "a" appears in the first sheet alone, so loading the second must leave it pointing
    // at the first "f".
    EXPECT_EQ(f, cache->spriteFrameByName("a"));
    EXPECT_EQ(nullptr, cache->spriteFrameByName("lost"));                    // given to a frame that was kept
    EXPECT_EQ(cache->spriteFrameByName("g"), cache->spriteFrameByName("b")); // a later alias replaces

    // Removing by alias removes the frame and that alias.
    cache->removeSpriteFrameByName("a");
    // The frame itself is gone, not just the alias used to name it, so a lookup by its real name
    // fails too.
    EXPECT_EQ(nullptr, cache->spriteFrameByName("f"));
    EXPECT_EQ(nullptr, cache->spriteFrameByName("a"));
    // The removal must stay confined to "f": "g" came from the other sheet and now owns the alias
    // "b".
    EXPECT_NE(nullptr, cache->spriteFrameByName("g"));
    // A null name is accepted by both calls: removal does nothing and lookup returns null.
    cache->removeSpriteFrameByName(nullptr);
    EXPECT_EQ(nullptr, cache->spriteFrameByName(nullptr));

    // The sheet's frames go; the aliases stay.
    cache->removeSpriteFramesFromFile("two.plist");
    EXPECT_EQ(nullptr, cache->spriteFrameByName("g"));
}

// Rewrites a sheet on disk between loads to tell a real read from a skipped one: the entry "extra"
// can appear only if the new text was parsed.
TEST_F(SpriteFrameCache, ASheetIsReadOnceUntilAFrameIsRemoved)
{
    const std::string name = addFiles("once.plist", sheet(kFormat1, 1), "once.png");
    cache->addSpriteFramesWithFile(name.c_str());
    // Kept to compare identity later. The cache owns the frame, so this pointer is good only while
    // "plain1" stays in it.
    TSSpriteFrame* plain = cache->spriteFrameByName("plain1");
    ASSERT_NE(nullptr, plain);

    // The file changes: the second add does not read it.
    addFiles(name, sheet(kFormat1 + frame("extra", {{"frame", "{{0,0},{1,1}}"}}), 1), "");
    cache->addSpriteFramesWithFile(name.c_str());
    // Finding "extra" here would mean that the sheet had been read a second time.
    EXPECT_EQ(nullptr, cache->spriteFrameByName("extra"));

    // After a removal by name it is read again, adding only what is missing.
    cache->removeSpriteFrameByName("trim1");
    // Removing a single frame makes the cache forget that the sheet was loaded, so the same call
    // that was skipped above now reads the changed file.
    cache->addSpriteFramesWithFile(name.c_str());
    EXPECT_NE(nullptr, cache->spriteFrameByName("trim1"));
    EXPECT_NE(nullptr, cache->spriteFrameByName("extra"));
    // The same pointer as before the second read: frames still present are kept, not rebuilt, so
    // sprites or code holding them are unaffected.
    EXPECT_EQ(plain, cache->spriteFrameByName("plain1"));

    // The forms with a texture neither read nor mark the list of loaded sheets.
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(texturePath("sheet_48x32.png").c_str());
    // No tex.png is written, so the frame can get a texture only from the one passed in.
    cache->addSpriteFramesWithFile(
        addFiles("tex.plist", sheet(frame("t1", {{"frame", "{{0,0},{4,4}}"}}), 1), "").c_str(), texture);
    EXPECT_EQ(texture, cache->spriteFrameByName("t1")->getTexture());
    cache->addSpriteFramesWithFile(
        addFiles("named.plist", sheet(frame("t2", {{"frame", "{{0,0},{4,4}}"}}), 1), "").c_str(),
        texturePath("sheet_48x32.png").c_str());
    // The picture is given by a path already in the texture cache, so the frame must end up with
    // that same texture object, not a second upload.
    EXPECT_EQ(texture, cache->spriteFrameByName("t2")->getTexture());

    // Purging forgets everything.
    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    // The pointer held by the fixture must be fetched anew after a purge. Frame pointers obtained
    // earlier, such as plain, are not used past this point either.
    cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_EQ(nullptr, cache->spriteFrameByName("plain1"));
}

// Covers how the picture's path is found when the caller names only the sheet.
TEST_F(SpriteFrameCache, TextureFoundBesideTheSheet)
{
    struct Case {
        const char* sheetName;
        const char* textureFileName;
        const char* imageName;
    };
    // With no textureFileName, the extension is swapped: ui/stars.plist leads to ui/stars.png. A
    // given name is taken relative to the sheet's folder, so sheet1.png becomes ui/sheet1.png. In
    // the last row, cutting at the last dot of the whole path would give ui.png instead of
    // ui.v2/noext.png.
    const Case cases[] = {
        {"ui/stars.plist", "", "ui/stars.png"},
        {"ui/named.plist", "sheet1.png", "ui/sheet1.png"},
        {"ui.v2/noext", "", "ui.v2/noext.png"}, // a dot in a folder name does not end the file name
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetName);
        // Each pass needs its own frame name (beside0, beside1, beside2). With a repeated name the
        // first frame would be kept, and later rows would be checked against the wrong texture.
        const std::string frameName = "beside" + std::to_string(index++);
        addFiles(c.sheetName, sheet(frame(frameName, {{"frame", "{{1,2},{16,16}}"}}), 1, c.textureFileName),
                 c.imageName);
        cache->addSpriteFramesWithFile(c.sheetName);
        TSSpriteFrame* f = cache->spriteFrameByName(frameName.c_str());
        ASSERT_NE(nullptr, f);
        // The texture cache returns the texture already loaded for a path, so equal pointers show
        // that the frame used exactly this picture.
        EXPECT_EQ(TSTextureCache::sharedTextureCache()->addImage(c.imageName), f->getTexture());
    }

    // Without its picture nothing is added, and the sheet is not marked as read.
    addFiles("late.plist", sheet(frame("late", {{"frame", "{{1,2},{16,16}}"}}), 1), "");
    // The picture is missing on this first try. Had the sheet been recorded as loaded anyway, the
    // retry below would be skipped and the frame would never appear.
    cache->addSpriteFramesWithFile("late.plist");
    EXPECT_EQ(nullptr, cache->spriteFrameByName("late"));
    addFiles("late.plist", sheet(frame("late", {{"frame", "{{1,2},{16,16}}"}}), 1), "late.png");
    cache->addSpriteFramesWithFile("late.plist");
    EXPECT_NE(nullptr, cache->spriteFrameByName("late"));
}

// Feeds in missing files, unreadable text, null arguments and malformed entries. Many of the calls
// have no assertion of their own; they pass by returning normally.
TEST_F(SpriteFrameCache, BadSheetsAndEntriesAddNothing)
{
    files.folder.write("res/garbage.plist", "not a property list");
    // A real picture, so that where it is named explicitly, the sheet is the only bad input.
    files.folder.write("res/garbage.png", sheetImage);
    const char* sheets[] = {"missing.plist", "garbage.plist"};
    for (const char* name : sheets) {
        cache->addSpriteFramesWithFile(name);
        cache->addSpriteFramesWithFile(name, "garbage.png");
        // The cast selects the overload taking a texture; a bare nullptr would fit the file name
        // overload equally well.
        cache->addSpriteFramesWithFile(name, static_cast<TSTexture2D*>(nullptr));
        cache->removeSpriteFramesFromFile(name);
    }
    cache->addSpriteFramesWithFile(nullptr);
    cache->addSpriteFramesWithFile("missing.plist", static_cast<const char*>(nullptr));
    cache->addSpriteFramesWithDictionary(nullptr, nullptr);

    // An entry that is not a dictionary, an unknown format, a malformed alias
    // list and frames that are not a dictionary are passed over; missing keys
    // read as zero.
    const std::string odd = "<key>notadict</key><string>x</string>" +
                            frame("noaliases", {{"spriteSize", "{2,2}"}, {"aliases", "<string>a</string>"}}) +
                            frame("badalias", {{"aliases", "<array><dict/><string>ok</string></array>"}}) +
                            frame("empty", {});
    // All the odd entries share one sheet, which also shows that a bad entry does not stop the
    // others from being added.
    cache->addSpriteFramesWithFile(addFiles("odd.plist", sheet(odd, 3), "odd.png").c_str());
    EXPECT_EQ(nullptr, cache->spriteFrameByName("notadict"));
    // Here aliases is a string instead of an array: the frame is still added, and the text "a"
    // does not become an alias.
    ASSERT_NE(nullptr, cache->spriteFrameByName("noaliases"));
    EXPECT_EQ(nullptr, cache->spriteFrameByName("a"));
    // Inside a proper array, the dictionary element is skipped and the string after it still
    // counts.
    EXPECT_EQ(cache->spriteFrameByName("badalias"), cache->spriteFrameByName("ok"));
    TSSpriteFrame* empty = cache->spriteFrameByName("empty");
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->getRectInPixels().equals(Rect(0, 0, 0, 0)));

    // The file parses and its picture exists, so the format number 7 is the one reason for the
    // frame to be left out.
    cache->addSpriteFramesWithFile(addFiles("f7.plist", sheet(frame("seven", {{"x", "1"}}), 7), "f7.png").c_str());
    EXPECT_EQ(nullptr, cache->spriteFrameByName("seven"));
    files.folder.write("res/arr.plist", "<plist><dict><key>frames</key><array/></dict></plist>");
    cache->addSpriteFramesWithFile("arr.plist", "garbage.png");
    // A sprite asked for by an unknown frame name comes back as null, so callers can test the
    // result.
    EXPECT_EQ(nullptr, TSSprite::createWithSpriteFrameName("seven"));
}

// Sheet values are pixels, and the point getters divide them by the factor of 2.
TEST_F(SpriteFrameCache, PointsArePixelsOverTheContentScaleFactor)
{
    TSDirector* director = TSDirector::sharedDirector();
    // Set before the sheet is loaded, so that the frame is both created and queried under the same
    // factor.
    director->setContentScaleFactor(2);
    cache->addSpriteFramesWithFile(
        addFiles(
            "hd.plist",
            sheet(frame("hd", {{"frame", "{{10,20},{30,40}}"}, {"offset", "{4,-6}"}, {"sourceSize", "{32,44}"}}),
                  1),
            "hd.png")
            .c_str());
    TSSpriteFrame* f = cache->spriteFrameByName("hd");
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(f->getRectInPixels().equals(Rect(10, 20, 30, 40)));
    // Each component is halved: (10, 20, 30, 40) becomes (5, 10, 15, 20). Below, the offset (4,
    // -6) becomes (2, -3), keeping its sign, and the size 32 x 44 becomes 16 x 22.
    EXPECT_TRUE(f->getRect().equals(Rect(5, 10, 15, 20)));
    EXPECT_TRUE(f->getOffset().equals(TSPoint(2, -3)));
    EXPECT_TRUE(f->getOriginalSize().equals(TSSize(16, 22)));
    // A frame made from a rect in points scales it to pixels.
    TSSpriteFrame* points = TSSpriteFrame::createWithTexture(f->getTexture(), Rect(1, 2, 3, 4));
    // The conversion runs the other way here, doubling (1, 2, 3, 4). With no original size given,
    // the frame takes that of its rect, 3 x 4 points or 6 x 8 pixels.
    EXPECT_TRUE(points->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    EXPECT_TRUE(points->getOriginalSizeInPixels().equals(TSSize(6, 8)));
    // The director is shared, and other tests compare points directly with pixels, which needs a
    // factor of 1.
    director->setContentScaleFactor(1);
}

// Checks ownership through retain counts: a copy must hold one more reference to the same texture
// and give it back when released.
TEST_F(SpriteFrameCache, FrameCopiesShareTheTexture)
{
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(texturePath("sheet_48x32.png").c_str());
    TSSpriteFrame* original =
        TSSpriteFrame::createWithTexture(texture, Rect(38, 2, 12, 6), true, TSPoint(1, 2), TSSize(14, 8));
    // Taken after the original frame exists, so its reference is already counted and the copy
    // should add exactly one.
    const unsigned int references = texture->retainCount();
    auto* copy = static_cast<TSSpriteFrame*>(original->copy());
    EXPECT_EQ(references + 1, texture->retainCount());
    EXPECT_EQ(texture, copy->getTexture());
    EXPECT_TRUE(copy->getRectInPixels().equals(original->getRectInPixels()));
    EXPECT_TRUE(copy->getOffsetInPixels().equals(original->getOffsetInPixels()));
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(original->getOriginalSizeInPixels()));
    EXPECT_TRUE(copy->isRotated());
    // The caller owns what copy() returns and must release it; the count then falls back, showing
    // that the frame dropped its texture reference.
    copy->release();
    EXPECT_EQ(references, texture->retainCount());

    // A frame naming its texture file finds it through the texture cache.
    auto* named = new TSSpriteFrame();
    // Only the file name is handed over here; the texture is obtained through the getTexture call
    // below.
    named->initWithTextureFilename(texturePath("strip_12x6.png").c_str(), Rect(0, 0, 12, 6), false, TSPoint(),
                                   TSSize(12, 6));
    TSTexture2D* found = named->getTexture();
    ASSERT_NE(nullptr, found);
    // The key is the path given at initialisation, so the lookup must find the very object that
    // the frame returned.
    EXPECT_EQ(TSTextureCache::sharedTextureCache()->textureForKey(texturePath("strip_12x6.png").c_str()), found);
    auto* namedCopy = static_cast<TSSpriteFrame*>(named->copy());
    // A copy of a frame that was set up by name must lead to the same texture as well.
    EXPECT_EQ(found, namedCopy->getTexture());
    namedCopy->release();
    // Balances the new above, after the copy has been released on its own.
    named->release();
}
