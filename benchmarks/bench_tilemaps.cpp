// Tile map benchmark: a 300 x 300 map of one full layer (90,000 tiles of
// the tile-map tests' tileset picture, 8 x 8 pixels, drawn at an eighth so
// that the map fills a 300 x 300 headless frame) drawn every frame, beside
// the floor of its work: a one-pixel quad of each tile made by hand, in bare
// atlases of at most kTextureAtlasMaxCapacity quads drawn back to back with
// the program and blend function set once. Each frame is closed by a
// one-pixel read-back. Reports the median frame time, the main thread's CPU
// time per frame, the draw calls per frame and the heap allocations made on
// the main thread per steady frame (the GL driver's own included).
// A plain program: run it once, headless.
//
// Usage: bench_tilemaps [frames measured per case, default 300]

#include <GLES2/gl2.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchAllocations.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "director/TSDirector.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"
#include "tilemaps/TSTMXLayer.h"
#include "tilemaps/TSTMXTiledMap.h"

using namespace tessera;

namespace {

constexpr int kSide = 300;

using bench::median;
using bench::nowNs;
using bench::threadCpuNs;

/** Base64 text of the tile numbers, as little-endian words. */
std::string base64Words(const std::vector<uint32_t>& words)
{
    static const char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((word >> shift) & 0xff);
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0);
        const size_t have = std::min<size_t>(3, bytes.size() - i);
        for (size_t k = 0; k < 4; ++k)
            text += k <= have ? s_alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

/** The map: one full layer of the solid tiles (2 to 6) in turn. */
bool writeMap(const std::string& path)
{
    std::vector<uint32_t> gids(kSide * kSide);
    for (size_t i = 0; i < gids.size(); ++i)
        gids[i] = 2 + static_cast<uint32_t>(i % 5);
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\""
        << kSide << "\" height=\"" << kSide << "\" tilewidth=\"8\" tileheight=\"8\">\n"
        << " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" spacing=\"2\" margin=\"1\">\n"
        << "  <image source=\"tiles.png\"/>\n </tileset>\n"
        << " <layer name=\"ground\" width=\"" << kSide << "\" height=\"" << kSide << "\">\n"
        << "  <data encoding=\"base64\">" << base64Words(gids) << "</data>\n </layer>\n</map>\n";
    return static_cast<bool>(out);
}

struct Result {
    double frameMs;
    double cpuMs;
    double callsPerFrame;
    double allocsPerFrame;
};

void readOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

template <typename Frame>
Result measure(Frame frame, int frames)
{
    // Settle: shaders compiled, buffers uploaded.
    for (int i = 0; i < 60; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        frame();
        readOnePixel();
    }
    std::vector<double> wall, cpu;
    wall.reserve(frames);
    cpu.reserve(frames);
    const unsigned int calls = tsDrawCallCounter;
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        const double w0 = nowNs();
        const double c0 = threadCpuNs();
        glClear(GL_COLOR_BUFFER_BIT);
        frame();
        readOnePixel();
        cpu.push_back(threadCpuNs() - c0);
        wall.push_back(nowNs() - w0);
    }
    Result result{};
    result.allocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    result.callsPerFrame = static_cast<double>(tsDrawCallCounter - calls) / frames;
    result.frameMs = median(wall) / 1e6;
    result.cpuMs = median(cpu) / 1e6;
    return result;
}

void print(const char* name, const Result& r)
{
    std::printf("%-34s %9.3f %9.3f %9.1f %12.2f\n", name, r.frameMs, r.cpuMs, r.callsPerFrame, r.allocsPerFrame);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    if (!bench::openPixelView(kSide, kSide, "bench_tilemaps"))
        return 1;
    char folderName[] = "/tmp/bench_tilemaps_XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    const std::string folder = folderName;
    std::error_code copied;
    std::filesystem::copy_file(TESSERA_TEST_DATA_DIR "/tilemaps/tiles_30x20.png", folder + "/tiles.png", copied);
    if (copied || !writeMap(folder + "/map.tmx")) {
        std::fprintf(stderr, "cannot write the map files in %s\n", folder.c_str());
        return 1;
    }

    TSTMXTiledMap* map = TSTMXTiledMap::create((folder + "/map.tmx").c_str());
    if (!map || map->getChildrenCount() != 1) {
        std::fprintf(stderr, "the map did not load\n");
        return 1;
    }
    map->retain();
    map->setScale(1.0f / 8);
    auto* layer = static_cast<TSTMXLayer*>(map->getChildByTag(0));

    // The floor: a one-pixel quad of each tile where the map draws it, made
    // here, in bare atlases of at most the largest capacity.
    TSTexture2D* texture = layer->getTexture();
    const float wide = static_cast<float>(texture->getPixelsWide());
    const float high = static_cast<float>(texture->getPixelsHigh());
    std::vector<tsTexturedQuad> placed(kSide * kSide);
    for (size_t i = 0; i < placed.size(); ++i) {
        const int tile = 1 + static_cast<int>(i % 5); // of the picture: GID 2 + i % 5
        const float left = (1.0f + (tile % 3) * 10) / wide, top = (1.0f + (tile / 3) * 10) / high;
        const float right = left + 8 / wide, bottom = top + 8 / high;
        const float x = static_cast<float>(i % kSide), y = static_cast<float>(kSide - 1 - i / kSide);
        const tsColorRGBA8 white = {255, 255, 255, 255};
        placed[i].bl = {{x, y, 0}, white, {left, bottom}};
        placed[i].br = {{x + 1, y, 0}, white, {right, bottom}};
        placed[i].tl = {{x, y + 1, 0}, white, {left, top}};
        placed[i].tr = {{x + 1, y + 1, 0}, white, {right, top}};
    }
    std::vector<TSTextureAtlas*> bare;
    for (size_t first = 0; first < placed.size(); first += kTextureAtlasMaxCapacity) {
        const auto count =
            static_cast<unsigned int>(std::min<size_t>(kTextureAtlasMaxCapacity, placed.size() - first));
        TSTextureAtlas* atlas = TSTextureAtlas::createWithTexture(texture, count);
        atlas->retain();
        for (unsigned int i = 0; i < count; ++i)
            atlas->updateQuad(&placed[first + i], i);
        bare.push_back(atlas);
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    TSGLProgram* program = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor);

    std::printf("%llu tile quads in the layer, %d frames per case\n",
                static_cast<unsigned long long>(layer->getTileQuadCount()), frames);
    std::printf("%-34s %9s %9s %9s %12s\n", "case", "frame ms", "cpu ms", "calls", "allocs/frame");
    print("map of one 90,000-tile layer", measure([&] { map->visit(); }, frames));
    auto drawBare = [&] {
        program->use();
        program->setUniformsForBuiltins();
        tsGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (TSTextureAtlas* atlas : bare)
            atlas->drawQuads();
    };
    print("bare atlases of the same quads", measure(drawBare, frames));

    for (TSTextureAtlas* atlas : bare)
        atlas->release();
    map->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    TSTextureCache::purgeSharedTextureCache();
    unlink((folder + "/tiles.png").c_str());
    unlink((folder + "/map.tmx").c_str());
    rmdir(folder.c_str());
    return 0;
}
