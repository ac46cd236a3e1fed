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

/**
 * Keeps the library's log to errors, through the engine's log. The library's
 * allocator has no hook of a sound's own, only a largest block for the whole
 * process: no block it allocates for a sound may pass what the whole sound
 * may cost.
 */
void setUpLibrary(size_t largestBlock)
{
    static std::once_flag s_setUp;
    std::call_once(s_setUp, [largestBlock] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(logLibraryLine);
        av_max_alloc(largestBlock);
    });
}

// ---------------------------------------------------------------- what a sound may cost

// The demuxer's index holds one entry for each packet of a track.
constexpr uint64_t kIndexEntryBytes = sizeof(AVIndexEntry);
// The index of one sound, with the copy an edit list rebuilds it into: nearly three hours of 48 kHz AAC
// with an edit list, eight without.
constexpr uint64_t kMostIndexBytes = uint64_t(32) << 20;
// A packet of MP3 or AAC spans 480 samples at least (AAC-LD), at 384 kHz at most: 800 packets a second.
// A track's index, rebuilt by its edits (twice the room each, as it grows by doubling), may hold this
// many entries for each second of the track, and for one second more.
constexpr uint64_t kMostIndexEntriesPerSecond = 4000;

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
// The demuxer takes larger steps of a sample table as a broken file's: as one step of 1.
constexpr uint64_t kLargestTimeStep = UINT32_MAX - 480000;

/** A byte the demuxer reads in place of the file's own. */
using ReplacedByte = std::pair<size_t, uint8_t>;

/**
 * What the sample tables of an MP4 declare, read from the bytes before the
 * demuxer sees them, in the boxes it reads them from: the box tree as it
 * walks it, and anywhere inside a sample description, whose children start
 * where each kind of description ends. The demuxer builds one index entry
 * for each sample a size table declares, before it reads any audio, builds
 * it again through the edits of an edit list, adds one for each sample of a
 * fragment's run, and cuts the chunks of raw audio into pieces.
 *
 * The sound ends where its track does, so the edits that begin once the
 * track has been shown in full play nothing: the demuxer is given the edit
 * list without them (the box cut short, a skipped box in the rest).
 */
class SampleTables {
public:
    SampleTables(const unsigned char* data, size_t size) : m_data(data), m_size(size)
    {
        walk(0, size, 0);
        for (Track& track : m_tracks) {
            track.copies = track.looseEdits;
            for (const EditList& list : track.editLists)
                track.copies = addCapped(track.copies, cut(track, list));
        }
    }

    /** The header is compressed: its tables cannot be read before the demuxer inflates them. */
    bool compressedHeader() const { return m_compressedHeader; }
    /** The bytes that cut the edit lists short, by their place in the file. */
    const std::vector<ReplacedByte>& replacedBytes() const { return m_replaced; }

    /**
     * Charges the index the demuxer builds from these tables; false, with the
     * sound refused, when a track's passes what its duration can need or the
     * whole passes the budget.
     */
    bool charge(tessera::TSCostBudget& budget) const
    {
        for (const Track& track : m_tracks) {
            const uint64_t samples = track.samples();
            // The first index, and each edit's copy in room for twice its entries.
            const uint64_t entries = multiplyCapped(samples, addCapped(1, multiplyCapped(2, track.copies)));
            if (entries == 0)
                continue;
            const uint64_t seconds = track.seconds();
            const uint64_t most = multiplyCapped(addCapped(seconds, 1), kMostIndexEntriesPerSecond);
            std::string what = "index entries for " + std::to_string(samples) + " samples";
            if (track.copies > 0)
                what += ", rebuilt by " + std::to_string(track.copies) + (track.copies == 1 ? " edit" : " edits");
            if (seconds != UINT64_MAX && entries > most) {
                budget.refuse(what + " are " + std::to_string(entries) + ", more than the " +
                              std::to_string(most) + " a track of " + std::to_string(seconds) + " s can need");
                return false;
            }
            if (!budget.chargeBytes(multiplyCapped(entries, kIndexEntryBytes), what.c_str()))
                return false;
        }
        return budget.chargeBytes(
            multiplyCapped(m_runSamples, kIndexEntryBytes),
            ("index entries for " + std::to_string(m_runSamples) + " samples of fragments").c_str());
    }

private:
    struct EditList {
        size_t box = 0;     // where the box starts
        size_t header = 0;  // 8, or 16 with a 64-bit size
        size_t payload = 0; // its version
        size_t end = 0;
        size_t entrySize = 0;
        uint64_t edits = 0;
    };

    /** What the demuxer reads of a track (the last track begun holds what follows it). */
    struct Track {
        uint64_t sizes = 0; // samples the size tables declare
        uint64_t chunks = 0;
        uint64_t largestChunk = 0;
        bool unitDurations = false;
        bool hasTimescale = false;
        uint64_t timescale = 0;
        uint64_t declaredDuration = 0; // of its media, in its time scale
        uint64_t timedDuration = 0;    // what its time table adds up to
        std::vector<EditList> editLists;
        uint64_t looseEdits = 0; // found inside a sample description: counted, not cut
        uint64_t copies = 0;     // the edits that rebuild its index

