/*
 * Turns a PVR file, plain or compressed, into one GL texture with its mip levels.
 * initWithContentsOfFile gets the bytes, tries the two header versions in turn and uploads through
 * createGLTexture before the buffer is freed. Both unpackers map the file's format code to a row
 * of s_formatTable and leave the sizing to cutLevels, which stores addresses into the buffer and
 * copies nothing. A compressed file has its header inflated first, so that the announced picture
 * bounds how far the rest may inflate. The unpackers take the GPU's abilities as a parameter,
 * while createGLTexture works from the fields they filled.
 */
#include "textures/TSTexturePVR.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/TSCostBudget.h"
#include "core/TSGeometry.h"
#include "director/TSConfiguration.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSImage.h"
#include "textures/internal/tsTextureUpload.h"

namespace tessera {

namespace {

constexpr unsigned int kNoGLEnum = 0xFFFFFFFFu;
constexpr GLenum kGLBGRA = 0x80E1;
constexpr GLenum kGLPVRTC2RGB = 0x8C01;
constexpr GLenum kGLPVRTC2RGBA = 0x8C03;
constexpr GLenum kGLPVRTC4RGB = 0x8C00;
constexpr GLenum kGLPVRTC4RGBA = 0x8C02;

constexpr size_t kHeaderSize = 52;
constexpr uint32_t kV2Tag = 0x21525650;     // "PVR!"
constexpr uint32_t kV3Version = 0x03525650; // "PVR" 3

// The values index s_formatTable, so the enumerators and the table's rows must stay in the same
// order.
enum FormatRow {
    kRowBGRA8888,
    kRowRGBA8888,
    kRowRGBA4444,
    kRowRGBA5551,
    kRowRGB565,
    kRowRGB888,
    kRowA8,
    kRowL8,
    kRowLA88,
    kRowPVRTC2RGB,
    kRowPVRTC2RGBA,
    kRowPVRTC4RGB,
    kRowPVRTC4RGBA,
};

const PVRPixelFormatInfo s_formatTable[] = {
    {GL_RGBA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true, kTexturePixelFormatRGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kTexturePixelFormatRGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kTexturePixelFormatRGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kTexturePixelFormatRGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kTexturePixelFormatRGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kTexturePixelFormatRGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kTexturePixelFormatA8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kTexturePixelFormatI8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kTexturePixelFormatAI88},
    {kGLPVRTC2RGB, kNoGLEnum, kNoGLEnum, 2, true, false, kTexturePixelFormatPVRTC2},
    {kGLPVRTC2RGBA, kNoGLEnum, kNoGLEnum, 2, true, true, kTexturePixelFormatPVRTC2},
    {kGLPVRTC4RGB, kNoGLEnum, kNoGLEnum, 4, true, false, kTexturePixelFormatPVRTC4},
    {kGLPVRTC4RGBA, kNoGLEnum, kNoGLEnum, 4, true, true, kTexturePixelFormatPVRTC4},
};

/** A file's format code and the table row it stands for. */
template <typename Code>
struct FormatEntry {
    Code code;
    FormatRow row;
};

// Version 2: the low byte of the header flags. The last two only with PVRTC.
constexpr uint32_t kV2BGRA8888 = 0x1A;
constexpr uint32_t kV2PVRTC2 = 0x18;
constexpr uint32_t kV2PVRTC4 = 0x19;
const FormatEntry<uint32_t> s_v2Formats[] = {
    {kV2BGRA8888, kRowBGRA8888},
    {0x12, kRowRGBA8888},
    {0x10, kRowRGBA4444},
    {0x11, kRowRGBA5551},
    {0x13, kRowRGB565},
    {0x15, kRowRGB888},
    {0x1B, kRowA8},
    {0x16, kRowL8},
    {0x17, kRowLA88},
    {kV2PVRTC2, kRowPVRTC2RGBA},
    {kV2PVRTC4, kRowPVRTC4RGBA},
};
// The first 9 entries need no PVRTC, and findFormat stops after them on a GPU without it. A new
// plain format therefore goes before the PVRTC entries and raises this count.
constexpr size_t kV2PlainFormats = 9;

// Version 3: the 64-bit pixel format (channel names in the low four bytes,
// their bits in the high four), then the predefined PVRTC formats 0 to 3.
constexpr uint64_t kV3BGRA8888 = 0x0808080861726762ull;
// In the 565 entry the low bytes 72 67 62 are the letters r, g and b, and the high bytes 05 06 05
// are their bits. The PVRTC codes have nothing in the high four bytes, so they cannot collide with
// a plain format.
const FormatEntry<uint64_t> s_v3Formats[] = {
    {kV3BGRA8888, kRowBGRA8888},
    {0x0808080861626772ull, kRowRGBA8888},
    {0x0404040461626772ull, kRowRGBA4444},
    {0x0105050561626772ull, kRowRGBA5551},
    {0x0005060500626772ull, kRowRGB565},
    {0x0008080800626772ull, kRowRGB888},
    {0x0000000800000061ull, kRowA8},
    {0x000000080000006Cull, kRowL8},
    {0x000008080000616Cull, kRowLA88},
    {0, kRowPVRTC2RGB},
    {1, kRowPVRTC2RGBA},
    {2, kRowPVRTC4RGB},
    {3, kRowPVRTC4RGBA},
};
constexpr size_t kV3PlainFormats = 9;

template <typename Code, size_t N>
const FormatEntry<Code>* findFormat(const FormatEntry<Code> (&table)[N], size_t plain, Code code, bool pvrtc)
{
    // Leaving the PVRTC entries out of the search makes such a code on a GPU without PVRTC fail
    // just like an unknown one.
    const size_t count = pvrtc ? N : plain;
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == code) {
            return &table[i];
        }
    }
    return nullptr;
}

