// Picture benchmark: what pictures whose files are small for what they cost
// the engine take to make or to refuse, each beside its peer, and the
// metadata-heavy TIFF files of particle descriptions.
//
// - An 8192 x 8192 grey TIFF of 262,144 tiles (16 x 16) that all hold one
//   run of 2 MiB, then of 8 MiB: a JPEG stream grown with data libjpeg
//   passes over, beside its Deflate twin (the same layout and sharing, a
//   Deflate stream). Then runs of 1 MiB, which libtiff reads whole for each
//   tile. Through TSImage::initWithImageData.
// - The 2 MiB JPEG one and its twin embedded (gzip, base64) in a particle
//   description of a few kilobytes, made through TSParticleSystemQuad.
// - 64 x 64 TIFF files embedded the same way: a CMYK one with a 1.8 MB
//   print ICC profile, an RGB one with 1.5 MB of XMP history, and each
//   without its metadata.
// - The embedded-picture filter alone (the inflation a particle
//   description's picture runs through, nothing decoded) over the zlib
//   stream of an 8192 x 8192 grey TIFF of 262,144 Deflate tiles, of one of
//   8,192 Deflate strips, and of a 16 x 8 TIFF whose directory holds 4,085
//   private tags.
// - Pictures that carry as much beside them as they weigh: an animated PNG
//   of 140 frames of 256 x 256 (37 MB of frames after its default image)
//   embedded in a particle description of 49 MB; through the filter alone,
//   a 6000 x 6000 TIFF after 38 MB of overviews, 128 x 96 pictures whose
//   XMP holds a document-ancestors list of 40 MB (TIFF, PNG and JPEG), and
//   a 16 x 8 TIFF whose 256 MiB of XMP (zeros) lie before its strip.
// - The same on a GPU whose largest texture side is 2048 (what a picture
//   may pass over is the same on every GPU): 128 x 96 pictures with 27 MB
//   of XMP through the filter alone, and an animated PNG of 90 frames of
//   256 x 256 (23 MB) in its particle file.
// - An 8192 x 8192 PNG whose image data (stored blocks, 268 MB) follow a
//   private chunk of 300 MiB of zeros, more than the picture can need, in
//   a particle description of some 800 KB; beside it the same after 250
//   MiB, less than it can need. What the first's inflation keeps after
//   what it passes over is not held beside the output.
//
// Each case makes its file in a child process of its own, which writes it
// to a temporary folder, and loads it once in another: the wall and CPU
// time of the load alone, whether it made the picture (or the particle
// system), the loading child's resident size before the load and its peak
// (getrusage of the child). The particle cases open a headless GL view
// first (its driver's memory is in both figures). A plain program: run it
// once, headless; a Release build of another tree runs the same cases for
// a baseline.
//
// Usage: bench_pictures [part of a case's name: only the cases it names]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CompressedData.h"
#include "EmbeddedRoute.h"
#include "ParticleTestSupport.h"
#include "PictureFiles.h"
#include "TiffWriting.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSImage.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** What a child reports of its case. */
struct Outcome {
    bool made = false;
    double wallMs = 0;
    double cpuMs = 0;
    long startKb = 0;
};

struct Case {
    const char* name;
    /** The picture file, or the particle description that embeds it, or (`filter`) its zlib stream. */
    std::function<std::string()> file;
    bool particle;
    bool filter = false;
    /** The GPU's largest texture side the case loads as on (0: not known, the engine's pixel budget). */
    int textureSide = 0;
};

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/** A particle description that embeds the zlib or gzip `stream` of its picture. */
std::string describing(const std::string& stream)
{
    Description description = gravityDescription();
    description["textureFileName"] = "";
    description["textureImageData"] = base64Encode(stream);
    return plistText(description);
}

std::string embedded(const std::string& picture, int level = Z_BEST_COMPRESSION)
{
    return describing(gzipBytes(picture, level));
}

/** The 8192 x 8192 picture whose tiles share one run of `run` bytes. */
std::function<std::string()> sharedTiles(uint16_t compression, size_t run, bool particle = false)
{
    return [=] {
        const std::string tiff = sharedRunTiff(8192, 8192, 16, true, compression, run);
        return particle ? embedded(tiff) : tiff;
    };
}

