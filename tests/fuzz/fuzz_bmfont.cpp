// Bitmap-font descriptors: any bytes read as a ".fnt" file give a
// configuration (or none) whose tables answer every lookup.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TSAutoreleasePool.h"
#include "fuzz_scratch.h"
#include "labels/TSBMFontConfiguration.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzz::scratchFolder("bmfont") + "font.fnt";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    // What the reader autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    TSBMFontConfiguration* font = TSBMFontConfiguration::create(input.c_str());
    if (!font || !font->getCharacterSet())
        abort(); // a readable file always parses
    uint32_t previous = 65535;
    for (uint32_t code : *font->getCharacterSet()) {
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
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