uint32_t readLE32(const unsigned char* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters. The
    // casts come before the shifts to keep a high top byte out of the sign bit of an int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t readLE64(const unsigned char* p)
{
    return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32);
}

bool isPowerOfTwo(uint32_t value)
{
    // A power of two is its own next power of two: 64 stays 64, while 65 would go up to 128.
    return value == tsNextPowerOfTwo(value);
}

/** The most metadata a version-3 file may carry: what texture tools write is some hundreds of bytes. */
constexpr uint32_t kMetadataLimit = 256 * 1024;
// The engine's ceiling of one load is that of a texture file of the largest picture.
static_assert(kHeaderSize + kMetadataLimit == kLoadTextureFileRoomBytes,
              "a texture file's room beside its picture is the one the load ceiling counts");

/**
 * What a compressed PVR file whose stream is `stream` may inflate to: its
 * header, its metadata and tsImageDataLimit of the pixels of the picture its
 * header announces, read from the stream's first bytes; `need` says what the
 * limit stands for. 0, the budget refused with the reason, for a stream that
 * begins no PVR header, a picture past the pixel limit or more metadata than
 * tools write.
 */
uint64_t limitFromHeader(const unsigned char* stream, unsigned int streamLength, size_t pixelLimit,
                         TSCostBudget& budget, std::string& need)
{
    unsigned char* head = nullptr;
    // Only the 52 header bytes are inflated here, so the picture's size is known before memory for
    // the whole file is committed. A shorter result matches neither version below and leaves the
    // sides at 0.
    const unsigned int headLength = ZipUtils::tsInflateMemoryPrefix(stream, streamLength, &head, kHeaderSize);
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t metadata = 0;
    // Version 2 has its tag at byte 44 and version 3 at byte 0. Only version 3 announces metadata;
    // for version 2 it stays 0.
    if (headLength == kHeaderSize && readLE32(head + 44) == kV2Tag) {
        height = readLE32(head + 4);
        width = readLE32(head + 8);
    } else if (headLength == kHeaderSize && readLE32(head) == kV3Version) {
        height = readLE32(head + 24);
        width = readLE32(head + 28);
        metadata = readLE32(head + 48);
    }
    delete[] head;
    // A side of 0 stands both for a header that was not recognised and for one that really
    // announces an empty picture.
    if (width == 0 || height == 0) {
        budget.refuse("its compressed data is damaged or begins no PVR header");
        return 0;
    }
    // This has to come before the sides are multiplied for the limit below, which turns the
    // product into a size_t.
    if (!tsImageSizeAllowed(static_cast<unsigned long>(width), static_cast<unsigned long>(height), pixelLimit)) {
        budget.refuse("its header's " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels pass the pixel limit");
        return 0;
    }
    if (metadata > kMetadataLimit) {
        budget.refuse("its header's " + std::to_string(metadata) + " bytes of metadata pass the " +
                      std::to_string(kMetadataLimit) + " that texture tools write");
        return 0;
    }
    need = "its " + std::to_string(width) + " x " + std::to_string(height) + " picture can need";
    // The header's 52 bytes are part of the sum, so an accepted file never yields 0 and the caller
    // can take 0 as a refusal.
    return kHeaderSize + metadata + tsImageDataLimit(static_cast<size_t>(width * height));
}

/**
 * A compressed PVR file (a TSZ archive when `tsz`, else gzip) inflated
 * within what the picture its header announces can need, charged to the
 * texture's budget: new[] bytes and their length, or null with the refusal
 * logged. The header is inflated first; then the limit is that picture's.
 */
unsigned char* inflateCompressedFile(const char* path, bool tsz, long* length)
{
    *length = -1;
    const size_t pixelLimit = tsImagePixelLimit();
    // The picture's size is not known yet, so the budget is opened for the largest one allowed.
    // The tighter limit for this picture follows from its header.
    TSCostBudget budget("texture", path,
                        kHeaderSize + kMetadataLimit + tsImageDataLimit(pixelLimit) + ZipUtils::kInflateRoom);
    TSZArchive archive;
    // Owns the gzip bytes that stream points to, so it must outlive the inflating at the end.
    std::unique_ptr<unsigned char[]> file;
    const unsigned char* stream = nullptr;
    unsigned long streamLength = 0;
    if (tsz && ZipUtils::tsReadTSZArchive(path, archive)) {
        stream = archive.stream;
        streamLength = archive.streamLength;
    } else if (!tsz) {
        file.reset(TSFileUtils::sharedFileUtils()->getFileData(path, "rb", &streamLength));
        stream = file.get();
    }
    // The inflaters take the length as an unsigned int, so a longer stream is refused here instead
    // of being cut by the casts below.
    if (!stream || streamLength > UINT_MAX) {
        budget.refuse(tsz ? "its file cannot be read or is no TSZ archive" : "its file cannot be read");
        return nullptr;
    }
    std::string need;
    const uint64_t limit =
        limitFromHeader(stream, static_cast<unsigned int>(streamLength), pixelLimit, budget, need);
    if (limit == 0) {
        return nullptr;
    }
    // Clamped before the cast: a limit of 4294967296 becomes 4294967295 and does not wrap to 0.
    const unsigned int most = static_cast<unsigned int>(std::min<uint64_t>(limit, UINT_MAX));
    unsigned char* data = nullptr;
    const unsigned int inflated =
        tsz ? ZipUtils::tsInflateTSZArchive(archive, &data, most, budget, need)
            : ZipUtils::tsInflateMemoryCharged(stream, static_cast<unsigned int>(streamLength), &data, most,
                                               budget, nullptr, need);
    // Without data the length stays -1, which the caller's size check turns away.
    if (data) {
        *length = static_cast<long>(inflated);
    }
    return data;
}

// Only the path is lowered, and only its ASCII letters, so part must be given in lower case. The
// match may be anywhere in the path, not just at its end.
bool nameContains(const char* path, const char* part)
{
    std::string lower(path);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower.find(part) != std::string::npos;
}

} // namespace

