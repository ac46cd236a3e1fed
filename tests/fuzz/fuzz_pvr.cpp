// PVR files: arbitrary bytes read as a version-2 or version-3 header, with
// and without each optional GPU format, either fail or give 1 to 16 levels
// that follow each other inside the data, each exactly the size of its level.
// Bytes that begin a gzip stream or a TSZ archive are loaded as a .pvr.gz or
// .pvr.tsz file too (on a headless GL context of its own), inflated within
// what the picture their inflated header announces can need.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "textures/TSImage.h"
#include "textures/TSTexturePVR.h"

using namespace tessera;

namespace {

void check(TSTexturePVR* pvr, const uint8_t* data, size_t size, const PVRSupport& support)
{
    const unsigned int count = pvr->getNumberOfMipmaps();
    const PVRPixelFormatInfo* info = pvr->getPixelFormatInfo();
    if (count == 0 || count > kPVRMipmapMax || !info ||
        !tsImageSizeAllowed(pvr->getWidth(), pvr->getHeight(), support.pixelLimit) ||
        (info->compressed && !support.pvrtc))
        abort();
    const uint8_t* end = data + size;
    const uint8_t* next = pvr->getMipmap(0).address;
    uint64_t width = pvr->getWidth();
    uint64_t height = pvr->getHeight();
    unsigned sum = 0;
    for (unsigned int level = 0; level < count; ++level) {
        const PVRMipmap& mipmap = pvr->getMipmap(level);
        if (mipmap.address != next || mipmap.address < data || mipmap.len > static_cast<size_t>(end - next))
            abort();
        if (!info->compressed && mipmap.len != width * height * info->bpp / 8)
            abort();
        for (unsigned int i = 0; i < mipmap.len; ++i)
            sum += mipmap.address[i];
        next = mipmap.address + mipmap.len;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PVRSupport supports[] = {
        {true, true, true, kImagePixelBudget},
        {false, false, false, size_t(4096) * 4096},
    };
    TSTexturePVR* pvr = new TSTexturePVR();
    for (const PVRSupport& support : supports) {
        if (pvr->unpackPVRv2Data(data, size, support))
            check(pvr, data, size, support);
        if (pvr->unpackPVRv3Data(data, size, support))
            check(pvr, data, size, support);
    }
    pvr->release();

    const bool gzip = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    const bool tsz = size >= 3 && data[0] == 'T' && data[1] == 'S' && data[2] == 'Z';
    if (gzip || tsz) {
        fuzz::requireGLContext("fuzz_pvr");
        const std::string path = fuzz::scratchFolder("pvr") + (gzip ? "input.pvr.gz" : "input.pvr.tsz");
        if (fuzz::writeFile(path, data, size)) {
            TSTexturePVR* file = new TSTexturePVR();
            file->initWithContentsOfFile(path.c_str());
            file->release();
        }
    }
    return 0;
}
