#include "particles/TSParticleSystem.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/TSCostBudget.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "files/base64.h"
#include "particles/TSParticleBatchNode.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

namespace tessera {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr unsigned int kDefaultParticles = 150;
/** Room in an embedded picture's budget beside its bytes: zlib's memory and a window of work. */
constexpr size_t kInflationRoom = 256 * 1024;

/** One draw of rand() as a float in [-1, 1). */
inline float randomMinus1To1()
{
    return 2.0f * (static_cast<float>(std::rand()) * 4.656613e-10f) - 1.0f;
}

/** `value` plus `variance` times a fresh draw. */
inline float vary(float value, float variance)
{
    return value + variance * randomMinus1To1();
}

/** max(0, value); NaN gives 0. */
inline float nonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

float floatFor(TSDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->floatValue();
}

int intFor(TSDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->intValue();
}

tsColorRGBAF colorFor(TSDictionary* dictionary, const char* prefix)
{
    const std::string p(prefix);
    return tsColorRGBAF{floatFor(dictionary, (p + "Red").c_str()), floatFor(dictionary, (p + "Green").c_str()),
                        floatFor(dictionary, (p + "Blue").c_str()), floatFor(dictionary, (p + "Alpha").c_str())};
}

/** The folder part of a file name, up to and including its last '/'; "" without one. */
std::string folderOf(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

/**
 * What of a particle description's embedded picture is kept as it inflates,
 * and how much it may come to. A PNG keeps its signature and the chunks the
 * decoder reads (the critical ones and the transparency), never the
 * metadata the decoder passes over, within what its header's picture needs
 * as stored. A JPEG or a TIFF file keeps all its bytes, within twice what
 * the picture its frame header (SOF) or its first directory (IFD) announces
 * holds as stored (for what coding may add) and the headers' room. Bytes
 * that begin no such picture are refused from their head, and a file whose
 * head never tells its picture's size when it ends.
 */
class EmbeddedPictureFilter : public TSInflateFilter {
public:
    explicit EmbeddedPictureFilter(size_t pixelLimit) : m_pixelLimit(pixelLimit) { restart(); }

    void restart() override
    {
        m_kind = Kind::Unknown;
        m_offset = 0;
        m_start.clear();
        m_limit = tsImageDataLimit(m_pixelLimit);
        m_reason = "its data inflates past the " + std::to_string(m_limit) +
                   " bytes a picture within the pixel limit can need";
        m_sized = false;
        m_field.clear();
        m_skip = 0;
        m_keepChunk = true;
        m_pngEnded = false;
        m_jpegStep = JpegStep::Marker;
        m_ifdOffset = 0;
        m_countRead = false;
        m_entriesLeft = 0;
        m_width = m_height = 0;
        m_bitsPerSample = 0;
        m_samples = 1;
    }

    void take(const unsigned char* bytes, size_t count, TSInflatedBytes& kept) override
    {
        // The first bytes say what the picture is; the kind's reader then
        // reads the stream from its first byte.
        while (m_kind == Kind::Unknown && count > 0) {
            m_start.push_back(*bytes++);
            --count;
            if (m_start.size() == kStartBytes) {
                judgeStart(kept);
            }
        }
        if (m_kind != Kind::Unknown) {
            read(bytes, count, kept);
        }
    }

    void end() override
    {
        if (!m_sized) {
            refuseAll(m_kind == Kind::Png    ? "its PNG ends before its header"
                      : m_kind == Kind::Jpeg ? "its JPEG has no frame header before its image data"
                      : m_kind == Kind::Tiff ? "its TIFF has no first directory that gives a picture size"
                                             : "its data is too short for a picture");
        }
    }

    uint64_t limit() const override { return m_limit; }
    std::string limitReason() const override { return m_reason; }

private:
    enum class Kind { Unknown, Png, Jpeg, Tiff, None };
    enum class JpegStep { Marker, Code, Length, Skip, Frame, Scan };

    /** A PNG's signature and header chunk; a BigTIFF's directory offset. */
    static constexpr size_t kStartBytes = 33;

    void refuseAll(const std::string& reason)
    {
        m_limit = 0;
        m_reason = reason;
    }

    void sizeFrom(uint64_t width, uint64_t height, uint64_t bitsPerPixel, unsigned int eighths, const char* what)
    {
        m_sized = true;
        m_limit = tsImageStoredLimit(width, height, bitsPerPixel, eighths, m_pixelLimit);
        if (m_limit == 0) {
            refuseAll("its " + std::string(what) + " of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels passes the pixel limit");
        } else {
            m_reason = "its data inflates past the " + std::to_string(m_limit) + " bytes its " +
                       std::to_string(width) + " x " + std::to_string(height) + " " + what + " can need";
        }
    }

    void judgeStart(TSInflatedBytes& kept)
    {
        const unsigned char* head = m_start.data();
        if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
            m_kind = Kind::Png;
            // The header chunk comes first, whole in the first bytes.
            const size_t limit =
                std::memcmp(head + 12, "IHDR", 4) == 0 ? tsImageFileLimit(head, kStartBytes, m_pixelLimit) : 0;
            if (limit == 0) {
                refuseAll("its PNG header is damaged or its picture passes the pixel limit");
            } else {
                m_sized = true;
                m_limit = limit;
                m_reason = "its data inflates past the " + std::to_string(limit) + " bytes its " +
                           std::to_string(bigEndian32(head + 16)) + " x " +
                           std::to_string(bigEndian32(head + 20)) + " PNG can need";
            }
        } else if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
            m_kind = Kind::Jpeg;
        } else if ((head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43)) ||
                   (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))) {
            m_kind = Kind::Tiff;
            m_little = head[0] == 'I';
            m_big = (m_little ? head[2] : head[3]) == 43;
            m_ifdOffset = m_big ? number(head + 8, 8) : number(head + 4, 4);
            if (m_ifdOffset < (m_big ? 16u : 8u)) {
                refuseAll("its TIFF's first directory lies inside its header");
            }
        } else {
            m_kind = Kind::None;
            refuseAll("its data begins no PNG, JPEG or TIFF picture");
            return;
        }
        // The reader of the kind reads the first bytes as any others.
        const std::vector<unsigned char> start = m_start;
        read(start.data(), start.size(), kept);
    }

    void read(const unsigned char* bytes, size_t count, TSInflatedBytes& kept)
    {
        switch (m_kind) {
        case Kind::Png:
            readPng(bytes, count, kept);
            break;
        case Kind::Jpeg:
            kept.keep(bytes, count);
            readJpeg(bytes, count);
            break;
        case Kind::Tiff:
            kept.keep(bytes, count);
            readTiff(bytes, count);
            break;
        default:
            break;
        }
        m_offset += count;
    }

    /** Signature kept; each chunk's 8-byte head, then its data and CRC, kept or passed over whole. */
    void readPng(const unsigned char* bytes, size_t count, TSInflatedBytes& kept)
    {
        size_t at = 0;
        if (m_offset < 8) {
            const size_t signature = std::min<size_t>(count, static_cast<size_t>(8 - m_offset));
            kept.keep(bytes, signature);
            at = signature;
        }
        while (at < count && !(m_pngEnded && m_skip == 0)) {
            if (m_skip > 0) {
                const size_t run = static_cast<size_t>(std::min<uint64_t>(m_skip, count - at));
                if (m_keepChunk) {
                    kept.keep(bytes + at, run);
                }
                m_skip -= run;
                at += run;
                continue;
            }
            m_field.push_back(bytes[at++]);
            if (m_field.size() == 8) {
                const unsigned char* type = m_field.data() + 4;
                // Critical chunks (an upper-case first letter) and the
                // transparency; every other ancillary chunk is metadata.
                m_keepChunk = (type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0;
                if (m_keepChunk) {
                    kept.keep(m_field.data(), 8);
                }
                m_skip = uint64_t(bigEndian32(m_field.data())) + 4;
                // The decoder reads nothing past the end chunk.
                m_pngEnded = std::memcmp(type, "IEND", 4) == 0;
                m_field.clear();
            }
        }
    }

    /** The segments before the first scan, up to the frame header's size; the scans are not read. */
    void readJpeg(const unsigned char* bytes, size_t count)
    {
        size_t at = m_offset < 2 ? static_cast<size_t>(std::min<uint64_t>(2 - m_offset, count)) : 0; // SOI
        while (at < count && m_jpegStep != JpegStep::Scan) {
            const unsigned char byte = bytes[at];
            switch (m_jpegStep) {
            case JpegStep::Marker:
                if (byte != 0xFF) {
                    refuseAll("its JPEG has damaged segments before its image data");
                    m_jpegStep = JpegStep::Scan;
                    return;
                }
                m_jpegStep = JpegStep::Code;
                ++at;
                break;
            case JpegStep::Code:
                ++at;
                if (byte == 0xFF || byte == 0x01 || (byte >= 0xD0 && byte <= 0xD8)) {
                    // Fill, or a marker without a segment.
                    m_jpegStep = byte == 0xFF ? JpegStep::Code : JpegStep::Marker;
                } else if (byte == 0xDA || byte == 0xD9) {
                    m_jpegStep = JpegStep::Scan;
                } else {
                    m_code = byte;
                    m_field.clear();
                    m_jpegStep = JpegStep::Length;
                }
                break;
            case JpegStep::Length:
                m_field.push_back(byte);
                ++at;
                if (m_field.size() == 2) {
                    const unsigned length = (unsigned(m_field[0]) << 8) | m_field[1];
                    const bool frame =
                        m_code >= 0xC0 && m_code <= 0xCF && m_code != 0xC4 && m_code != 0xC8 && m_code != 0xCC;
                    m_field.clear();
                    if (length < 2 || (frame && length < 8)) {
                        refuseAll("its JPEG has damaged segments before its image data");
                        m_jpegStep = JpegStep::Scan;
                        return;
                    }
                    m_skip = length - 2;
                    m_jpegStep = frame ? JpegStep::Frame : JpegStep::Skip;
                }
                break;
            case JpegStep::Frame:
                // Precision, height, width, components.
                m_field.push_back(byte);
                ++at;
                --m_skip;
                if (m_field.size() == 6) {
                    const uint64_t height = (uint64_t(m_field[1]) << 8) | m_field[2];
                    const uint64_t width = (uint64_t(m_field[3]) << 8) | m_field[4];
                    if (!m_sized) {
                        sizeFrom(width, height, uint64_t(8) * m_field[5], 16, "JPEG");
                    }
                    m_field.clear();
                    m_jpegStep = JpegStep::Skip;
                }
                break;
            case JpegStep::Skip: {
                const size_t run = static_cast<size_t>(std::min<uint64_t>(m_skip, count - at));
                at += run;
                m_skip -= run;
                if (m_skip == 0) {
                    m_jpegStep = JpegStep::Marker;
                }
                break;
            }
            case JpegStep::Scan:
                break;
            }
        }
    }

    uint64_t number(const unsigned char* p, int size) const
    {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= uint64_t(p[m_little ? i : size - 1 - i]) << (8 * (m_little ? i : size - 1 - i));
        }
        return value;
    }

    /** The first directory, wherever it lies: its count, then its entries one by one. */
    void readTiff(const unsigned char* bytes, size_t count)
    {
        const size_t countBytes = m_big ? 8 : 2;
        const size_t entryBytes = m_big ? 20 : 12;
        uint64_t position = m_offset;
        size_t at = 0;
        while (at < count && !m_sized && m_limit != 0) {
            if (position < m_ifdOffset) {
                const uint64_t gap = m_ifdOffset - position;
                if (gap >= count - at) {
                    return; // the directory lies further on
                }
                at += static_cast<size_t>(gap);
                position += gap;
                continue;
            }
            // The directory's bytes follow each other from here.
            m_field.push_back(bytes[at++]);
            ++position;
            if (!m_countRead && m_field.size() == countBytes) {
                m_entriesLeft = number(m_field.data(), static_cast<int>(countBytes));
                m_countRead = true;
                m_field.clear();
            } else if (m_countRead && m_field.size() == entryBytes) {
                readTiffEntry(m_field.data());
                m_field.clear();
                --m_entriesLeft;
            }
            if (m_countRead && m_entriesLeft == 0) {
                if (m_width == 0 || m_height == 0) {
                    refuseAll("its TIFF's first directory gives no picture size");
                    return;
                }
                // Samples of an unknown depth count as 16 bits.
                const uint64_t bits = m_bitsPerSample > 0 && m_bitsPerSample <= 64 ? m_bitsPerSample : 16;
                sizeFrom(m_width, m_height, bits * std::min<uint64_t>(m_samples, 16), 16, "TIFF");
            }
        }
    }

    void readTiffEntry(const unsigned char* entry)
    {
        const uint64_t tag = number(entry, 2);
        const uint64_t type = number(entry + 2, 2);
        const uint64_t items = m_big ? number(entry + 4, 8) : number(entry + 4, 4);
        const unsigned char* value = entry + (m_big ? 12 : 8);
        // Only a single SHORT, LONG or LONG8 held in the entry itself is read.
        uint64_t number1 = 0;
        if (items != 1) {
            return;
        }
        if (type == 3) {
            number1 = number(value, 2);
        } else if (type == 4) {
            number1 = number(value, 4);
        } else if (type == 16 && m_big) {
            number1 = number(value, 8);
        } else {
            return;
        }
        if (tag == 256) {
            m_width = number1;
        } else if (tag == 257) {
            m_height = number1;
        } else if (tag == 258) {
            m_bitsPerSample = number1;
        } else if (tag == 277) {
            m_samples = number1;
        }
    }

    size_t m_pixelLimit;
    Kind m_kind;
    uint64_t m_offset;
    std::vector<unsigned char> m_start;
    uint64_t m_limit;
    std::string m_reason;
    /** The limit follows the picture's size (or a refusal). */
    bool m_sized;
    /** The bytes of a field being read: a chunk head, a segment length, a directory entry. */
    std::vector<unsigned char> m_field;
    /** Bytes of the chunk or segment still to pass. */
    uint64_t m_skip;
    bool m_keepChunk;
    bool m_pngEnded;
    JpegStep m_jpegStep;
    unsigned char m_code = 0;
    bool m_little = true;
    bool m_big = false;
    /** Where the first directory lies. */
    uint64_t m_ifdOffset;
    bool m_countRead = false;
    uint64_t m_entriesLeft = 0;
    uint64_t m_width;
    uint64_t m_height;
    uint64_t m_bitsPerSample;
    uint64_t m_samples;
};

} // namespace