TSTexturePVR::TSTexturePVR()
    : m_mipmaps{}, m_numberOfMipmaps(0), m_width(0), m_height(0), m_name(0), m_hasAlpha(false),
      m_hasPremultipliedAlpha(false), m_forcePremultipliedAlpha(false), m_retainName(false),
      m_format(kTexturePixelFormatDefault), m_pixelFormatInfo(nullptr), m_pvrtcSupported(false)
{
}

TSTexturePVR::~TSTexturePVR()
{
    if (m_name && !m_retainName) {
        tsGLDeleteTexture(m_name);
    }
}

PVRSupport TSTexturePVR::deviceSupport()
{
    TSConfiguration* configuration = TSConfiguration::sharedConfiguration();
    return PVRSupport{configuration->supportsNPOT(), configuration->supportsPVRTC(),
                      configuration->supportsBGRA8888(), tsImagePixelLimit()};
}

void TSTexturePVR::resetLevels()
{
    // m_name is left alone, because createGLTexture still looks at it to see whether an earlier
    // texture has to go.
    std::memset(m_mipmaps, 0, sizeof m_mipmaps);
    m_numberOfMipmaps = 0;
    m_width = 0;
    m_height = 0;
    m_hasAlpha = false;
    m_hasPremultipliedAlpha = false;
    m_forcePremultipliedAlpha = false;
    m_format = kTexturePixelFormatDefault;
    m_pixelFormatInfo = nullptr;
    m_pvrtcSupported = false;
}

