#ifndef TESSERA_TEXTURES_INTERNAL_TSJPEGMARKERREADER_H
#define TESSERA_TEXTURES_INTERNAL_TSJPEGMARKERREADER_H

#include <cstddef>
#include <cstdint>

namespace tessera {

/** The most components of a frame that libjpeg decodes. */
constexpr int kJpegMaxComponents = 10;

/** A JPEG frame header (SOF): the picture's size and its components' sampling. */
struct TSJpegFrame {
    unsigned int width = 0;
    unsigned int height = 0;
    /** A progressive frame, whose coefficients are refined scan by scan. */
    bool progressive = false;
    int componentCount = 0;
    unsigned char ids[kJpegMaxComponents] = {};
    unsigned char horizontal[kJpegMaxComponents] = {};
    unsigned char vertical[kJpegMaxComponents] = {};

    /** The 8 x 8 blocks of component `index`, laid out as the decoder lays them. */
    uint64_t blocks(int index) const;
    /** The blocks of every component. */
    uint64_t allBlocks() const;
};

/**
 * Reads the markers of a JPEG stream as libjpeg reads them, from bytes given
 * in runs of any size: segments passed over by their length, the
 * entropy-coded data of a scan up to the next marker (stuffed and fill
 * bytes, restart markers and markers libjpeg passes over are data), up to
 * the end of the image. Nothing is decoded.
 *
 * It stops where libjpeg stops: at the end of the image, and at what
 * libjpeg refuses outright (no start of image, a second one, a second
 * frame, a scan before the frame or naming no component of it, damaged
 * frame or scan headers). Wherever libjpeg goes on, so does the reader,
 * which therefore reports every scan that libjpeg decodes, and perhaps
 * more (the scans of a kind of frame libjpeg refuses, for one).
 */
class TSJpegMarkerReader {
public:
    /** Told what the reader meets; every default does nothing. */
    class Listener {
    public:
        virtual ~Listener() = default;
        /**
         * A segment of the headers, before the first scan, begins with the
         * marker `code`: false leaves it out of what bytes() keeps, an
         * empty comment in its place.
         */
        virtual bool keepSegment(unsigned char /*code*/) { return true; }
        /** The frame header, once it is whole and sound. */
        virtual void frame(const TSJpegFrame& /*frame*/) {}
        /**
         * A scan of `frame` over the `count` components of the indexes
         * given (a component the scan lists twice, or an identifier that
         * components share, given each time). False stops the reader.
         */
        virtual bool scan(const TSJpegFrame& /*frame*/, const int* /*components*/, int /*count*/) { return true; }
        /**
         * The stream's bytes in order, `kept` false for those the decoder
         * need not read: a segment left out (but its marker's 0xFF, then
         * an empty comment's code and length given in place of its own)
         * and what follows the end of the image.
         */
        virtual void bytes(const unsigned char* /*bytes*/, size_t /*count*/, bool /*kept*/) {}
    };

    /**
     * The next `count` bytes of the stream. Returns how many of them the
     * reader examined: all, or those up to where it stopped (what follows
     * is handed to the listener unread).
     */
    size_t read(const unsigned char* bytes, size_t count, Listener& listener);
    /** Back to the stream's first byte. */
    void restart() { *this = TSJpegMarkerReader(); }

    /** The reader reads no further: the image ended, or libjpeg stops here, or a listener stopped it. */
    bool stopped() const { return m_step == Step::Ended || m_step == Step::Stopped; }
    /** The image ended: libjpeg reads nothing that follows. */
    bool ended() const { return m_step == Step::Ended; }
    /** The frame header, once read; null before. */
    const TSJpegFrame* frame() const { return m_frame.componentCount > 0 ? &m_frame : nullptr; }
    /** A scan header was read. */
    bool scanned() const { return m_scanned; }

private:
    enum class Step { Start, Seek, Code, Length, Segment, Ended, Stopped };

    /** The bytes of a frame or scan header that are read: a frame of ten components. */
    static constexpr size_t kHeaderBytes = 6 + 3 * kJpegMaxComponents;

    void beginSegment(unsigned char code, Listener& listener);
    void endSegment(Listener& listener);
    bool readFrame();
    bool readScan(Listener& listener);

    Step m_step = Step::Start;
    /** Bytes of the start-of-image marker read. */
    int m_start = 0;
    unsigned char m_code = 0;
    bool m_keep = true;
    unsigned char m_length[2] = {};
    int m_lengthRead = 0;
    /** The segment's declared length less its length field, and what of it is still to come. */
    size_t m_payload = 0;
    size_t m_remaining = 0;
    unsigned char m_header[kHeaderBytes] = {};
    TSJpegFrame m_frame;
    bool m_scanned = false;
};

} // namespace tessera

#endif