/** The zlib stream of an 8192 x 8192 grey picture of Deflate tiles of 16 x 16 (or strips of a row). */
std::function<std::string()> filterStream(bool tiled)
{
    return [=] { return deflateBytes(sharedRunTiff(8192, 8192, tiled ? 16 : 1, tiled, 8, 4096)); };
}

/** The zlib stream of a 16 x 8 TIFF whose directory holds 4,085 private tags. */
std::string privateTagsStream()
{
    std::vector<TiffEntry> tags;
    for (int i = 0; i < 4085; ++i)
        tags.push_back(tiffShort(static_cast<uint16_t>(40000 + i), static_cast<uint16_t>(i)));
    return deflateBytes(pictureTiff(16, 8, false, tags));
}

/** 128 x 96 pictures whose XMP holds a document-ancestors list of `entries` entries (57 bytes each), as `kind` carries it. */
std::function<std::string()> ancestorsStream(const char* kind, size_t entries = 700000)
{
    return [=] {
        const std::string xmp = ancestorsXmp(entries);
        const std::string file =
            kind[0] == 'T'
                ? pictureTiff(128, 96, false, {{700, 1, static_cast<uint32_t>(xmp.size()), xmp}}, {true})
            : kind[0] == 'P' ? rgbaPng(128, 96, pictureSamples(128, 96, 4), xmpChunk(xmp))
                             : withSegments(jpegPicture(128, 96, JCS_RGB, false), extendedXmpSegments(xmp));
        return deflateBytes(file);
    };
}

/** The particle description of an 8192 x 8192 PNG whose image data (stored) follow `zeros` bytes of a private chunk. */
std::function<std::string()> afterPrivateChunk(uint64_t zeros)
{
    return [=] {
        const auto file = aroundPrivateChunk(8192, 8192, std::string(size_t(8192) * 8192 * 4, '\x40'), zeros);
        return describing(zlibWithZeros(file.first, zeros, file.second));
    };
}

std::function<std::string()> metadataTiff(bool cmyk, bool withMetadata)
{
    return [=] {
        const std::string metadata = metadataBytes(cmyk ? 1800 * 1000 : 1500 * 1000, cmyk ? 3 : 7);
        std::vector<TiffEntry> extra;
        if (withMetadata)
            extra.push_back({static_cast<uint16_t>(cmyk ? 34675 : 700), static_cast<uint16_t>(cmyk ? 7 : 1),
                             static_cast<uint32_t>(metadata.size()), metadata});
        return embedded(pictureTiff(64, 64, cmyk, extra));
    };
}

/** Runs in a child of its own: makes the case's file and writes it to `path`. */
void makeFile(const Case& c, const std::string& path)
{
    const std::string file = c.file();
    std::ofstream(path, std::ios::binary) << file;
    std::fprintf(stderr, "%s: a file of %zu bytes\n", c.name, file.size());
}