bool TSTexturePVR::initWithContentsOfFile(const char* path)
{
    if (!path) {
        return false;
    }
    // A compressed file inflates to no more than its header's picture can
    // need.
    unsigned char* data = nullptr;
    long length = -1;
    // The TSZ test wins when a name contains both marks.
    const bool tsz = nameContains(path, ".tsz");
    if (tsz || nameContains(path, ".gz")) {
        data = inflateCompressedFile(path, tsz, &length);
    } else {
        unsigned long size = 0;
        data = TSFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
        length = data ? static_cast<long>(size) : -1;
    }

    bool loaded = false;
    // The comparison is made in signed long on purpose: as a size_t, a length of -1 would become a
    // huge number and pass.
    if (data && length >= static_cast<long>(kHeaderSize)) {
        const PVRSupport support = deviceSupport();
        const size_t size = static_cast<size_t>(length);
        // Each unpacker resets the levels before it looks at the data, so a failed version-2
        // attempt leaves nothing behind for version 3. The upload must happen here, while the
        // buffer the levels point into still exists.
        loaded =
            (unpackPVRv2Data(data, size, support) || unpackPVRv3Data(data, size, support)) && createGLTexture();
    }
    delete[] data;
    // The level addresses pointed into the buffer.
    std::memset(m_mipmaps, 0, sizeof m_mipmaps);
    return loaded;
}

bool TSTexturePVR::cutLevels(const unsigned char* texels, uint64_t available, unsigned int count,
                             unsigned int pvrtcBits)
{
    // With a count of 0 the levels must end exactly where the bytes do. For a 4 x 4 RGBA8888
    // picture 84 bytes give levels of 64, 16 and 4 bytes; with 85 bytes a fourth level would need
    // 4 bytes, finds 1, and the file is refused.
    const bool untilUsedUp = count == 0;
    uint64_t offset = 0;
    uint64_t width = m_width;
    uint64_t height = m_height;
    m_numberOfMipmaps = 0;
    while (untilUsedUp ? offset < available : m_numberOfMipmaps < count) {
        // Tested before the level is stored, since m_mipmaps has no room past kPVRMipmapMax.
        // Running out of bytes alone would not stop the loop in time for a file with a long tail.
        if (m_numberOfMipmaps == kPVRMipmapMax) {
            return false;
        }
        uint64_t size;
        if (pvrtcBits != 0) {
            // Blocks of 8 x 4 (2 bits) or 4 x 4 pixels (4 bits), 8 bytes
            // each, at least 2 x 2 of them however small the level.
            const uint64_t blocksWide = width / (pvrtcBits == 2 ? 8 : 4);
            const uint64_t blocksHigh = height / 4;
            // At 2 bits a 32 x 32 level has 4 x 8 blocks, or 256 bytes. A 4 x 4 level would have 0
            // x 1 blocks and is raised to 2 x 2, or 32 bytes.
            size = (blocksWide < 2 ? 2 : blocksWide) * (blocksHigh < 2 ? 2 : blocksHigh) * 8;
        } else {
            // Exactly what GL reads for the level (rows are not padded).
            size = width * height * m_pixelFormatInfo->bpp / 8;
        }
        // Each accepted level fitted, so offset never passes available and the subtraction cannot
        // wrap.
        if (size > available - offset) {
            return false; // a level cut short
        }
        m_mipmaps[m_numberOfMipmaps].address = texels + offset;
        m_mipmaps[m_numberOfMipmaps].len = static_cast<unsigned int>(size);
        ++m_numberOfMipmaps;
        offset += size;
        // Sides halve rounding down and stop at 1: 5 x 2 is followed by 2 x 1, then 1 x 1.
        // createGLTexture repeats these steps, and the two must stay alike.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return m_numberOfMipmaps > 0;
}

bool TSTexturePVR::unpackPVRv2Data(const unsigned char* data, size_t length, const PVRSupport& support)
{
    // Done before any check, so a header refused below leaves no levels or format of an earlier
    // file.
    resetLevels();
    if (!data || length < kHeaderSize || readLE32(data + 44) != kV2Tag) {
        return false;
    }
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only the low byte names the format: flags of 0x8012 give 0x12, which is RGBA8888.
    const uint32_t formatCode = readLE32(data + 16) & 0xFF;
    const uint32_t dataLength = readLE32(data + 20);
    const uint32_t alphaMask = readLE32(data + 40);

    if (!support.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return false;
    }
    const FormatEntry<uint32_t>* entry = findFormat(s_v2Formats, kV2PlainFormats, formatCode, support.pvrtc);
    // findFormat filters by PVRTC alone, so BGRA8888, which hangs on a support flag of its own, is
    // tested separately.
    if (!entry || (formatCode == kV2BGRA8888 && !support.bgra8888)) {
        return false;
    }
    // The length was found to be at least kHeaderSize above, so the subtraction cannot wrap. Bytes
    // after dataLength are ignored.
    if (!tsImageSizeAllowed(width, height, support.pixelLimit) || dataLength > length - kHeaderSize) {
        return false;
    }

    m_pixelFormatInfo = &s_formatTable[entry->row];
    m_width = width;
    m_height = height;
    // Version 2 takes alpha from the mask in the file, whereas version 3 takes it from the
    // format's row.
    m_hasAlpha = alphaMask != 0;
    m_format = m_pixelFormatInfo->pixelFormat;
    m_pvrtcSupported = support.pvrtc;
    const unsigned int pvrtcBits = formatCode == kV2PVRTC2 ? 2 : formatCode == kV2PVRTC4 ? 4 : 0;
    // The data length alone decides the number of levels.
    return cutLevels(data + kHeaderSize, dataLength, 0, pvrtcBits);
}

bool TSTexturePVR::unpackPVRv3Data(const unsigned char* data, size_t length, const PVRSupport& support)
{
    resetLevels();
    if (!data || length < kHeaderSize || readLE32(data) != kV3Version) {
        return false;
    }
    const uint32_t flags = readLE32(data + 4);
    const uint64_t pixelFormat = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmapCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);

    const FormatEntry<uint64_t>* entry = findFormat(s_v3Formats, kV3PlainFormats, pixelFormat, support.pvrtc);
    if (!entry || (pixelFormat == kV3BGRA8888 && !support.bgra8888)) {
        return false;
    }
    // The count is checked here because cutLevels reads a count of 0 as a request to use up all
    // the bytes, which is the version-2 rule.
    if (!tsImageSizeAllowed(width, height, support.pixelLimit) || mipmapCount == 0 ||
        mipmapCount > kPVRMipmapMax || metadataLength > length - kHeaderSize) {
        return false;
    }

    m_pixelFormatInfo = &s_formatTable[entry->row];
    m_width = width;
    m_height = height;
    m_hasAlpha = m_pixelFormatInfo->alpha;
    // Set for each version-3 file that gets this far, whatever its flag says; version-2 files keep
    // both premultiplied fields false.
    m_forcePremultipliedAlpha = true;
    m_hasPremultipliedAlpha = (flags & 0x2) != 0;
    m_format = m_pixelFormatInfo->pixelFormat;
    m_pvrtcSupported = support.pvrtc;
    // Of the PVRTC codes, 0 and 1 are the 2-bit formats and 2 and 3 the 4-bit ones. The compressed
    // test comes first, since a plain format's large code would otherwise count as 4 bits.
    const unsigned int pvrtcBits = !m_pixelFormatInfo->compressed ? 0 : pixelFormat < 2 ? 2 : 4;
    // The texels follow the metadata: with 15 bytes of it they start at 52 + 15 = 67. The check of
    // metadataLength above keeps start within the file.
    const size_t start = kHeaderSize + metadataLength;
    return cutLevels(data + start, length - start, mipmapCount, pvrtcBits);
}