TSParticleSystem::TSParticleSystem()
    : m_elapsed(0), m_gravity(), m_speed(0), m_speedVar(0), m_tangentialAccel(0), m_tangentialAccelVar(0),
      m_radialAccel(0), m_radialAccelVar(0), m_rotationIsDir(false), m_startRadius(0), m_startRadiusVar(0),
      m_endRadius(0), m_endRadiusVar(0), m_rotatePerSecond(0), m_rotatePerSecondVar(0), m_particles(nullptr),
      m_emitCounter(0), m_particleIdx(0), m_batchNode(nullptr), m_atlasIndex(0), m_allocatedParticles(0),
      m_active(true), m_particleCount(0), m_duration(0), m_sourcePosition(), m_posVar(), m_life(0), m_lifeVar(0),
      m_angle(0), m_angleVar(0), m_startSize(0), m_startSizeVar(0), m_endSize(0), m_endSizeVar(0),
      m_startColor{0, 0, 0, 0}, m_startColorVar{0, 0, 0, 0}, m_endColor{0, 0, 0, 0}, m_endColorVar{0, 0, 0, 0},
      m_startSpin(0), m_startSpinVar(0), m_endSpin(0), m_endSpinVar(0), m_emissionRate(0), m_totalParticles(0),
      m_texture(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_opacityModifyRGB(false),
      m_positionType(kParticlePositionTypeFree), m_autoRemoveOnFinish(false),
      m_emitterMode(kParticleEmitterTypeGravity)
{
}

TSParticleSystem::~TSParticleSystem()
{
    std::free(m_particles);
    m_particles = nullptr;
    TS_SAFE_RELEASE(m_texture);
}

bool TSParticleSystem::init()
{
    return initWithTotalParticles(kDefaultParticles);
}

bool TSParticleSystem::initWithTotalParticles(unsigned int count)
{
    if (count == 0 || count > kParticleSystemMaxParticles) {
        return false;
    }
    auto* particles = static_cast<tsParticle*>(std::calloc(count, sizeof(tsParticle)));
    if (!particles) {
        return false;
    }
    std::free(m_particles);
    m_particles = particles;
    m_totalParticles = count;
    m_allocatedParticles = count;
    m_particleCount = 0;
    if (m_batchNode) {
        for (unsigned int i = 0; i < count; ++i) {
            m_particles[i].atlasIndex = i;
        }
    }
    m_active = true;
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_positionType = kParticlePositionTypeFree;
    m_emitterMode = kParticleEmitterTypeGravity;
    m_autoRemoveOnFinish = false;
    // Particles move after the nodes and actions of the frame.
    scheduleUpdateWithPriority(1);
    return true;
}

bool TSParticleSystem::initWithFile(const char* plistFile)
{
    if (!plistFile) {
        return false;
    }
    m_plistFile = TSFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    TSDictionary* dictionary = TSDictionary::createWithContentsOfFileThreadSafe(m_plistFile.c_str());
    if (!dictionary) {
        return false;
    }
    const bool ok = initWithDictionary(dictionary, folderOf(plistFile).c_str());
    dictionary->release();
    return ok;
}

bool TSParticleSystem::initWithDictionary(TSDictionary* dictionary, const char* dirname)
{
    if (!dictionary) {
        return false;
    }
    const int maxParticles = intFor(dictionary, "maxParticles");
    if (maxParticles <= 0 || !initWithTotalParticles(static_cast<unsigned int>(maxParticles))) {
        return false;
    }
    // A system that cannot be configured is not left scheduled (the
    // scheduler holds a reference to it).
    if (!configure(dictionary, dirname)) {
        unscheduleUpdate();
        return false;
    }
    return true;
}

bool TSParticleSystem::configure(TSDictionary* dictionary, const char* dirname)
{
    m_angle = floatFor(dictionary, "angle");
    m_angleVar = floatFor(dictionary, "angleVariance");
    m_duration = floatFor(dictionary, "duration");
    m_blendFunc.src = static_cast<GLenum>(intFor(dictionary, "blendFuncSource"));
    m_blendFunc.dst = static_cast<GLenum>(intFor(dictionary, "blendFuncDestination"));
    m_startColor = colorFor(dictionary, "startColor");
    m_startColorVar = colorFor(dictionary, "startColorVariance");
    m_endColor = colorFor(dictionary, "finishColor");
    m_endColorVar = colorFor(dictionary, "finishColorVariance");
    m_startSize = floatFor(dictionary, "startParticleSize");
    m_startSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    m_endSize = floatFor(dictionary, "finishParticleSize");
    m_endSizeVar = floatFor(dictionary, "finishParticleSizeVariance");
    // The emitter's place is the node's position.
    setPosition(TSPoint(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony")));
    m_posVar =
        TSPoint(floatFor(dictionary, "sourcePositionVariancex"), floatFor(dictionary, "sourcePositionVariancey"));
    m_startSpin = floatFor(dictionary, "rotationStart");
    m_startSpinVar = floatFor(dictionary, "rotationStartVariance");
    m_endSpin = floatFor(dictionary, "rotationEnd");
    m_endSpinVar = floatFor(dictionary, "rotationEndVariance");

    const int emitterType = intFor(dictionary, "emitterType");
    if (emitterType == kParticleEmitterTypeGravity) {
        m_emitterMode = kParticleEmitterTypeGravity;
        m_gravity = TSPoint(floatFor(dictionary, "gravityx"), floatFor(dictionary, "gravityy"));
        m_speed = floatFor(dictionary, "speed");
        m_speedVar = floatFor(dictionary, "speedVariance");
        m_radialAccel = floatFor(dictionary, "radialAcceleration");
        m_radialAccelVar = floatFor(dictionary, "radialAccelVariance");
        m_tangentialAccel = floatFor(dictionary, "tangentialAcceleration");
        m_tangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
        m_rotationIsDir = dictionary->valueForKey("rotationIsDir")->boolValue();
    } else if (emitterType == kParticleEmitterTypeRadius) {
        m_emitterMode = kParticleEmitterTypeRadius;
        m_startRadius = floatFor(dictionary, "maxRadius");
        m_startRadiusVar = floatFor(dictionary, "maxRadiusVariance");
        m_endRadius = floatFor(dictionary, "minRadius");
        m_endRadiusVar = 0;
        m_rotatePerSecond = floatFor(dictionary, "rotatePerSecond");
        m_rotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
    } else {
        return false;
    }

    m_life = floatFor(dictionary, "particleLifespan");
    m_lifeVar = floatFor(dictionary, "particleLifespanVariance");
    // A life of 0 gives an infinite rate: every step fills the system.
    m_emissionRate = static_cast<float>(m_totalParticles) / m_life;

    if (!m_batchNode) {
        m_opacityModifyRGB = false;
        return loadTexture(dictionary, dirname);
    }
    return true;
}

bool TSParticleSystem::loadTexture(TSDictionary* dictionary, const char* dirname)
{
    std::string name = dictionary->valueForKey("textureFileName")->getString();
    const std::string folder = dirname ? dirname : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        if (dirname && name.substr(0, slash + 1) != folder) {
            name = folder + name.substr(slash + 1);
        }
    } else if (dirname && !name.empty()) {
        name = folder + name;
    }

    if (!name.empty()) {
        TSFileUtils* files = TSFileUtils::sharedFileUtils();
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(name.c_str());
        files->setPopupNotify(notify);
        if (texture) {
            setTexture(texture);
            return true;
        }
    }

    const TSString* data = dictionary->valueForKey("textureImageData");
    if (data->length() == 0) {
        // A texture that was named but cannot be loaded is a broken
        // description; one without any texture runs without one.
        return name.empty();
    }
    // Charged to the picture's budget as it inflates: zlib's memory and the
    // bytes the decoder reads, within what the picture its head announces
    // can need; every refusal is logged with its reason.
    const size_t pixelLimit = tsImagePixelLimit();
    TSCostBudget budget("embedded picture", m_plistFile.empty() ? name : m_plistFile,
                        tsImageDataLimit(pixelLimit) + kInflationRoom);
    unsigned char* decoded = nullptr;
    const int decodedLength =
        tsBase64Decode(reinterpret_cast<const unsigned char*>(data->getCString()), data->length(), &decoded);
    if (!decoded || decodedLength <= 0) {
        delete[] decoded;
        budget.refuse("its textureImageData is not base64");
        return false;
    }
    EmbeddedPictureFilter filter(pixelLimit);
    unsigned char* inflated = nullptr;
    const unsigned int inflatedLength = ZipUtils::tsInflateMemoryCharged(
        decoded, static_cast<unsigned int>(decodedLength), &inflated,
        static_cast<unsigned int>(std::min<size_t>(tsImageDataLimit(pixelLimit), UINT_MAX)), budget, &filter);
    delete[] decoded;
    if (!inflated || inflatedLength == 0) {
        delete[] inflated;
        budget.refuse("its textureImageData is no zlib or gzip stream, or is damaged or cut short");
        return false;
    }
    auto* image = new TSImage();
    const bool decodedImage =
        image->initWithImageData(inflated, static_cast<long>(inflatedLength), kImageFormatUnknown, 0, 0, 8);
    delete[] inflated;
    if (!decodedImage) {
        image->release();
        budget.refuse("its picture does not decode");
        return false;
    }
    // Cached under the resolved name; without a name the texture is ours alone.
    TSTexture2D* texture =
        TSTextureCache::sharedTextureCache()->addImage(image, name.empty() ? nullptr : name.c_str());
    image->release();
    if (!texture) {
        return false;
    }
    setTexture(texture);
    if (name.empty()) {
        texture->release();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Emission and motion

bool TSParticleSystem::addParticle()
{
    if (m_particleCount >= m_totalParticles) {
        return false;
    }
    initParticle(&m_particles[m_particleCount]);
    ++m_particleCount;
    return true;
}

void TSParticleSystem::initParticle(tsParticle* particle)
{
    particle->timeToLive = nonNegative(vary(m_life, m_lifeVar));

    particle->pos.x = vary(m_sourcePosition.x, m_posVar.x);
    particle->pos.y = vary(m_sourcePosition.y, m_posVar.y);

    tsColorRGBAF start;
    start.r = tsClampf(vary(m_startColor.r, m_startColorVar.r), 0, 1);
    start.g = tsClampf(vary(m_startColor.g, m_startColorVar.g), 0, 1);
    start.b = tsClampf(vary(m_startColor.b, m_startColorVar.b), 0, 1);
    start.a = tsClampf(vary(m_startColor.a, m_startColorVar.a), 0, 1);
    tsColorRGBAF end;
    end.r = tsClampf(vary(m_endColor.r, m_endColorVar.r), 0, 1);
    end.g = tsClampf(vary(m_endColor.g, m_endColorVar.g), 0, 1);
    end.b = tsClampf(vary(m_endColor.b, m_endColorVar.b), 0, 1);
    end.a = tsClampf(vary(m_endColor.a, m_endColorVar.a), 0, 1);
    const float life = particle->timeToLive;
    particle->color = start;
    particle->deltaColor = tsColorRGBAF{(end.r - start.r) / life, (end.g - start.g) / life,
                                        (end.b - start.b) / life, (end.a - start.a) / life};

    const float startSize = nonNegative(vary(m_startSize, m_startSizeVar));
    particle->size = startSize;
    if (m_endSize == kParticleEndEqualToStart) {
        particle->deltaSize = 0;
    } else {
        const float endSize = nonNegative(vary(m_endSize, m_endSizeVar));
        particle->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = vary(m_startSpin, m_startSpinVar);
    const float endSpin = vary(m_endSpin, m_endSpinVar);
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    if (m_positionType == kParticlePositionTypeFree) {
        particle->startPos = convertToWorldSpace(PointZero);
    } else if (m_positionType == kParticlePositionTypeRelative) {
        particle->startPos = m_position;
    }

    const float angle = vary(m_angle, m_angleVar) * kDegreesToRadians;

    if (m_emitterMode == kParticleEmitterTypeGravity) {
        const TSPoint direction(std::cos(angle), std::sin(angle));
        const float speed = vary(m_speed, m_speedVar);
        particle->dir = direction * speed;
        particle->radialAccel = vary(m_radialAccel, m_radialAccelVar);
        particle->tangentialAccel = vary(m_tangentialAccel, m_tangentialAccelVar);
        if (m_rotationIsDir) {
            particle->rotation = std::atan2(particle->dir.y, particle->dir.x) * -kRadiansToDegrees;
        }
    } else {
        const float startRadius = vary(m_startRadius, m_startRadiusVar);
        const float endRadius = vary(m_endRadius, m_endRadiusVar);
        particle->radius = startRadius;
        particle->deltaRadius = m_endRadius == kParticleEndEqualToStart ? 0 : (endRadius - startRadius) / life;
        particle->angle = angle;
        particle->radiansPerSecond = vary(m_rotatePerSecond, m_rotatePerSecondVar) * kDegreesToRadians;
    }
}

void TSParticleSystem::resetSystem()
{
    m_active = true;
    m_elapsed = 0;
    for (unsigned int i = 0; i < m_particleCount; ++i) {
        m_particles[i].timeToLive = 0;
    }
}

bool TSParticleSystem::removeWhenFinished()
{
    if (!m_autoRemoveOnFinish || m_active || m_particleCount != 0) {
        return false;
    }
    unscheduleUpdate();
    if (m_parent) {
        m_parent->removeChild(this, true);
    }
    return true;
}

void TSParticleSystem::update(float dt)
{
    if (m_active && m_emissionRate != 0) {
        const float rate = 1.0f / m_emissionRate;
        // A full system does not save up time: no burst follows when particles die.
        if (m_particleCount < m_totalParticles) {
            m_emitCounter += dt;
        }
        while (m_particleCount < m_totalParticles && m_emitCounter > rate) {
            addParticle();
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        if (m_duration != kParticleDurationInfinity && m_duration < m_elapsed) {
            m_active = false;
            m_elapsed = m_duration;
            m_emitCounter = 0;
        }
    }
    // A system that stopped with nothing alive has nothing left to wait for.
    if (m_particleCount == 0 && removeWhenFinished()) {
        return;
    }

    m_particleIdx = 0;
    TSPoint currentPosition;
    if (m_positionType == kParticlePositionTypeFree) {
        currentPosition = convertToWorldSpace(PointZero);
    } else if (m_positionType == kParticlePositionTypeRelative) {
        currentPosition = m_position;
    }

    if (m_visible) {
        const bool gravityMode = m_emitterMode == kParticleEmitterTypeGravity;
        const bool grouped = m_positionType == kParticlePositionTypeGrouped;
        while (m_particleIdx < m_particleCount) {
            tsParticle* p = &m_particles[m_particleIdx];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                if (gravityMode) {
                    // The unit vector away from the origin (tsPointNormalize, kept
                    // inline in this loop); none at the origin itself.
                    TSPoint radial;
                    if (p->pos.x != 0 || p->pos.y != 0) {
                        const float length = std::sqrt(p->pos.x * p->pos.x + p->pos.y * p->pos.y);
                        radial = length == 0.0f ? TSPoint(1.0f, 0.0f) : p->pos / length;
                    }
                    const TSPoint tangential = TSPoint(-radial.y, radial.x) * p->tangentialAccel;
                    radial = radial * p->radialAccel;
                    p->dir = p->dir + ((radial + tangential) + m_gravity) * dt;
                    p->pos = p->pos + p->dir * dt;
                } else {
                    p->angle += p->radiansPerSecond * dt;
                    p->radius += p->deltaRadius * dt;
                    p->pos = TSPoint(-std::cos(p->angle) * p->radius, -std::sin(p->angle) * p->radius);
                }
                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                p->size = nonNegative(p->size + p->deltaSize * dt);
                p->rotation += p->deltaRotation * dt;

                TSPoint newPosition = grouped ? p->pos : p->pos - (currentPosition - p->startPos);
                if (m_batchNode) {
                    // The batch node draws without this node's transform.
                    newPosition = newPosition + m_position;
                }
                updateQuadWithParticle(p, newPosition);
                ++m_particleIdx;
            } else {
                const unsigned int currentIndex = p->atlasIndex;
                if (m_particleIdx != m_particleCount - 1) {
                    *p = m_particles[m_particleCount - 1];
                }
                if (m_batchNode) {
                    m_batchNode->disableParticle(m_atlasIndex + currentIndex);
                    m_particles[m_particleCount - 1].atlasIndex = currentIndex;
                }
                --m_particleCount;
                if (m_particleCount == 0 && removeWhenFinished()) {
                    return;
                }
            }
        }
    }
    if (!m_batchNode) {
        postStep();
    }
}

void TSParticleSystem::updateWithNoTime()
{
    update(0.0f);
}

void TSParticleSystem::updateQuadWithParticle(tsParticle*, const TSPoint&) {}

void TSParticleSystem::postStep() {}

// ---------------------------------------------------------------------------
// Texture and blending

void TSParticleSystem::setTexture(TSTexture2D* texture)
{
    if (texture == m_texture) {
        return;
    }
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_texture);
    m_texture = texture;
    updateBlendFunc();
}

void TSParticleSystem::updateBlendFunc()
{
    if (!m_texture) {
        return;
    }
    m_opacityModifyRGB = false;
    if (m_blendFunc.src == GL_ONE && m_blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        if (m_texture->hasPremultipliedAlpha()) {
            m_opacityModifyRGB = true;
        } else {
            m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        }
    }
}

void TSParticleSystem::setBlendFunc(_tsBlendFunc blendFunc)
{
    if (blendFunc.src != m_blendFunc.src || blendFunc.dst != m_blendFunc.dst) {
        m_blendFunc = blendFunc;
        updateBlendFunc();
    }
}

bool TSParticleSystem::isBlendAdditive()
{
    return m_blendFunc.src == GL_SRC_ALPHA && m_blendFunc.dst == GL_ONE;
}

void TSParticleSystem::setBlendAdditive(bool additive)
{
    if (additive) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE};
    } else if (!m_texture || m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    } else {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void TSParticleSystem::setBatchNode(TSParticleBatchNode* batchNode)
{
    if (batchNode == m_batchNode) {
        return;
    }
    m_batchNode = batchNode;
    if (batchNode) {
        for (unsigned int i = 0; i < m_totalParticles; ++i) {
            m_particles[i].atlasIndex = i;
        }
    }
}

} // namespace tessera
