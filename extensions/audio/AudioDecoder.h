#ifndef TESSERA_EXTENSIONS_AUDIO_AUDIODECODER_H
#define TESSERA_EXTENSIONS_AUDIO_AUDIODECODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVChannelLayout;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace TesseraAudio {

/** A whole sound as 16-bit interleaved samples. */
struct PcmSound {
    std::vector<int16_t> samples;
    int sampleRate = 0;
    int channels = 0;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

/** Bytes an MP4's demuxer reads in place of the file's own: at most eight, from `at` on. */
struct BytePatch {
    size_t at = 0;
    uint8_t length = 0;
    uint8_t bytes[8] = {};
};

/**
 * Turns an MP3 file, AAC in an MP4 (".m4a") or raw ADTS AAC (".aac") held in
 * memory into 16-bit interleaved samples at the file's own sample rate, either
 * mixed down to mono or kept as mono or stereo. Other containers and codecs
 * are refused. A packet the decoder refuses is skipped; what decodes before
 * and after it is kept. The encoder's padding is dropped where the file
 * records it (MP3 with an encoder tag, MP4), so such a sound loops without a
 * gap. The first decoder keeps the library's own log to errors and turns its
 * lines into lines of the engine's log.
 */
class AudioDecoder {
public:
    enum class Layout { Mono, MonoOrStereo };

    /** Sample rates outside this range are refused. */
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 384000;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    /**
     * Starts decoding the bytes, which must stay valid until close, the next
     * open or the destructor. False, with the reason in *error when given, when
     * they hold no audio stream this decoder takes, or when what the demuxer
     * would hold for them passes the sound's budget (logged with `name`, the
     * file's path or empty).
     *
     * An MP4's demuxer is given only the boxes the decoder needs: the file's
     * type, the movie and its audio tracks (their headers, edit lists, sample
     * tables and audio descriptions), the fragments of a fragmented file, the
     * media data, and the item that records the encoder's priming. The movie is
     * the one the demuxer reads, the file's first (one kept in a free box only
     * when there is no other), its tracks' edits measured in its time scale;
     * any other movie is skipped unread. Every other box (segment indexes,
     * fragment random-access tables, tracks of video or text, boxes not yet
     * known) is read as a skipped box of the same size, so a sound costs what
     * its header and samples do and its length is its samples'. Its sample
     * index, one entry a packet and a copy for each edit of its edit list, may
     * hold 4000 entries for each second of its tracks and one second more, and
     * 32 MiB in all. Edits that begin once a track has been shown in full play
     * nothing (the sound ends with its track) and are not given to the demuxer.
     */
    bool open(const unsigned char* data, size_t size, Layout layout, std::string* error = nullptr,
              const std::string& name = std::string());
    void close();

    int sampleRate() const { return m_outRate; }
    int channels() const { return m_outChannels; }

    /**
     * Decodes up to maxFrames frames into out (room for maxFrames times
     * channels() samples); fewer only at the end of the stream, 0 once it has
     * ended or when nothing is open.
     */
    size_t read(int16_t* out, size_t maxFrames);
    /**
     * Starts again from the first sample, with the samples of the first time.
     * An MP4 seeks back on the index it built as it opened, so its header is
     * not read again; MP3 and ADTS, which keep no index, open again. False
     * when nothing is open or the seek fails.
     */
    bool rewind();

    /**
     * The whole sound. False, with the reason, when the bytes do not open, hold
     * no samples, or play for longer than maxSeconds.
     */
    static bool decodeAll(const unsigned char* data, size_t size, Layout layout, double maxSeconds, PcmSound* out,
                          std::string* error = nullptr, const std::string& name = std::string());

private:
    static int readBytes(void* opaque, uint8_t* buffer, int size);
    static int64_t seekBytes(void* opaque, int64_t offset, int whence);

    /** Decodes the next frame into m_pending; false at the end of the stream. */
    bool decodeMore();
    bool convert(const AVFrame* frame);
    bool configureResampler(const AVFrame* frame);
    void drainResampler();
    /** Converts the input (null: what the resampler still holds) onto m_pending. */
    void appendConverted(const uint8_t** input, int inputFrames);
    bool fail(std::string* error, const char* reason);

    bool makeIo();
    void freeIo();
    /** Makes the stream's decoder afresh; the reason when it does not start. */
    const char* startDecoder();
    /** Starts the stream's decoding afresh, from wherever the demuxer stands. */
    void resetStream();

    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
    // Skipped boxes and edit lists cut short, sorted by place.
    std::vector<BytePatch> m_patches;
    Layout m_layout = Layout::Mono;
    std::string m_name;
    bool m_mp4 = false;

    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVChannelLayout* m_resamplerInput = nullptr;
    int m_resamplerInputRate = 0;
    int m_resamplerInputFormat = -1;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    bool m_demuxerDone = false;
    bool m_decoderFlushed = false;
    bool m_ended = true;

    int m_outRate = 0;
    int m_outChannels = 0;
    // MP4 files declare their exact length, without the encoder's padding at the end; 0 when unknown.
    int64_t m_declaredFrames = 0;
    int64_t m_framesMade = 0;
    std::vector<int16_t> m_pending;
    size_t m_pendingRead = 0;
};

} // namespace TesseraAudio

#endif