/** Runs in another child: loads the case's file at `path` once. */
Outcome runCase(const Case& c, const std::string& path)
{
    Outcome outcome;
    if (c.particle && !bench::openPixelView(64, 64, "bench_pictures"))
        return outcome;
    tsImageSetMaxTextureSize(c.textureSide);
    std::string file;
    if (!c.particle) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        file.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(&file[0], static_cast<std::streamsize>(file.size()));
    }
    outcome.startKb = residentKb();
    AutoreleasePoolManager::sharedPoolManager()->push();
    const double wall = bench::nowNs();
    const double cpu = bench::threadCpuNs();
    if (c.filter) {
        outcome.made = embeddedRouteBytes(file).length > 0;
    } else if (c.particle) {
        outcome.made = TSParticleSystemQuad::create(path.c_str()) != nullptr;
    } else {
        TSImage* image = new TSImage();
        outcome.made = image->initWithImageData(file.data(), static_cast<long>(file.size()));
        image->release();
    }
    outcome.wallMs = (bench::nowNs() - wall) / 1e6;
    outcome.cpuMs = (bench::threadCpuNs() - cpu) / 1e6;
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    const char* only = argc > 1 ? argv[1] : "";
    char pattern[] = "/tmp/tessera-bench-pictures-XXXXXX";
    const std::string folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
    const Case cases[] = {
        {"JPEG tiles sharing a 2 MiB run", sharedTiles(7, size_t(2) << 20), false},
        {"Deflate twin, 2 MiB run", sharedTiles(8, size_t(2) << 20), false},
        {"JPEG tiles sharing an 8 MiB run", sharedTiles(7, size_t(8) << 20), false},
        {"Deflate twin, 8 MiB run", sharedTiles(8, size_t(8) << 20), false},
        {"JPEG tiles sharing a 1 MiB run", sharedTiles(7, size_t(1) << 20), false},
        {"Deflate twin, 1 MiB run", sharedTiles(8, size_t(1) << 20), false},
        {"particle file: JPEG tiles, 2 MiB run", sharedTiles(7, size_t(2) << 20, true), true},
        {"particle file: Deflate twin, 2 MiB run", sharedTiles(8, size_t(2) << 20, true), true},
        {"particle file: CMYK TIFF, 1.8 MB ICC profile", metadataTiff(true, true), true},
        {"particle file: the same CMYK TIFF without it", metadataTiff(true, false), true},
        {"particle file: RGB TIFF, 1.5 MB of XMP", metadataTiff(false, true), true},
        {"particle file: the same RGB TIFF without it", metadataTiff(false, false), true},
        {"filter: 262,144 Deflate tiles", filterStream(true), false, true},
        {"filter: 8,192 Deflate strips", filterStream(false), false, true},
        {"filter: 4,085 private tags", privateTagsStream, false, true},
        {"particle file: animated PNG, 140 frames", [] { return embedded(animatedPng(256, 256, 140)); }, true},
        {"filter: 6000 x 6000 TIFF after its overviews",
         [] { return deflateBytes(overviewsFirstTiff(6000, 6000)); }, false, true},
        {"filter: TIFF with 40 MB of XMP", ancestorsStream("TIFF"), false, true},
        {"filter: PNG with 40 MB of XMP", ancestorsStream("PNG"), false, true},
        {"filter: JPEG with 40 MB of extended XMP", ancestorsStream("JPEG"), false, true},
        {"filter: 16 x 8 TIFF, 256 MiB of XMP first",
         [] {
             const auto file = aroundXmp(uint64_t(256) << 20);
             return zlibWithZeros(file.first, uint64_t(256) << 20, file.second);
         },
         false, true},
        {"2048 GPU, filter: TIFF with 27 MB of XMP", ancestorsStream("TIFF", 480000), false, true, 2048},
        {"2048 GPU, filter: PNG with 27 MB of XMP", ancestorsStream("PNG", 480000), false, true, 2048},
        {"2048 GPU, filter: JPEG with 27 MB of extended XMP", ancestorsStream("JPEG", 480000), false, true, 2048},
        {"2048 GPU, particle file: animated PNG, 90 frames",
         [] { return embedded(animatedPng(256, 256, 90), Z_BEST_SPEED); }, true, false, 2048},
        {"particle file: 8192 x 8192 PNG after 300 MiB", afterPrivateChunk(uint64_t(300) << 20), true},
        {"particle file: 8192 x 8192 PNG after 250 MiB", afterPrivateChunk(uint64_t(250) << 20), true},
    };
    std::printf("%-52s %8s %10s %10s %10s %10s\n", "case", "made", "wall ms", "CPU ms", "start MB", "peak MB");
    const std::string path = folder + "case";
    for (const Case& c : cases) {
        if (!std::strstr(c.name, only))
            continue;
        const pid_t maker = fork();
        if (maker == 0) {
            makeFile(c, path);
            _exit(0);
        }
        int made = 0;
        waitpid(maker, &made, 0);
        int channel[2];
        if (pipe(channel) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const Outcome outcome = runCase(c, path);
            const ssize_t written = write(channel[1], &outcome, sizeof outcome);
            _exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
        }
        close(channel[1]);
        Outcome outcome;
        const bool reported = read(channel[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
        close(channel[0]);
        int status = 0;
        rusage usage;
        wait4(child, &status, 0, &usage);
        if (!reported) {
            std::printf("%-52s %8s\n", c.name, "failed");
            continue;
        }
        std::printf("%-52s %8s %10.1f %10.1f %10.1f %10.1f\n", c.name, outcome.made ? "yes" : "no", outcome.wallMs,
                    outcome.cpuMs, outcome.startKb / 1024.0, usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
    }
    std::remove(path.c_str());
    rmdir(folder.c_str());
    return 0;
}
