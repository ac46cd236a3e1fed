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

bool AudioDecoder::open(const unsigned char* data, size_t size, Layout layout, std::string* error)
{
    close();
    if (!data || size == 0)
        return fail(error, "empty file");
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
    return data && open(data, size, m_layout);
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
                             PcmSound* out, std::string* error)
{
    AudioDecoder decoder;
    if (!decoder.open(data, size, layout, error))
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
