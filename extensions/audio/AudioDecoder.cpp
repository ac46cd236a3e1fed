#include "audio/AudioDecoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "core/TSCostBudget.h"
#include "platform/TSCommon.h"

namespace TesseraAudio {

namespace {

constexpr int kIoBufferSize = 4096;
// The demuxers of MP3, of MP4/M4A (the "mov" family) and of raw ADTS AAC.
constexpr const char* kContainers = "mp3,mov,aac";

// A line of the library may come in pieces; each thread gathers its own.
thread_local std::string s_libraryLine;
thread_local int s_libraryLinePrefix = 1;

/** The library's log lines, errors only, each as one line of the engine's log. */
void logLibraryLine(void* context, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    char piece[1024];
    av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &s_libraryLinePrefix);
    s_libraryLine += piece;
    if (s_libraryLine.empty() || s_libraryLine.back() != '\n')
        return;
    s_libraryLine.pop_back();
    tessera::tsLog("FFmpeg: %s", s_libraryLine.c_str());
    s_libraryLine.clear();
}

void routeLibraryLog()
{
    static std::once_flag s_routed;
    std::call_once(s_routed, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(logLibraryLine);
    });
}

// ---------------------------------------------------------------- MP4 sample tables

constexpr uint32_t boxType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

uint64_t addCapped(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t multiplyCapped(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// The demuxer stops at boxes nested deeper than this; the walk goes a little further.
constexpr int kMaxBoxDepth = 16;
// An audio chunk read as raw samples is cut into index entries of at least this many samples.
constexpr uint64_t kFewestSamplesPerPiece = 160;

/**
 * What the sample tables of an MP4 declare, read from the bytes before the
 * demuxer sees them, in the boxes it reads them from: the box tree as it
 * walks it, and anywhere inside a sample description, whose children start
 * where each kind of description ends. The demuxer builds one index entry
 * for each sample a size table declares, before it reads any audio, copies
 * them once for each edit of an edit list, adds one for each sample of a
 * fragment's run, and cuts the chunks of raw audio into pieces.
 */
class SampleTables {
public:
    SampleTables(const unsigned char* data, size_t size) : m_data(data), m_size(size) { walk(0, size, 0); }

    /** The most index entries the demuxer may make from these tables. */
    uint64_t indexEntries() const
    {
        const uint64_t pieces =
            m_unitDurations ? multiplyCapped(m_chunks, m_largestChunk / kFewestSamplesPerPiece + 1) : 0;
        return addCapped(multiplyCapped(addCapped(m_samples, pieces), std::max<uint64_t>(m_edits, 1)),
                         m_runSamples);
    }
    /** The header is compressed: its tables cannot be read before the demuxer inflates them. */
    bool compressedHeader() const { return m_compressedHeader; }

private:
    uint64_t word(size_t at) const
    {
        if (at > m_size || m_size - at < 4)
            return 0;
        const unsigned char* p = m_data + at;
        return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | uint64_t(p[3]);
    }

    /** The entries a table at `payload` may hold: as declared, within the file (the demuxer reads on past its box). */
    uint64_t entries(size_t payload, size_t first, uint64_t entrySize) const
    {
        const size_t start = payload + first;
        const uint64_t room = start < m_size ? (m_size - start) / entrySize : 0;
        return std::min(word(payload + 4), room);
    }

    /** A box the demuxer reads a count from; `end` is where its box ends, `loose` when found inside a description. */
    void readTable(uint32_t type, size_t payload, size_t end, bool loose)
    {
        switch (type) {
        case boxType("stsz"):
        case boxType("stz2"):
            m_samples = addCapped(m_samples, word(payload + 8));
            break;
        case boxType("trun"):
        case boxType("senc"):
            m_runSamples = addCapped(m_runSamples, word(payload + 4));
            break;
        case boxType("elst"):
            // Read no further than its box: twelve bytes an edit at least.
            m_edits = addCapped(
                m_edits, std::min<uint64_t>(word(payload + 4), end > payload + 8 ? (end - payload - 8) / 12 : 0));
            break;
        case boxType("stco"):
            m_chunks = addCapped(m_chunks, entries(payload, 8, 4));
            break;
        case boxType("co64"):
            m_chunks = addCapped(m_chunks, entries(payload, 8, 8));
            break;
        case boxType("stsc"): {
            // Samples per chunk: each entry's second word. A table that runs past its box, or one
            // found loose, may declare anything.
            const uint64_t count = entries(payload, 8, 12);
            if (loose || end < payload + 8 || count > (end - payload - 8) / 12) {
                m_largestChunk = UINT32_MAX;
                break;
            }
            for (uint64_t i = 0; i < count; ++i)
                m_largestChunk = std::max(m_largestChunk, word(payload + 8 + i * 12 + 4));
            break;
        }
        case boxType("stts"):
            // One entry of duration 1: the demuxer reads the chunks as raw samples.
            if (word(payload + 4) == 1 && word(payload + 12) == 1)
                m_unitDurations = true;
            break;
        case boxType("cmov"):
            m_compressedHeader = true;
            break;
        default:
            break;
        }
    }

    /** The boxes from `begin` to `end`, as the demuxer walks a box's children. */
    void walk(size_t begin, size_t end, int depth)
    {
        if (depth > kMaxBoxDepth)
            return;
        size_t at = begin;
        while (end - at >= 8) {
            uint64_t size = word(at);
            const auto type = static_cast<uint32_t>(word(at + 4));
            size_t header = 8;
            if (size == 1 && end - at >= 16) {
                size = word(at + 8) << 32 | word(at + 12);
                header = 16;
            } else if (size == 0) {
                size = end - at;
            }
            if (size < header)
                return;
            const size_t box = static_cast<size_t>(std::min<uint64_t>(size, end - at));
            const size_t payload = at + header;
            const size_t boxEnd = at + box;
            visit(type, payload, boxEnd, depth);
            at = boxEnd;
        }
    }

    void visit(uint32_t type, size_t payload, size_t end, int depth)
    {
        switch (type) {
        case boxType("moov"):
        case boxType("hoov"):
        case boxType("trak"):
        case boxType("mdia"):
        case boxType("minf"):
        case boxType("stbl"):
        case boxType("edts"):
        case boxType("dinf"):
        case boxType("udta"):
        case boxType("ilst"):
        case boxType("tref"):
        case boxType("mvex"):
        case boxType("moof"):
        case boxType("traf"):
        case boxType("sinf"):
        case boxType("schi"):
        case boxType("wave"):
            walk(payload, end, depth + 1);
            break;
        case boxType("free"):
            // A header hidden in a free box is read as one when no other is found.
            if (word(payload + 4) == boxType("mvhd") || word(payload + 4) == boxType("cmov"))
                walk(payload, end, depth + 1);
            break;
        case boxType("meta"):
            // Its children start at the handler, wherever that is.
            for (size_t at = payload; end - at > 8; at += 4) {
                if (word(at) == boxType("hdlr")) {
                    walk(at - 4, end, depth + 1);
                    break;
                }
            }
            break;
        case boxType("stsd"):
            for (size_t at = payload; at + 4 <= end; ++at)
                readTable(static_cast<uint32_t>(word(at)), at + 4, end, true);
            break;
        default:
            readTable(type, payload, end, false);
            break;
        }
    }

    const unsigned char* m_data;
    size_t m_size;
    uint64_t m_samples = 0;
    uint64_t m_runSamples = 0;
    uint64_t m_edits = 0;
    uint64_t m_chunks = 0;
    uint64_t m_largestChunk = 0;
    bool m_unitDurations = false;
    bool m_compressedHeader = false;
};

} // namespace

AudioDecoder::AudioDecoder() : m_resamplerInput(new AVChannelLayout{})
{
    routeLibraryLog();
}

AudioDecoder::~AudioDecoder()
{
    close();
    delete m_resamplerInput;
}

bool AudioDecoder::fail(std::string* error, const char* reason)
{
    close();
    if (error)
        *error = reason;
    return false;
}

void AudioDecoder::close()
{
    swr_free(&m_resampler);
    av_channel_layout_uninit(m_resamplerInput);
    m_resamplerInputRate = 0;
    m_resamplerInputFormat = -1;
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_stream = -1;
    m_demuxerDone = false;
    m_decoderFlushed = false;
    m_ended = true;
    m_outRate = 0;
    m_outChannels = 0;
    m_declaredFrames = 0;
    m_framesMade = 0;
    m_pending.clear();
    m_pendingRead = 0;
}

int AudioDecoder::readBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<AudioDecoder*>(opaque);
    const size_t left = self->m_size - self->m_position;
    if (left == 0 || size <= 0)
        return AVERROR_EOF;
    const size_t count = std::min(left, static_cast<size_t>(size));
    std::memcpy(buffer, self->m_data + self->m_position, count);
    self->m_position += count;
    return static_cast<int>(count);
}

