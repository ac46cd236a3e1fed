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
//
// Each case runs once in a child process of its own, which makes its file
// and then loads it: the wall and CPU time of the load alone, whether it
// made the picture (or the particle system), the child's resident size
// before the load and its peak (getrusage of the child). The particle
// cases open a headless GL view first (its driver's memory is in both
// figures). A plain program: run it once, headless; a Release build of
// another tree runs the same cases for a baseline.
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
#include "ParticleTestSupport.h"
#include "PictureFiles.h"
#include "TiffWriting.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSCostBudget.h"
#include "files/ZipUtils.h"
#include "particles/TSParticleSystemQuad.h"
#include "textures/TSImage.h"
#include "textures/internal/tsEmbeddedPicture.h"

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
};

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string embedded(const std::string& picture)
{
    Description description = gravityDescription();
    description["textureFileName"] = "";
    description["textureImageData"] = base64Encode(gzipBytes(picture));
    return plistText(description);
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

/** 128 x 96 pictures whose XMP holds a document-ancestors list of 700,000 entries (40 MB), as `kind` carries it. */
std::function<std::string()> ancestorsStream(const char* kind)
{
    return [=] {
        const std::string xmp = ancestorsXmp(700000);
        const std::string file =
            kind[0] == 'T'
                ? pictureTiff(128, 96, false, {{700, 1, static_cast<uint32_t>(xmp.size()), xmp}}, {true})
            : kind[0] == 'P' ? rgbaPng(128, 96, pictureSamples(128, 96, 4), xmpChunk(xmp))
                             : withSegments(jpegPicture(128, 96, JCS_RGB, false), extendedXmpSegments(xmp));
        return deflateBytes(file);
    };
}

/** Runs `stream` through the embedded-picture filter, as a particle description's picture: whether it kept any. */
bool filtered(const std::string& stream)
{
    const size_t pixelLimit = tsImagePixelLimit();
    TSCostBudget budget("embedded picture", "bench", tsImageDataLimit(pixelLimit) + 256 * 1024);
    const std::unique_ptr<TSInflateFilter> filter = tsEmbeddedPictureFilter(pixelLimit);
    unsigned char* kept = nullptr;
    const unsigned int length = ZipUtils::tsInflateMemoryCharged(
        reinterpret_cast<const unsigned char*>(stream.data()), static_cast<unsigned int>(stream.size()), &kept,
        static_cast<unsigned int>(std::min<size_t>(tsImageDataLimit(pixelLimit), UINT32_MAX)), budget,
        filter.get());
    delete[] kept;
    return length > 0;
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

/** Runs in the child: makes the case's file, then loads it once. */
Outcome runCase(const Case& c, const std::string& folder)
{
    Outcome outcome;
    if (c.particle && !bench::openPixelView(64, 64, "bench_pictures"))
        return outcome;
    const std::string file = c.file();
    const std::string path = folder + "case.plist";
    if (c.particle)
        std::ofstream(path, std::ios::binary) << file;
    std::fprintf(stderr, "%s: a file of %zu bytes\n", c.name, file.size());
    outcome.startKb = residentKb();
    AutoreleasePoolManager::sharedPoolManager()->push();
    const double wall = bench::nowNs();
    const double cpu = bench::threadCpuNs();
    if (c.filter) {
        outcome.made = filtered(file);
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
    };
    std::printf("%-46s %8s %10s %10s %10s %10s\n", "case", "made", "wall ms", "CPU ms", "start MB", "peak MB");
    for (const Case& c : cases) {
        if (!std::strstr(c.name, only))
            continue;
        int channel[2];
        if (pipe(channel) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const Outcome outcome = runCase(c, folder);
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
            std::printf("%-46s %8s\n", c.name, "failed");
            continue;
        }
        std::printf("%-46s %8s %10.1f %10.1f %10.1f %10.1f\n", c.name, outcome.made ? "yes" : "no", outcome.wallMs,
                    outcome.cpuMs, outcome.startKb / 1024.0, usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
    }
    std::remove((folder + "case.plist").c_str());
    rmdir(folder.c_str());
    return 0;
}
