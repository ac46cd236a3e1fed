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
// A time before the first sample of any MP4 sound, far enough from the ends of the range that the demuxer's
// own offsets do not overflow it.
constexpr int64_t kBeforeAnySample = INT64_MIN / 4;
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

// The demuxer refuses boxes nested deeper than this; the walk goes a little further.
constexpr int kMaxBoxDepth = 16;
// The demuxer skips the rest of a box's children only when the box is shorter than this.
constexpr uint64_t kShortestUnskippedRest = 0x7ffff;
// An audio chunk read as raw samples is cut into index entries of at least this many samples.
constexpr uint64_t kFewestSamplesPerPiece = 160;
// The demuxer takes larger steps of a sample table as a broken file's: as one step of 1.
constexpr uint64_t kLargestTimeStep = UINT32_MAX - 480000;
// The demuxer reads at most this many sample descriptions of a track.
constexpr int64_t kMostDescriptions = 1024;

/**
 * An MP4 file as its demuxer is given it, and what the sample tables of that
 * view declare.
 *
 * The demuxer reads one movie: the first 'moov' of the file (or 'hoov' that
 * holds a movie), and only when there is none, the first free box that holds
 * one. That movie is found first, and every other (a stale copy left in a
 * free box, a duplicate, one inside the movie) is passed over unread: the
 * demuxer reads it as a skipped box. Only what the demuxer reads is walked,
 * so each track is measured with its own movie's time scale.
 *
 * The demuxer is given only the boxes the decoder needs, where it needs
 * them: the walk follows the box tree as the demuxer walks it, and every
 * other box becomes a skipped box of the same size (a run of them one
 * skipped box), so that offsets hold. Tracks that are not audio are skipped
 * whole. What the demuxer would build from the rest is weighed: it builds
 * one index entry for each sample a size table declares, before it reads any
 * audio, builds it again through the edits of an edit list, adds one for
 * each sample of a fragment's run, and cuts the chunks of raw audio into
 * pieces.
 *
 * The sound ends where its track does, so the edits that begin once the
 * track has been shown in full play nothing: the demuxer is given the edit
 * list without them (the box cut short, a skipped box in the rest).
 */
class Mp4View {
public:
    Mp4View(const unsigned char* data, size_t size) : m_data(data), m_size(size)
    {
        m_movie = readMovie();
        walk(0, size, Parent::File, 0);
        for (Track& track : m_tracks) {
            for (const EditList& list : track.editLists)
                track.copies = addCapped(track.copies, cut(track, list));
        }
        skipTrailingRandomAccess();
        std::sort(m_patches.begin(), m_patches.end(),
                  [](const BytePatch& a, const BytePatch& b) { return a.at < b.at; });
    }

    /** The header is compressed: its tables cannot be read before the demuxer inflates them. */
    bool compressedHeader() const { return m_compressedHeader; }
    /** What the demuxer reads in place of the file's bytes, by place. */
    std::vector<BytePatch> takePatches() { return std::move(m_patches); }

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
    /** The box whose children are being walked, which says which of them the decoder needs. */
    enum class Parent {
        File,
        Movie,
        Track,
        Edits,
        Media,
        MediaInformation,
        SampleTable,
        AudioDescription,
        QuickTimeAudio, // 'wave': an audio description's own boxes in a QuickTime file
        MovieExtends,
        Fragment,
        TrackFragment,
        UserData,
        Metadata,
        ItemList,
    };

    /** A track's kind as the demuxer sees it when it reads its sample descriptions. */
    enum class Media { Data, Audio, Video, Subtitle };

    /** A box as the demuxer reads it. */
    struct Box {
        size_t at = 0;
        size_t payload = 0;
        size_t end = 0;
        uint32_t type = 0;
    };

    struct EditList {
        size_t box = 0;     // where the box starts
        size_t header = 0;  // 8, or 16 with a 64-bit size
        size_t payload = 0; // its version
        size_t end = 0;
        size_t entrySize = 0;
        uint64_t edits = 0;
    };