        uint64_t samples() const
        {
            const uint64_t pieces =
                unitDurations ? multiplyCapped(chunks, largestChunk / kFewestSamplesPerPiece + 1) : 0;
            return addCapped(sizes, pieces);
        }
        /** Its media's duration as the demuxer takes it, in its time scale; 0 when unknown. */
        uint64_t duration() const
        {
            if (!hasTimescale || declaredDuration == 0 || declaredDuration > INT64_MAX)
                return 0;
            return timedDuration > 0 ? std::min(declaredDuration, timedDuration) : declaredDuration;
        }
        /** Its whole seconds, rounded up; UINT64_MAX when unknown. */
        uint64_t seconds() const
        {
            const uint64_t units = duration();
            return units == 0 ? UINT64_MAX : units / timescale + (units % timescale != 0);
        }
    };

    uint64_t word(size_t at) const
    {
        if (at > m_size || m_size - at < 4)
            return 0;
        const unsigned char* p = m_data + at;
        return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | uint64_t(p[3]);
    }
    uint64_t word64(size_t at) const { return word(at) << 32 | word(at + 4); }
    uint8_t byte(size_t at) const { return at < m_size ? m_data[at] : 0; }

    /** The entries a table at `payload` may hold: as declared, within the file (the demuxer reads on past its box). */
    uint64_t entries(size_t payload, size_t first, uint64_t entrySize) const
    {
        const size_t start = payload + first;
        const uint64_t room = start < m_size ? (m_size - start) / entrySize : 0;
        return std::min(word(payload + 4), room);
    }

    /** Moves `value` in the time scale `from` into the time scale `to`, rounded as the demuxer rounds. */
    static uint64_t rescale(uint64_t value, uint64_t to, uint64_t from)
    {
        const unsigned __int128 scaled = (static_cast<unsigned __int128>(value) * to + from / 2) / from;
        return scaled > INT64_MAX ? INT64_MAX : static_cast<uint64_t>(scaled);
    }

    /**
     * Cuts `list` after the last edit that begins before its track has been
     * shown in full, and says how many of the edits left show its media.
     */
    uint64_t cut(const Track& track, const EditList& list)
    {
        if (m_movieTimescale == 0) {
            // The demuxer applies no edit without the movie's time scale, though it still drops its index for them.
            if (list.edits > 1)
                shorten(list, 1);
            return 0;
        }
        const uint64_t duration = track.duration();
        uint64_t shown = 0;
        uint64_t showing = 0;
        bool leading = true;
        uint64_t kept = 0;
        for (; kept < list.edits; ++kept) {
            if (duration > 0 && shown >= duration)
                break;
            const size_t at = list.payload + 8 + kept * list.entrySize;
            const bool wide = list.entrySize == 20;
            const uint64_t length = wide ? word64(at) : word(at);
            const int64_t start = wide ? static_cast<int64_t>(word64(at + 8))
                                       : static_cast<int32_t>(static_cast<uint32_t>(word(at + 4)));
            if (leading && start == -1)
                continue; // an empty edit before the media: a delay, no index entries
            leading = false;
            ++showing;
            if (duration == 0)
                continue;
            const uint64_t from = start < 0 ? 0 : static_cast<uint64_t>(start);
            if (from < duration)
                shown = addCapped(shown,
                                  std::min(rescale(length, track.timescale, m_movieTimescale), duration - from));
        }
        if (kept < list.edits)
            shorten(list, kept);
        return showing;
    }

    void replace(size_t at, uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_replaced.emplace_back(at + i, static_cast<uint8_t>(value >> (8 * (bytes - 1 - i))));
    }

    /** The edit list as the demuxer will read it: its first `kept` edits, and a box it skips. */
    void shorten(const EditList& list, uint64_t kept)
    {
        const size_t cutAt = list.payload + 8 + kept * list.entrySize;
        if (list.header == 16)
            replace(list.box + 8, cutAt - list.box, 8);
        else
            replace(list.box, cutAt - list.box, 4);
        replace(list.payload + 4, kept, 4);
        const uint64_t rest = list.end - cutAt;
        replace(cutAt, rest <= UINT32_MAX ? rest : 0, 4); // 0: to the end of its parent
        replace(cutAt + 4, boxType("skip"), 4);
    }

    Track* track() { return m_tracks.empty() ? nullptr : &m_tracks.back(); }

    void readEditList(size_t box, size_t header, size_t end)
    {
        const size_t payload = box + header;
        if (!track() || end < payload + 8)
            return;
        EditList list;
        list.box = box;
        list.header = header;
        list.payload = payload;
        list.end = end;
        list.entrySize = byte(payload) == 1 ? 20 : 12;
        // The demuxer takes as many edits as the box holds when its count says otherwise.
        const uint64_t room = end - payload - 8;
        const uint64_t declared = word(payload + 4);
        list.edits = declared * list.entrySize == room ? declared : room / list.entrySize;
        if (list.edits > 0)
            track()->editLists.push_back(list);
    }