int64_t AudioDecoder::seekBytes(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<AudioDecoder*>(opaque);
    const int64_t size = static_cast<int64_t>(self->m_size);
    if (whence & AVSEEK_SIZE)
        return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(self->m_position);
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > size)
        return AVERROR(EINVAL);
    self->m_position = static_cast<size_t>(target);
    return target;
}

bool AudioDecoder::open(const unsigned char* data, size_t size, Layout layout, std::string* error,
                        const std::string& name)
{
    close();
    m_name = name;
    if (!data || size == 0)
        return fail(error, "empty file");

    // The MP4 demuxer builds its whole sample index as it opens, from what the tables declare: their
    // counts are charged first. A real file's samples take a byte of it each at least.
    tessera::TSCostBudget budget("sound", name, multiplyCapped(size, sizeof(AVIndexEntry)));
    const SampleTables tables(data, size);
    if (tables.compressedHeader()) {
        budget.refuse(
            "its MP4 header is compressed, so its sample tables cannot be weighed before they are built");
        return fail(error, "compressed MP4 header");
    }
    const uint64_t entries = tables.indexEntries();
    if (!budget.chargeBytes(multiplyCapped(entries, sizeof(AVIndexEntry)),
                            ("index entries for " + std::to_string(entries) + " samples").c_str()))
        return fail(error, "sample tables declare more samples than the file holds");

    m_data = data;
    m_size = size;
    m_layout = layout;

    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (ioBuffer)
        m_io = avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, &readBytes, nullptr, &seekBytes);
    if (!m_io) {
        av_free(ioBuffer);
        return fail(error, "out of memory");
    }
    m_format = avformat_alloc_context();
    if (!m_format)
        return fail(error, "out of memory");
    m_format->pb = m_io;
    m_format->format_whitelist = av_strdup(kContainers);
    // On failure the context is freed and the pointer cleared; the I/O context stays ours.
    if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0)
        return fail(error, "not an MP3, M4A or AAC file");
    if (avformat_find_stream_info(m_format, nullptr) < 0)
        return fail(error, "unreadable stream");

    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return fail(error, "no audio stream");
    if (codec->id != AV_CODEC_ID_MP3 && codec->id != AV_CODEC_ID_AAC)
        return fail(error, "audio codec is neither MP3 nor AAC");
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec)
        return fail(error, "out of memory");
    const AVStream* stream = m_format->streams[m_stream];
    if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0)
        return fail(error, "audio decoder does not start");
    m_codec->pkt_timebase = stream->time_base; // lets the decoder trim the encoder's padding quietly
    if (avcodec_open2(m_codec, codec, nullptr) < 0)
        return fail(error, "audio decoder does not start");
    if (m_codec->sample_rate < kMinSampleRate || m_codec->sample_rate > kMaxSampleRate)
        return fail(error, "unsupported sample rate");
    m_outRate = m_codec->sample_rate;
    m_outChannels = layout == Layout::Mono || m_codec->ch_layout.nb_channels == 1 ? 1 : 2;
    // The MP4 demuxer drops the encoder's priming at the start but not its padding at the end.
    if (std::strncmp(m_format->iformat->name, "mov,", 4) == 0 && stream->duration > 0 &&
        stream->time_base.num > 0 && stream->time_base.den > 0)
        m_declaredFrames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_outRate});

    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame)
        return fail(error, "out of memory");
    m_ended = false;
    return true;
}