    /** What the demuxer reads of an audio track. */
    struct Track {
        Media media = Media::Data;
        bool described = false; // its sample descriptions have been read
        bool audio = false;     // as they say; before them, as its handler says
        uint32_t codecTag = 0;  // the format of its first description
        uint64_t sizes = 0;     // samples the size tables declare
        uint64_t chunks = 0;
        uint64_t largestChunk = 0;
        bool unitDurations = false;
        bool hasTimescale = false;
        uint64_t timescale = 0;
        uint64_t declaredDuration = 0; // of its media, in its time scale
        uint64_t timedDuration = 0;    // what its time table adds up to
        std::vector<EditList> editLists;
        uint64_t copies = 0;         // the edits that rebuild its index
        uint64_t movieTimescale = 0; // its movie's, as read by the track's end; 0 when none was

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
    uint64_t half(size_t at) const { return uint64_t(byte(at)) << 8 | byte(at + 1); }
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

    /** Has the demuxer read `value` as `bytes` big-endian bytes at `at`. */
    void patch(size_t at, uint64_t value, int bytes)
    {
        BytePatch patch;
        patch.at = at;
        patch.length = static_cast<uint8_t>(bytes);
        for (int i = 0; i < bytes; ++i)
            patch.bytes[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
        m_patches.push_back(patch);
    }

    /**
     * Cuts `list` after the last edit that begins before its track has been
     * shown in full, and says how many of the edits left show its media.
     */
    uint64_t cut(const Track& track, const EditList& list)
    {
        if (track.movieTimescale == 0) {
            // Without a movie header before the track's end the demuxer applies no edit, though it still drops its
            // index for them.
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
                shown = addCapped(
                    shown, std::min(rescale(length, track.timescale, track.movieTimescale), duration - from));
        }
        if (kept < list.edits)
            shorten(list, kept);
        return showing;
    }

    /** The edit list as the demuxer will read it: its first `kept` edits, and a box it skips. */
    void shorten(const EditList& list, uint64_t kept)
    {
        const size_t cutAt = list.payload + 8 + kept * list.entrySize;
        if (list.header == 16)
            patch(list.box + 8, cutAt - list.box, 8);
        else
            patch(list.box, cutAt - list.box, 4);
        patch(list.payload + 4, kept, 4);
        const uint64_t rest = list.end - cutAt;
        patch(cutAt, rest <= UINT32_MAX ? rest : 0, 4); // 0: to the end of its parent
        patch(cutAt + 4, boxType("skip"), 4);
    }

    /**
     * The demuxer looks for a fragments' random-access table where the last
     * word of the file says it starts, when a marker of one packager asks it
     * to: it is skipped there too.
     */
    void skipTrailingRandomAccess()
    {
        const uint64_t size = word(m_size >= 4 ? m_size - 4 : m_size);
        if (size >= 8 && size <= m_size && word(m_size - size + 4) == boxType("mfra"))
            patch(m_size - size + 4, boxType("skip"), 4);
    }

    /** The track the demuxer reads a table into: the last one begun. */
    Track* track() { return m_tracks.empty() ? nullptr : &m_tracks.back(); }

    /** Whether the decoder needs a box of `type` inside `parent`. */
    static bool needed(Parent parent, uint32_t type)
    {
        if (type == boxType("free"))
            return true;
        // Inside user data and its item list the demuxer reads every other box as a text.
        const bool skippable = type == boxType("skip") && parent != Parent::UserData && parent != Parent::ItemList;
        if (skippable)
            return true;
        auto any = [type](std::initializer_list<uint32_t> types) {
            return std::find(types.begin(), types.end(), type) != types.end();
        };
        switch (parent) {
        case Parent::File: // and the movie the demuxer reads
            return any({boxType("ftyp"), boxType("mdat"), boxType("wide"), boxType("moof")});
        case Parent::Movie:
            return any({boxType("mvhd"), boxType("trak"), boxType("mvex"), boxType("udta"), boxType("meta")});
        case Parent::Track:
            return any({boxType("tkhd"), boxType("edts"), boxType("mdia")});
        case Parent::Edits:
            return any({boxType("elst")});
        case Parent::Media:
            return any({boxType("mdhd"), boxType("hdlr"), boxType("minf")});
        case Parent::MediaInformation:
            return any({boxType("stbl")});
        case Parent::SampleTable:
            return any({boxType("stsd"), boxType("stts"), boxType("stsc"), boxType("stsz"), boxType("stz2"),
                        boxType("stco"), boxType("co64"), boxType("ctts"), boxType("stss")});
        case Parent::AudioDescription:
            return any({boxType("esds"), boxType("wave"), boxType("chan")});
        case Parent::QuickTimeAudio:
            return any({boxType("frma"), boxType("esds"), boxType("chan")});
        case Parent::MovieExtends:
            return any({boxType("trex")});
        case Parent::Fragment:
            return any({boxType("traf")});
        case Parent::TrackFragment:
            return any({boxType("tfhd"), boxType("tfdt"), boxType("trun")});
        case Parent::UserData:
            return any({boxType("meta")});
        case Parent::Metadata:
            return any({boxType("hdlr"), boxType("ilst")});
        case Parent::ItemList:
            return any({boxType("----")}); // the encoder's priming, among other items
        }
        return false;
    }

    /**
     * Whether the demuxer may read a box as a movie: a 'hoov' that holds one
     * as the movie, and a free box that does when it has found no other.
     */
    bool hidesMovie(uint32_t type, size_t payload) const
    {
        return (type == boxType("free") || type == boxType("hoov")) &&
               (word(payload + 4) == boxType("mvhd") || word(payload + 4) == boxType("cmov"));
    }

    /**
     * Where the movie the demuxer reads starts, SIZE_MAX when it finds none:
     * the file's first 'moov', or 'hoov' that holds a movie; when there is
     * neither, the demuxer reads the file again, and the first free box that
     * holds a movie is read as it.
     */
    size_t readMovie() const
    {
        size_t freed = SIZE_MAX;
        uint64_t total = 0;
        Box box;
        while (nextBox(0, m_size, &total, &box)) {
            if (box.type == boxType("moov") || (box.type == boxType("hoov") && hidesMovie(box.type, box.payload)))
                return box.at;
            if (freed == SIZE_MAX && box.type == boxType("free") && hidesMovie(box.type, box.payload))
                freed = box.at;
        }
        return freed;
    }

    /**
     * Reads the next box, `*total` bytes into the `room` bytes from `begin`,
     * and moves `*total` past it as the demuxer does, in its arithmetic: a
     * size of 1 says 64 bits follow, 0 that the box runs to the end. False
     * where the demuxer stops reading.
     */
    bool nextBox(size_t begin, uint64_t room, uint64_t* total, Box* box) const
    {
        if (room < 8 || *total > room - 8)
            return false;
        box->at = begin + *total;
        if (box->at >= m_size || m_size - box->at < 8)
            return false; // the file ends
        auto size = static_cast<int64_t>(word(box->at));
        box->type = static_cast<uint32_t>(word(box->at + 4));
        *total += 8;
        if (size == 1 && *total + 8 <= room) {
            size = static_cast<int64_t>(word64(box->at + 8) - 8);
            *total += 8;
        }
        if (size == 0)
            size = static_cast<int64_t>(room - *total + 8);
        if (size < 8)
            return false;
        box->payload = begin + *total;
        const uint64_t length = std::min<uint64_t>(static_cast<uint64_t>(size - 8), room - *total);
        *total += length;
        box->end = box->payload + length;
        return true;
    }

    /** The boxes the decoder does not need, from `begin` to `end` (`count` of them), as skipped boxes. */
    void skip(size_t begin, size_t end, uint64_t count, bool toParentsEnd, Parent parent)
    {
        const uint64_t filler =
            parent == Parent::UserData || parent == Parent::ItemList ? boxType("free") : boxType("skip");
        if (count > 1) {
            const uint64_t length = end - begin;
            if (toParentsEnd)
                patch(begin, 0, 4);
            else if (length <= UINT32_MAX)
                patch(begin, length, 4);
            else
                patch(begin + 8, length, 8), patch(begin, 1, 4);
        }
        patch(begin + 4, filler, 4);
        if (filler == boxType("free") && hidesMovie(boxType("free"), begin + 8))
            patch(begin + 12, boxType("skip"), 4);
    }

    /**
     * Walks the boxes from `begin` to `end` inside `parent` as the demuxer
     * does, and returns where its reading of them ends.
     */
    size_t walk(size_t begin, size_t end, Parent parent, int depth)
    {
        if (depth > kMaxBoxDepth || end < begin)
            return end;
        const uint64_t room = end - begin;
        uint64_t total = 0;
        size_t runStart = 0, runEnd = 0;
        uint64_t runCount = 0;
        Box box;
        while (nextBox(begin, room, &total, &box)) {
            // The movie the demuxer reads is walked; any other movie is skipped, a free box that holds one too.
            const bool movie = parent == Parent::File && box.at == m_movie;
            if (parent == Parent::Movie && box.type == boxType("cmov"))
                m_compressedHeader = true;
            if (!movie && (!needed(parent, box.type) || hidesMovie(box.type, box.payload))) {
                if (runCount == 0)
                    runStart = box.at;
                runEnd = box.end;
                ++runCount;
                continue;
            }
            if (runCount > 0)
                skip(runStart, runEnd, runCount, false, parent);
            runCount = 0;
            visit(parent, movie ? boxType("moov") : box.type, box.at, box.payload - box.at, box.end, depth);
        }
        if (runCount > 0)
            skip(runStart, runEnd, runCount, runEnd == end, parent);
        return total < room && room < kShortestUnskippedRest ? end : begin + total;
    }

    void visit(Parent parent, uint32_t type, size_t box, size_t header, size_t end, int depth)
    {
        const size_t payload = box + header;
        switch (type) {
        case boxType("ftyp"):
            readFileType(payload, end);
            break;
        case boxType("moov"):
            walk(payload, end, Parent::Movie, depth + 1);
            break;
        case boxType("trak"):
            readTrack(box, payload, end, depth);
            break;
        case boxType("edts"):
            walk(payload, end, Parent::Edits, depth + 1);
            break;
        case boxType("mdia"):
            walk(payload, end, Parent::Media, depth + 1);
            break;
        case boxType("minf"):
            walk(payload, end, Parent::MediaInformation, depth + 1);
            break;
        case boxType("stbl"):
            walk(payload, end, Parent::SampleTable, depth + 1);
            break;
        case boxType("wave"):
            walk(payload, end, Parent::QuickTimeAudio, depth + 1);
            break;
        case boxType("mvex"):
            walk(payload, end, Parent::MovieExtends, depth + 1);
            break;
        case boxType("moof"):
            walk(payload, end, Parent::Fragment, depth + 1);
            break;
        case boxType("traf"):
            walk(payload, end, Parent::TrackFragment, depth + 1);
            break;
        case boxType("udta"):
            walk(payload, end, Parent::UserData, depth + 1);
            break;
        case boxType("ilst"):
            walk(payload, end, Parent::ItemList, depth + 1);
            break;
        case boxType("meta"):
            // Its children start at the handler, wherever that is.
            for (size_t at = payload; end - at > 8; at += 4) {
                if (word(at) == boxType("hdlr")) {
                    walk(at - 4, end, Parent::Metadata, depth + 1);
                    break;
                }
            }
            break;
        case boxType("hdlr"):
            if (parent == Parent::Media && track())
                readHandler(*track(), payload);
            break;
        case boxType("stsd"):
            if (track())
                readDescriptions(*track(), payload, end, depth);
            break;
        case boxType("elst"):
            readEditList(box, header, end);
            break;
        case boxType("trun"):
            m_runSamples = addCapped(m_runSamples, word(payload + 4));
            break;
        case boxType("mvhd"):
            if (parent == Parent::Movie) {
                // The demuxer takes a time scale that is not positive, as a signed word, as 1.
                const auto timescale = static_cast<int32_t>(word(payload + (byte(payload) == 1 ? 20 : 12)));
                m_movieTimescale = timescale > 0 ? static_cast<uint64_t>(timescale) : 1;
            }
            break;
        default:
            readTable(type, payload, end);
            break;
        }
    }

    void readFileType(size_t payload, size_t end)
    {
        if (!m_tracks.empty())
            return; // the demuxer ignores a file type given after a track
        if (word(payload) != boxType("qt  "))
            m_isom = true;
        // The compatible brands as the demuxer keeps them: as text, up to a zero byte.
        m_quickTimeBrand = false;
        for (size_t at = payload + 8; at + 4 <= end && at + 4 <= m_size; ++at) {
            if (m_data[at] == 0)
                break;
            if (word(at) == boxType("qt  ")) {
                m_quickTimeBrand = true;
                break;
            }
        }
    }

    /** A track: kept when it is audio, skipped whole when it is not. */
    void readTrack(size_t box, size_t payload, size_t end, int depth)
    {
        const size_t patches = m_patches.size();
        const size_t index = m_tracks.size();
        m_tracks.emplace_back();
        walk(payload, end, Parent::Track, depth + 1);
        // The demuxer applies the track's edits as the track ends, with the time scale its movie has given by then.
        m_tracks[index].movieTimescale = m_movieTimescale;
        const Track& read = m_tracks[index];
        if (read.described ? read.audio : read.media == Media::Audio)
            return;
        m_tracks.resize(index);
        m_patches.resize(patches);
        patch(box + 4, boxType("skip"), 4);
    }

    /** The track's kind, from its handler's type. */
    void readHandler(Track& track, size_t payload) const
    {
        const uint64_t type = word(payload + 8);
        if (type == boxType("vide"))
            track.media = Media::Video;
        else if (type == boxType("soun"))
            track.media = Media::Audio;
        else if (type == boxType("subp") || type == boxType("clcp"))
            track.media = Media::Subtitle;
    }

    /** Whether a description's format is one of the decoder's codecs, which makes a track of data audio. */
    static bool playableFormat(uint32_t format)
    {
        if (format == boxType("mp4a") || format == boxType(".mp3") || format == boxType("mp3 ") ||
            format == 0x5500736du /* 'U', 0, 's', 'm' */)
            return true;
        // "ms" and a codec number of the RIFF registry.
        const uint32_t number = format & 0xffff;
        return (format >> 16) == (uint32_t('m') << 8 | 's') &&
               (number == 0x0055 || number == 0x00ff || number == 0x1600 || number == 0x706d || number == 0x4143 ||
                number == 0xa106);
    }

    /** Whether the demuxer passes over a description of `format` after one of `tag`. */
    static bool passesOver(uint32_t tag, uint32_t format)
    {
        return tag != format && !(tag == boxType("AV1x") && format == boxType("AVup")) && tag != boxType("apcn") &&
               tag != boxType("apch") && tag != boxType("dvpp") && tag != boxType("dvcp") &&
               tag != boxType("jpeg");
    }

    /**
     * The sample descriptions of an audio track, where the demuxer reads
     * them: each one's own boxes follow its fields, whose length depends on
     * its version and on whether the file is QuickTime's. Where a file's
     * metadata could change that, the version words are given so that it
     * cannot.
     */
    void readDescriptions(Track& track, size_t payload, size_t end, int depth)
    {
        if (track.described || end < payload + 8)
            return; // the demuxer refuses a second one
        track.described = true;
        const uint8_t version = byte(payload);
        const int64_t count = static_cast<int32_t>(static_cast<uint32_t>(word(payload + 4)));
        if (count <= 0 || static_cast<uint64_t>(count) > (end - payload) / 8 || count > kMostDescriptions)
            return;
        bool versionPatched = false;
        size_t at = payload + 8;
        for (int64_t i = 0; i < count && at < m_size; ++i) {
            const size_t entry = at;
            const uint64_t size = word(entry);
            const auto format = static_cast<uint32_t>(word(entry + 4));
            at = entry + 8;
            if (size >= 16)
                at += 8;
            else if (size <= 7)
                return;
            if (track.codecTag != 0 && passesOver(track.codecTag, format)) {
                at = entry + size;
                continue;
            }
            if (track.codecTag == 0 && track.media != Media::Audio && track.media != Media::Video &&
                playableFormat(format))
                track.media = Media::Audio;
            track.codecTag = format;
            track.audio = track.media == Media::Audio;
            if (!track.audio)
                return; // not the decoder's: the track is skipped
            const size_t fields = at;
            const uint64_t entryVersion = half(fields);
            at = fields + 20;
            if (entryVersion == 1 || entryVersion == 2) {
                const bool quickTimeFields = !m_isom || m_quickTimeBrand || version == 0;
                if (version != 0 && quickTimeFields && !versionPatched) {
                    patch(payload, 0, 1);
                    versionPatched = true;
                } else if (version != 0 && !quickTimeFields) {
                    patch(fields, 0, 2);
                }
                if (quickTimeFields)
                    at += entryVersion == 1 ? 16 : 36;
            }
            const int64_t rest = static_cast<int64_t>(size) - static_cast<int64_t>(at - entry);
            if (rest > 8)
                at = walk(at, at + static_cast<size_t>(rest), Parent::AudioDescription, depth + 1);
            else if (rest > 0)
                at += static_cast<size_t>(rest);
        }
    }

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

    /** A sample table or media header, which the demuxer reads a count or a duration from. */
    void readTable(uint32_t type, size_t payload, size_t end)
    {
        Track* current = track();
        if (!current)
            return;
        switch (type) {
        case boxType("stsz"):
        case boxType("stz2"):
            current->sizes = addCapped(current->sizes, word(payload + 8));
            break;
        case boxType("stco"):
            current->chunks = addCapped(current->chunks, entries(payload, 8, 4));
            break;
        case boxType("co64"):
            current->chunks = addCapped(current->chunks, entries(payload, 8, 8));
            break;
        case boxType("stsc"): {
            // Samples per chunk: each entry's second word. A table that runs past its box may declare anything.
            const uint64_t count = entries(payload, 8, 12);
            if (end < payload + 8 || count > (end - payload - 8) / 12) {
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
            if (current->hasTimescale)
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

    const unsigned char* m_data;
    size_t m_size;
    size_t m_movie = SIZE_MAX; // where the movie the demuxer reads starts, SIZE_MAX when it finds none
    std::vector<Track> m_tracks;
    bool m_isom = false;
    bool m_quickTimeBrand = false;
    uint64_t m_movieTimescale = 0; // the movie's so far, as the demuxer takes it; 0 before its header
    uint64_t m_runSamples = 0;
    bool m_compressedHeader = false;
    std::vector<BytePatch> m_patches;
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
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    freeIo();
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_patches.clear();
    m_stream = -1;
    m_mp4 = false;
    m_outRate = 0;
    m_outChannels = 0;
    m_declaredFrames = 0;
    resetStream();
    m_ended = true;
}

void AudioDecoder::resetStream()
{
    swr_free(&m_resampler);
    av_channel_layout_uninit(m_resamplerInput);
    m_resamplerInputRate = 0;
    m_resamplerInputFormat = -1;
    m_demuxerDone = false;
    m_decoderFlushed = false;
    m_ended = false;
    m_framesMade = 0;
    m_pending.clear();
    m_pendingRead = 0;
}

bool AudioDecoder::makeIo()
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (buffer)
        m_io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &readBytes, nullptr, &seekBytes);
    if (!m_io)
        av_free(buffer);
    return m_io != nullptr;
}

void AudioDecoder::freeIo()
{
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int AudioDecoder::readBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<AudioDecoder*>(opaque);
    const size_t left = self->m_size - self->m_position;
    if (left == 0 || size <= 0)
        return AVERROR_EOF;
    const size_t count = std::min(left, static_cast<size_t>(size));
    const size_t from = self->m_position;
    std::memcpy(buffer, self->m_data + from, count);
    // Patches are sorted by place and at most eight bytes long.
    const size_t earliest = from >= sizeof(BytePatch::bytes) ? from - sizeof(BytePatch::bytes) + 1 : 0;
    auto patch = std::partition_point(self->m_patches.begin(), self->m_patches.end(),
                                      [earliest](const BytePatch& p) { return p.at < earliest; });
    for (; patch != self->m_patches.end() && patch->at < from + count; ++patch) {
        for (size_t i = 0; i < patch->length; ++i) {
            if (patch->at + i >= from && patch->at + i < from + count)
                buffer[patch->at + i - from] = patch->bytes[i];
        }
    }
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
    if (!data || size == 0)
        return fail(error, "empty file");
    m_data = data;
    m_size = size;
    m_layout = layout;
    m_name = name;

    // The container is told from the file's own bytes, as the library would tell it.
    const AVInputFormat* container = nullptr;
    if (!makeIo())
        return fail(error, "out of memory");
    const int probed = av_probe_input_buffer2(m_io, &container, nullptr, nullptr, 0, 0);
    freeIo();
    m_position = 0;
    if (probed < 0 || !container)
        return fail(error, "not an MP3, M4A or AAC file");

    // The MP4 demuxer is given only the boxes the decoder needs, and builds its whole sample index as it
    // opens, from what their tables declare: it is charged first, with the edit list as it will be given.
    m_mp4 = std::strncmp(container->name, "mov,", 4) == 0;
    if (m_mp4) {
        tessera::TSCostBudget budget("sound", name, kMostIndexBytes);
        Mp4View view(data, size);
        if (view.compressedHeader()) {
            budget.refuse(
                "its MP4 header is compressed, so its sample tables cannot be weighed before they are built");
            return fail(error, "compressed MP4 header");
        }
        if (!view.charge(budget))
            return fail(error, "sample tables need a larger index than a sound may have");
        m_patches = view.takePatches();
    }

    if (!makeIo())
        return fail(error, "out of memory");
    m_format = avformat_alloc_context();
    if (!m_format)
        return fail(error, "out of memory");
    m_format->pb = m_io;
    m_format->format_whitelist = av_strdup(kContainers);
    // On failure the context is freed and the pointer cleared; the I/O context stays ours.
    if (avformat_open_input(&m_format, nullptr, container, nullptr) < 0)
        return fail(error, "not an MP3, M4A or AAC file");
    if (avformat_find_stream_info(m_format, nullptr) < 0)
        return fail(error, "unreadable stream");

    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return fail(error, "no audio stream");
    if (codec->id != AV_CODEC_ID_MP3 && codec->id != AV_CODEC_ID_AAC)
        return fail(error, "audio codec is neither MP3 nor AAC");
    if (const char* reason = startDecoder())
        return fail(error, reason);
    const AVStream* stream = m_format->streams[m_stream];
    if (m_codec->sample_rate < kMinSampleRate || m_codec->sample_rate > kMaxSampleRate)
        return fail(error, "unsupported sample rate");
    m_outRate = m_codec->sample_rate;
    m_outChannels = layout == Layout::Mono || m_codec->ch_layout.nb_channels == 1 ? 1 : 2;
    // The MP4 demuxer drops the encoder's priming at the start but not its padding at the end.
    if (m_mp4 && stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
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
    if (!m_codec)
        return false;
    if (!m_mp4) {
        // MP3 and ADTS keep no index: their demuxers find a packet again only by the times of the packets read
        // so far, which a damaged stream may lack, and open again at the cost of their first frames.
        const unsigned char* data = m_data;
        const size_t size = m_size;
        const std::string name = m_name;
        return open(data, size, m_layout, nullptr, name);
    }
    // An MP4 seeks on the sample index it built as it opened, and takes any time before its first sample as
    // that sample. A decoder made afresh gives the same samples as the first time (a flushed one keeps some
    // state).
    if (av_seek_frame(m_format, m_stream, kBeforeAnySample, AVSEEK_FLAG_BACKWARD) < 0 || startDecoder()) {
        m_ended = true;
        return false;
    }
    resetStream();
    return true;
}

const char* AudioDecoder::startDecoder()
{
    avcodec_free_context(&m_codec);
    const AVStream* stream = m_format->streams[m_stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    m_codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_codec)
        return "out of memory";
    if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0)
        return "audio decoder does not start";
    m_codec->pkt_timebase = stream->time_base; // lets the decoder trim the encoder's padding quietly
    if (avcodec_open2(m_codec, codec, nullptr) < 0)
        return "audio decoder does not start";
    return nullptr;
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