bool TSTexturePVR::createGLTexture()
{
    if (m_numberOfMipmaps == 0 || !m_pixelFormatInfo) {
        return false;
    }
    const PVRPixelFormatInfo& info = *m_pixelFormatInfo;
    if (info.compressed && !m_pvrtcSupported) {
        return false;
    }
    if (m_name) {
        tsGLDeleteTexture(m_name);
        m_name = 0;
    }
    tsGLDropErrors();
    // Rows are packed without padding. A 3-pixel RGB888 row is 9 bytes, and GL's default alignment
    // of 4 would step 12 bytes from row to row and read past the level.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A mipmap filter is chosen only when there are further levels, because GL treats a texture
    // that lacks the levels its filter needs as incomplete.
    m_name = tsGLGenTexture2D(m_numberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);

    // The sizes are worked out again in step with cutLevels. If they differed, GL would expect
    // another byte count than the level holds.
    GLsizei width = static_cast<GLsizei>(m_width);
    GLsizei height = static_cast<GLsizei>(m_height);
    for (unsigned int level = 0; level < m_numberOfMipmaps; ++level) {
        const PVRMipmap& mipmap = m_mipmaps[level];
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), info.internalFormat, width, height, 0,
                                   static_cast<GLsizei>(mipmap.len), mipmap.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat), width,
                         height, 0, info.format, info.type, mipmap.address);
        }
        // Asked after each level, so one refused level ends the load. The name is zeroed after the
        // deletion so that the destructor does not delete it again.
        if (glGetError() != GL_NO_ERROR) {
            tsGLDeleteTexture(m_name);
            m_name = 0;
            return false;
        }
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return true;
}

} // namespace tessera