bool AudioDecoder::rewind()
{
    const unsigned char* data = m_data;
    const size_t size = m_size;
    const std::string name = m_name;
    return data && open(data, size, m_layout, nullptr, name);
}

bool AudioDecoder::decodeMore()
{
    while (!m_ended) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            const bool added = convert(m_frame);
            av_frame_unref(m_frame);
            if (added)
                return true;
            continue;
        }
        // Once the decoder is being drained, anything but a frame ends the stream.
        if (received == AVERROR_EOF || m_decoderFlushed) {
            drainResampler();
            m_ended = true;
            return m_pendingRead < m_pending.size();
        }
        // The decoder wants input (or dropped a damaged frame): feed it the next packet.
        if (m_demuxerDone) {
            avcodec_send_packet(m_codec, nullptr);
            m_decoderFlushed = true;
            continue;
        }
        if (av_read_frame(m_format, m_packet) < 0) {
            m_demuxerDone = true;
            continue;
        }
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec, m_packet); // a packet the decoder refuses is skipped
        av_packet_unref(m_packet);
    }
    return false;
}

bool AudioDecoder::configureResampler(const AVFrame* frame)
{
    if (frame->sample_rate < kMinSampleRate || frame->sample_rate > kMaxSampleRate || frame->format < 0 ||
        frame->format >= AV_SAMPLE_FMT_NB)
        return false;
    AVChannelLayout input{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        if (av_channel_layout_copy(&input, &frame->ch_layout) < 0)
            return false;
    } else {
        av_channel_layout_default(&input, frame->ch_layout.nb_channels);
    }
    if (input.nb_channels <= 0 || input.nb_channels > AV_NUM_DATA_POINTERS * 8) {
        av_channel_layout_uninit(&input);
        return false;
    }
    if (m_resampler && frame->sample_rate == m_resamplerInputRate && frame->format == m_resamplerInputFormat &&
        av_channel_layout_compare(&input, m_resamplerInput) == 0) {
        av_channel_layout_uninit(&input);
        return true;
    }

    // The stream changed its rate, sample format or channels: finish the old one first.
    drainResampler();
    swr_free(&m_resampler);
    av_channel_layout_uninit(m_resamplerInput);
    AVChannelLayout output{};
    av_channel_layout_default(&output, m_outChannels);
    const bool made =
        swr_alloc_set_opts2(&m_resampler, &output, AV_SAMPLE_FMT_S16, m_outRate, &input,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) >= 0 &&
        swr_init(m_resampler) >= 0;
    av_channel_layout_uninit(&output);
    if (!made) {
        swr_free(&m_resampler);
        av_channel_layout_uninit(&input);
        return false;
    }
    *m_resamplerInput = input; // takes over what input owns
    m_resamplerInputRate = frame->sample_rate;
    m_resamplerInputFormat = frame->format;
    return true;
}