    /** A box the demuxer reads a count from; `end` is where its box ends, `loose` when found inside a description. */
    void readTable(uint32_t type, size_t payload, size_t end, bool loose)
    {
        if (type == boxType("trun") || type == boxType("senc")) {
            m_runSamples = addCapped(m_runSamples, word(payload + 4));
            return;
        }
        if (type == boxType("cmov")) {
            m_compressedHeader = true;
            return;
        }
        if (type == boxType("mvhd") && !loose) {
            m_movieTimescale = word(payload + (byte(payload) == 1 ? 20 : 12));
            return;
        }
        Track* current = track();
        if (!current)
            return; // the demuxer reads no table before a track
        switch (type) {
        case boxType("stsz"):
        case boxType("stz2"):
            current->sizes = addCapped(current->sizes, word(payload + 8));
            break;
        case boxType("elst"):
            // Found loose, where it ends is not known: as many edits as the rest of the description holds.
            current->looseEdits =
                addCapped(current->looseEdits, end > payload + 8 ? uint64_t(end - payload - 8) / 12 : 0);
            break;
        case boxType("stco"):
            current->chunks = addCapped(current->chunks, entries(payload, 8, 4));
            break;
        case boxType("co64"):
            current->chunks = addCapped(current->chunks, entries(payload, 8, 8));
            break;
        case boxType("stsc"): {
            // Samples per chunk: each entry's second word. A table that runs past its box, or one
            // found loose, may declare anything.
            const uint64_t count = entries(payload, 8, 12);
            if (loose || end < payload + 8 || count > (end - payload - 8) / 12) {
                current->largestChunk = UINT32_MAX;
                break;
            }
            for (uint64_t i = 0; i < count; ++i)
                current->largestChunk = std::max(current->largestChunk, word(payload + 8 + i * 12 + 4));
            break;
        }
        case boxType("stts"): {
            // One entry of duration 1: the demuxer reads the chunks as raw samples.
            const uint64_t count = entries(payload, 8, 8);
            if (count == 1 && word(payload + 12) == 1)
                current->unitDurations = true;
            if (loose)
                break;
            uint64_t total = 0;
            for (uint64_t i = 0; i < count; ++i) {
                const uint64_t step = word(payload + 12 + i * 8);
                total = addCapped(total,
                                  multiplyCapped(word(payload + 8 + i * 8), step > kLargestTimeStep ? 1 : step));
            }
            current->timedDuration = total;
            break;
        }
        case boxType("mdhd"):
            if (loose || current->hasTimescale)
                break; // the demuxer refuses a second one
            {
                const bool wide = byte(payload) == 1;
                const uint64_t timescale = word(payload + (wide ? 20 : 12));
                current->hasTimescale = true;
                current->timescale = timescale == 0 || timescale > INT32_MAX ? 1 : timescale;
                current->declaredDuration = wide ? word64(payload + 24) : word(payload + 16);
            }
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
                size = word64(at + 8);
                header = 16;
            } else if (size == 0) {
                size = end - at;
            }
            if (size < header)
                return;
            const size_t box = static_cast<size_t>(std::min<uint64_t>(size, end - at));
            visit(type, at, header, at + box, depth);
            at += box;
        }
    }

    void visit(uint32_t type, size_t box, size_t header, size_t end, int depth)
    {
        const size_t payload = box + header;
        switch (type) {
        case boxType("trak"):
            m_tracks.emplace_back();
            walk(payload, end, depth + 1);
            break;
        case boxType("moov"):
        case boxType("hoov"):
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
        case boxType("elst"):
            readEditList(box, header, end);
            break;
        default:
            readTable(type, payload, end, false);
            break;
        }
    }

    const unsigned char* m_data;
    size_t m_size;
    std::vector<Track> m_tracks;
    uint64_t m_movieTimescale = 0;
    uint64_t m_runSamples = 0;
    bool m_compressedHeader = false;
    std::vector<ReplacedByte> m_replaced;
};

} // namespace

AudioDecoder::AudioDecoder() : m_resamplerInput(new AVChannelLayout{})
{
    setUpLibrary(kMostIndexBytes);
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
    m_replaced.clear();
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
    auto replaced = std::lower_bound(self->m_replaced.begin(), self->m_replaced.end(),
                                     std::make_pair(self->m_position, uint8_t(0)));
    for (; replaced != self->m_replaced.end() && replaced->first < self->m_position + count; ++replaced)
        buffer[replaced->first - self->m_position] = replaced->second;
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

    // The MP4 demuxer builds its whole sample index as it opens, from what the tables declare: it is
    // charged first, with the edit list as the demuxer will be given it.
    tessera::TSCostBudget budget("sound", name, kMostIndexBytes);
    const SampleTables tables(data, size);
    if (tables.compressedHeader()) {
        budget.refuse(
            "its MP4 header is compressed, so its sample tables cannot be weighed before they are built");
        return fail(error, "compressed MP4 header");
    }
    if (!tables.charge(budget))
        return fail(error, "sample tables need a larger index than a sound may have");

    m_data = data;
    m_size = size;
    m_layout = layout;
    m_replaced = tables.replacedBytes();
    std::sort(m_replaced.begin(), m_replaced.end());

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
