// Bitmap-font descriptors: any bytes read as a ".fnt" file give a
// configuration (or none) whose tables answer every lookup, and a label laid
// out with it (its first characters, a line feed after the third, then
// wrapped and centred) places them without overflow. Runs on a headless GL
// context of its own; beside the font is the picture "blocks.png" (the test
// font's page), which a page line may name.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "labels/TSBMFontConfiguration.h"
#include "labels/TSLabelBMFont.h"

using namespace tessera;

namespace {

/** The characters a label lays out: at most this many of the font's. */
constexpr size_t kLaidOutCharacters = 64;

/** The GL context and the page beside the font, made before the first input. */
const std::string& prepare()
{
    fuzz::requireGLContext("fuzz_bmfont");
    const std::string& folder = fuzz::scratchFolder("bmfont");
    static const bool s_ready = [&folder] {
        std::error_code ec;
        std::filesystem::copy_file(TESSERA_TEST_DATA_DIR "/labels/blocks.png", folder + "blocks.png", ec);
        return !ec;
    }();
    if (!s_ready)
        abort();
    return folder;
}

/** Lays the font's first characters out in a label, as they come and wrapped. */
void layOut(const std::string& fntFile, const std::vector<unsigned short>& text)
{
    // The label reads the font through the cache, which holds the previous input's.
    TSLabelBMFont::purgeCachedData();
    TSLabelBMFont* label = TSLabelBMFont::create("", fntFile.c_str(), kLabelAutomaticWidth, kTextHAlignmentLeft);
    if (!label)
        return; // the page is no picture
    label->setString(text.data(), true);
    label->setWidth(40.0f);
    label->setAlignment(kTextHAlignmentCenter);
    const TSSize size = label->getContentSize();
    if (!(size.width == size.width) || !(size.height == size.height))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = prepare() + "font.fnt";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    // What the reader autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    TSBMFontConfiguration* font = TSBMFontConfiguration::create(input.c_str());
    if (!font || !font->getCharacterSet())
        abort(); // a readable file always parses
    uint32_t previous = 65535;
    std::vector<unsigned short> text;
    for (uint32_t code : *font->getCharacterSet()) {
        if (code != 0 && code <= 0xFFFF && text.size() < kLaidOutCharacters) {
            text.push_back(static_cast<unsigned short>(code));
            if (text.size() == 3)
                text.push_back('\n');
        }
        const tsBMFontGlyph* glyph = font->glyphForChar(code);
        if (!glyph || glyph->charID != code)
            abort();
        // Metrics are finite numbers.
        if (!(glyph->rect.size.width == glyph->rect.size.width) || !(glyph->rect.origin.x == glyph->rect.origin.x))
            abort();
        font->kerningAmount(previous, code);
        previous = code;
    }
    (void)font->getAtlasName();
    (void)font->getPadding();
    text.push_back(0);
    layOut(input, text);
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