bool AudioDecoder::convert(const AVFrame* frame)
{
    if (frame->nb_samples <= 0 || !configureResampler(frame))
        return false;
    const size_t before = m_pending.size();
    appendConverted(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    return m_pending.size() > before;
}

void AudioDecoder::drainResampler()
{
    if (m_resampler)
        appendConverted(nullptr, 0);
}

void AudioDecoder::appendConverted(const uint8_t** input, int inputFrames)
{
    const int room = swr_get_out_samples(m_resampler, inputFrames);
    if (room <= 0)
        return;
    const size_t channels = static_cast<size_t>(m_outChannels);
    const size_t before = m_pending.size();
    m_pending.resize(before + static_cast<size_t>(room) * channels);
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + before);
    const int made = swr_convert(m_resampler, &out, room, input, inputFrames);
    m_pending.resize(before + static_cast<size_t>(std::max(made, 0)) * channels);

    // Keep no more than the stream's declared length.
    const int64_t added = std::max(made, 0);
    if (m_declaredFrames > 0 && m_framesMade + added >= m_declaredFrames) {
        m_pending.resize(before + static_cast<size_t>(m_declaredFrames - m_framesMade) * channels);
        m_framesMade = m_declaredFrames;
        m_ended = true; // the rest is padding
        return;
    }
    m_framesMade += added;
}

size_t AudioDecoder::read(int16_t* out, size_t maxFrames)
{
    if (!m_codec || !out)
        return 0;
    const size_t channels = static_cast<size_t>(m_outChannels);
    size_t done = 0;
    while (done < maxFrames) {
        if (m_pendingRead == m_pending.size()) {
            m_pending.clear();
            m_pendingRead = 0;
            if (!decodeMore())
                break;
            continue;
        }
        const size_t frames = std::min(maxFrames - done, (m_pending.size() - m_pendingRead) / channels);
        std::memcpy(out + done * channels, m_pending.data() + m_pendingRead, frames * channels * sizeof(int16_t));
        done += frames;
        m_pendingRead += frames * channels;
    }
    return done;
}

bool AudioDecoder::decodeAll(const unsigned char* data, size_t size, Layout layout, double maxSeconds,
                             PcmSound* out, std::string* error, const std::string& name)
{
    AudioDecoder decoder;
    if (!decoder.open(data, size, layout, error, name))
        return false;
    const size_t channels = static_cast<size_t>(decoder.m_outChannels);
    const size_t maxFrames = static_cast<size_t>(std::max(0.0, maxSeconds) * decoder.m_outRate);
    while (decoder.decodeMore()) {
        if (decoder.m_pending.size() / channels > maxFrames)
            return decoder.fail(error, "too long");
    }
    if (decoder.m_pending.empty())
        return decoder.fail(error, "no samples");
    out->samples = std::move(decoder.m_pending);
    out->sampleRate = decoder.m_outRate;
    out->channels = decoder.m_outChannels;
    decoder.close();
    return true;
}

} // namespace TesseraAudio
