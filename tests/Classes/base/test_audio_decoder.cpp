#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "AudioTestSupport.h"
#include "audio/AudioDecoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {
std::atomic<int> s_demuxerOpens{0};
}

// The library's demuxers opened, counted: this program's own function of the name stands before the library's.
extern "C" int avformat_open_input(AVFormatContext** context, const char* url, const AVInputFormat* format,
                                   AVDictionary** options)
{
    using Open = int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
    static const auto library = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "avformat_open_input"));
    ++s_demuxerOpens;
    return library(context, url, format, options);
}

int audiotest::demuxerOpens()
{
    return s_demuxerOpens.load();
}

using namespace TesseraAudio;
using audiotest::bigEndian;
using audiotest::box;
using audiotest::dataPath;
using audiotest::readFile;
using audiotest::segmentIndexes;

namespace {

const unsigned char* bytesOf(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A valid 16-bit PCM WAV file of a short ramp: audio, but not a format the decoder takes.
std::string pcmWave()
{
    const uint32_t frames = 4410, dataSize = frames * 2, rate = 44100, byteRate = rate * 2;
    std::string wav = "RIFF";
    auto put32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + dataSize);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(byteRate);
    put16(2);
    put16(16);
    wav += "data";
    put32(dataSize);
    for (uint32_t i = 0; i < frames; ++i)
        put16(static_cast<uint16_t>(i * 7));
    return wav;
}

uint32_t bigEndian32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

void putBigEndian(std::string* bytes, size_t at, uint64_t value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        (*bytes)[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// The first box of `type` in `m4a`, whole.
std::string boxOf(const std::string& m4a, const char* type)
{
    const size_t at = m4a.find(type) - 4;
    return m4a.substr(at, bigEndian32(m4a, at));
}

// `m4a` with its `length` bytes at `at` replaced by `bytes`: the first box of each type of `parents` grows
// to fit, and the chunk offsets of its first sample table move with the audio after them.
std::string replaced(std::string m4a, size_t at, size_t length, const std::string& bytes,
                     std::initializer_list<const char*> parents)
{
    const int64_t grown = static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(length);
    m4a.replace(at, length, bytes);
    for (const char* parent : parents) {
        const size_t box = m4a.find(parent) - 4;
        putBigEndian(&m4a, box, bigEndian32(m4a, box) + grown);
    }
    const size_t offsets = m4a.find("stco") + 8;
    for (uint32_t i = 0; i < bigEndian32(m4a, offsets); ++i)
        putBigEndian(&m4a, offsets + 4 + 4 * i, bigEndian32(m4a, offsets + 4 + 4 * i) + grown);
    return m4a;
}

// `m4a` with `boxes` at the end of its movie box.
std::string withInMovie(const std::string& m4a, const std::string& boxes)
{
    const size_t movie = m4a.find("moov") - 4;
    return replaced(m4a, movie + bigEndian32(m4a, movie), 0, boxes, {"moov"});
}

// A copy of the movie of `m4a` whose header gives `timescale` units a second, in a box of `type`: a 'free'
// box, as a tool that rewrote the movie in place leaves the old one, or a second 'moov'.
std::string staleMovie(const std::string& m4a, const char* type, uint32_t timescale)
{
    std::string movie = boxOf(m4a, "moov");
    putBigEndian(&movie, movie.find("mvhd") + 16, timescale); // a header of version 0
    return box(type, movie.substr(8));
}

// The tone as a fragmented MP4, as packagers of streamed audio write it: its movie with empty sample tables,
// then its samples in fragments of `perFragment` (a 'moof' that lists them and an 'mdat' that holds them),
// after a segment index of the fragments when `indexed`. A packager's marker before the movie has the demuxer
// look for a random-access table at the end, where `randomAccess` goes.
std::string fragmentedTone(uint32_t perFragment, bool indexed, const std::string& randomAccess = std::string())
{
    const std::string m4a = readFile(dataPath("tone-330-300ms.m4a"));
    const size_t sizes = m4a.find("stsz") + 16;
    const uint32_t count = bigEndian32(m4a, sizes - 4);
    const size_t times = m4a.find("stts") + 12;
    std::vector<uint32_t> durations;
    for (uint32_t entry = 0; durations.size() < count; ++entry)
        durations.insert(durations.end(), bigEndian32(m4a, times + 8 * entry),
                         bigEndian32(m4a, times + 8 * entry + 4));
    const std::string none(8, '\0');
    const std::string tables = boxOf(m4a, "stsd") + box("stts", none) + box("stsc", none) +
                               box("stsz", std::string(12, '\0')) + box("stco", none);
    const std::string media =
        boxOf(m4a, "mdhd") + boxOf(m4a, "hdlr") + box("minf", boxOf(m4a, "smhd") + box("stbl", tables));
    const std::string defaults =
        bigEndian(0) + bigEndian(1) + bigEndian(1) + bigEndian(1024) + bigEndian(0) + bigEndian(0);
    const std::string movie =
        box("moov", boxOf(m4a, "mvhd") + box("trak", boxOf(m4a, "tkhd") + box("mdia", media)) +
                        box("mvex", box("trex", defaults)));

    std::string fragments;
    std::string references;
    size_t sample = bigEndian32(m4a, m4a.find("stco") + 12);
    for (uint32_t first = 0, number = 1; first < count; first += perFragment, ++number) {
        const uint32_t samples = std::min(perFragment, count - first);
        std::string run = bigEndian(0x301) + bigEndian(samples) + bigEndian(0); // data offset, durations, sizes
        std::string data;
        uint32_t duration = 0;
        for (uint32_t i = first; i < first + samples; ++i) {
            const uint32_t size = bigEndian32(m4a, sizes + 4 * i);
            run += bigEndian(durations[i]) + bigEndian(size);
            data += m4a.substr(sample, size);
            sample += size;
            duration += durations[i];
        }
        const std::string header = box("tfhd", bigEndian(0x20000) + bigEndian(1)); // offsets from the moof
        const std::string decodeTime = box("tfdt", bigEndian(0) + bigEndian(first * 1024));
        std::string fragment = box("moof", box("mfhd", bigEndian(0) + bigEndian(number)) +
                                               box("traf", header + decodeTime + box("trun", run)));
        putBigEndian(&fragment, fragment.find("trun") + 12, fragment.size() + 8);
        fragment += box("mdat", data);
        references += bigEndian(fragment.size()) + bigEndian(duration) + bigEndian(0x90000000);
        fragments += fragment;
    }
    const uint32_t fragmentCount = (count + perFragment - 1) / perFragment;
    const std::string index = box("sidx", bigEndian(0) + bigEndian(1) + bigEndian(44100) + bigEndian(0) +
                                              bigEndian(0) + bigEndian(fragmentCount) + references);
    const std::string marker =
        randomAccess.empty() ? std::string() : box("free", std::string("Anevia\x1a\x1a", 8));
    return boxOf(m4a, "ftyp") + marker + movie + (indexed ? index : std::string()) + fragments + randomAccess;
}

// A random-access table of `count` fragments of the tone's track, each further back than the one before,
// closed by the box that gives its size, as the last of a file.
std::string randomAccessTable(uint32_t count)
{
    std::string entries;
    for (uint32_t i = 0; i < count; ++i)
        entries += bigEndian(i) + bigEndian((count - i) * 64) + std::string(3, '\1'); // time, offset, numbers
    const std::string table = box("tfra", bigEndian(0) + bigEndian(1) + bigEndian(0) + bigEndian(count) + entries);
    const std::string closing = box("mfro", bigEndian(0) + bigEndian(8 + table.size() + 16));
    return box("mfra", table + closing);
}

// What decoding a sound allocates in all, on the heap.
size_t decodingAllocates(const std::string& bytes, PcmSound* sound)
{
    tessera_test::AllocationMeter meter;
    std::string error;
    EXPECT_TRUE(AudioDecoder::decodeAll(bytesOf(bytes), bytes.size(), AudioDecoder::Layout::MonoOrStereo, 10.0,
                                        sound, &error))
        << error;
    return meter.allocatedBytes();
}

// A word of a sample table, `at` bytes after its box's type.
struct TableWord {
    const char* box;
    size_t at;
    uint32_t value;
};

// The tone's MP4 with words of its sample tables changed.
std::string toneWith(std::initializer_list<TableWord> words)
{
    std::string m4a = readFile(dataPath("tone-330-300ms.m4a"));
    for (const TableWord& w : words)
        putBigEndian(&m4a, m4a.find(w.box) + w.at, w.value);
    return m4a;
}

// Sample tables that declare `samples` samples of one byte each (a constant size), all in the first chunk.
std::string toneDeclaring(uint32_t samples, std::initializer_list<TableWord> more = {})
{
    std::string m4a = toneWith({{"stsz", 8, 1}, {"stsz", 12, samples}, {"stsc", 16, samples}});
    for (const TableWord& w : more)
        putBigEndian(&m4a, m4a.find(w.box) + w.at, w.value);
    return m4a;
}

// An edit of an edit list: `duration` in the movie's time scale (1000 a second in the tone), from
// `mediaTime` in the track's (44100 a second), -1 for an empty edit.
struct Edit {
    uint64_t duration;
    int64_t mediaTime;
};

// The tone's own edit: 300 ms of its media after the encoder's 1024 samples of priming.
constexpr Edit kToneEdit = {300, 1024};

// The tone's MP4 with its edit list replaced by `edits`, in 64-bit fields for version 1, its count
// saying `declared` edits when given, its box's size in 64 bits when `wideSize`. The boxes around it
// grow to fit it and the chunk offsets move with the audio after them.
std::string toneWithEdits(const std::vector<Edit>& edits, int version = 0, int64_t declared = -1,
                          bool wideSize = false)
{
    std::string m4a = readFile(dataPath("tone-330-300ms.m4a"));
    const size_t header = wideSize ? 16 : 8;
    std::string list(header + 8, '\0');
    list.replace(4, 4, "elst");
    list[header] = static_cast<char>(version);
    putBigEndian(&list, header + 4, declared < 0 ? edits.size() : static_cast<uint64_t>(declared));
    const int field = version == 1 ? 8 : 4;
    for (const Edit& edit : edits) {
        std::string entry(2 * field + 4, '\0');
        putBigEndian(&entry, 0, edit.duration, field);
        putBigEndian(&entry, field, static_cast<uint64_t>(edit.mediaTime), field);
        putBigEndian(&entry, 2 * field, 0x10000); // played at its own rate
        list += entry;
    }
    if (wideSize) {
        putBigEndian(&list, 0, 1);
        putBigEndian(&list, 8, list.size(), 8);
    } else {
        putBigEndian(&list, 0, list.size());
    }

    const size_t at = m4a.find("elst") - 4;
    return replaced(m4a, at, bigEndian32(m4a, at), list, {"moov", "trak", "edts"});
}

// What opening a sound holds at its peak, on the heap (the demuxer's index among it).
size_t openingPeak(const std::string& bytes)
{
    tessera_test::AllocationMeter meter;
    AudioDecoder decoder;
    EXPECT_TRUE(decoder.open(bytesOf(bytes), bytes.size(), AudioDecoder::Layout::MonoOrStereo));
    EXPECT_TRUE(decoder.rewind()); // a loop of music opens it again
    return meter.peakBytes();
}

// The open sound from where it stands to its end, read in pieces of 777 frames.
std::vector<int16_t> streamed(AudioDecoder& decoder)
{
    std::vector<int16_t> samples;
    std::vector<int16_t> piece(2 * 777);
    while (const size_t frames = decoder.read(piece.data(), 777))
        samples.insert(samples.end(), piece.begin(), piece.begin() + frames * decoder.channels());
    return samples;
}

} // namespace

TEST(AudioDecoder, RefusesAnIndexLargerThanItsTracksCanNeed)
{
    TESSERA_REQUIRE_ALLOCATION_METER();
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // The demuxer would index each of a million samples (24 MB), twice with the tone's edit, or cut a
    // chunk read as raw samples (one entry of duration 1 in the time table) of 2^30 samples into a
    // million pieces, before reading any audio: far more than a track of 0.3 s needs. Without a
    // duration (0 in the media header) the index has only the ceiling of every sound.
    const Case cases[] = {
        {"a million samples in 0.3 s", toneDeclaring(1u << 20),
         "sound tone.m4a refused: index entries for 1048576 samples, rebuilt by 1 edit are 3145728, more than the "
         "8000 a track of 1 s can need"},
        {"a chunk of raw samples", toneWith({{"stts", 8, 1}, {"stts", 16, 1}, {"stsc", 16, 1u << 30}}),
         "sound tone.m4a refused: index entries for "},
        {"a million samples of no known duration", toneDeclaring(1u << 20, {{"mdhd", 20, 0}}),
         "sound tone.m4a refused: index entries for 1048576 samples, rebuilt by 1 edit need 75497472 bytes, more "
         "than its 33554432"},
    };
    for (const Case& c : cases) {
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", whole" : ", streamed"));
            testing::internal::CaptureStderr();
            tessera_test::AllocationMeter meter;
            std::string error;
            if (whole) {
                PcmSound sound;
                EXPECT_FALSE(AudioDecoder::decodeAll(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::Mono,
                                                     10.0, &sound, &error, "tone.m4a"));
            } else {
                AudioDecoder decoder;
                EXPECT_FALSE(decoder.open(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::MonoOrStereo,
                                          &error, "tone.m4a"));
            }
            // Refused from the tables, the open holds next to nothing.
            EXPECT_LT(meter.peakBytes(), size_t(256) << 10);
            EXPECT_EQ("sample tables need a larger index than a sound may have", error);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        }
    }
    // As many samples as 0.3 s may need, with the edit's copy, is within the budget (the demuxer may still
    // refuse the tables).
    const std::string fitting = toneDeclaring(2000);
    testing::internal::CaptureStderr();
    AudioDecoder decoder;
    decoder.open(bytesOf(fitting), fitting.size(), AudioDecoder::Layout::MonoOrStereo);
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("refused"));
}

TEST(AudioDecoder, AnEditListRepeatingTheTrackCostsNoMoreThanTwoEdits)
{
    TESSERA_REQUIRE_ALLOCATION_METER();
    // Two copies of the tone's edit: the second begins before the track has been shown in full (its
    // priming is not shown), and the sound ends with the track, 1024 samples into it.
    const std::string twoEdits = toneWithEdits({kToneEdit, kToneEdit});
    PcmSound expected;
    ASSERT_TRUE(AudioDecoder::decodeAll(bytesOf(twoEdits), twoEdits.size(), AudioDecoder::Layout::MonoOrStereo,
                                        10.0, &expected));
    EXPECT_EQ(13230u + 1024u, expected.frames());
    const size_t twoEditsPeak = openingPeak(twoEdits);

    // A thousand copies would have the demuxer index the track a thousand times over, at each open.
    const std::vector<Edit> repeated(1000, kToneEdit);
    std::vector<Edit> delayed = {{50, -1}};
    delayed.insert(delayed.end(), repeated.begin(), repeated.end());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"repeated", toneWithEdits(repeated)},
        {"repeated in 64-bit fields", toneWithEdits(repeated, 1)},
        {"repeated, its count saying one", toneWithEdits(repeated, 0, 1)},
        {"repeated in a box of 64-bit size", toneWithEdits(repeated, 0, -1, true)},
        {"repeated after an empty edit", toneWithEdits(delayed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcmSound sound;
        std::string error;
        ASSERT_TRUE(AudioDecoder::decodeAll(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::MonoOrStereo,
                                            10.0, &sound, &error))
            << error;
        EXPECT_TRUE(sound.samples == expected.samples);
        // The edit lists' own bytes apart, what the two edits' sound holds.
        EXPECT_LE(openingPeak(c.bytes), twoEditsPeak + 2048);
    }
}

TEST(AudioDecoder, TheLibraryAllocatesNoBlockLargerThanASoundMayCost)
{
    TESSERA_REQUIRE_ALLOCATION_METER();
    struct Case {
        const char* table;
        const char* inPlaceOf; // the tone has no such table: another of its boxes becomes one
        uint32_t count;
    };
    // Tables whose counts claim entries the demuxer allocates before it reads them, a gigabyte each
    // (below the library's own limit of two).
    const Case cases[] = {
        {"stco", nullptr, 1u << 27},
        {"stss", "sgpd", 1u << 28},
        {"ctts", "sbgp", 1u << 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::string m4a = readFile(dataPath("tone-330-300ms.m4a"));
        if (c.inPlaceOf)
            m4a.replace(m4a.find(c.inPlaceOf), 4, c.table);
        putBigEndian(&m4a, m4a.find(c.table) + 8, c.count);
        testing::internal::CaptureStderr();
        tessera_test::AllocationMeter meter;
        AudioDecoder decoder;
        EXPECT_FALSE(decoder.open(bytesOf(m4a), m4a.size(), AudioDecoder::Layout::MonoOrStereo));
        EXPECT_LT(meter.peakBytes(), size_t(1) << 20);
        testing::internal::GetCapturedStderr();
    }
}

TEST(AudioDecoder, DecodesEachFormatAtItsOwnRate)
{
    struct Case {
        const char* file;
        AudioDecoder::Layout layout;
        int rate, channels;
        double seconds, hertz;
        double padding; // longest stretch of encoder padding the file may decode to
    };
    // MP3 and MP4 record the encoder's padding and the decoder drops it; raw ADTS has no such record.
    const Case cases[] = {
        {"tone-440-500ms.mp3", AudioDecoder::Layout::MonoOrStereo, 44100, 1, 0.5, 440, 0.001},
        {"tone-330-300ms.m4a", AudioDecoder::Layout::MonoOrStereo, 44100, 2, 0.3, 330, 0.001},
        {"tone-330-300ms.m4a", AudioDecoder::Layout::Mono, 44100, 1, 0.3, 330, 0.001},
        {"tone-660-200ms.aac", AudioDecoder::Layout::MonoOrStereo, 22050, 1, 0.2, 660, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readFile(dataPath(c.file));
        PcmSound sound;
        std::string error;
        ASSERT_TRUE(AudioDecoder::decodeAll(bytesOf(bytes), bytes.size(), c.layout, 10.0, &sound, &error))
            << error;
        EXPECT_EQ(c.rate, sound.sampleRate);
        EXPECT_EQ(c.channels, sound.channels);
        const double seconds = double(sound.frames()) / sound.sampleRate;
        EXPECT_GE(seconds, c.seconds - 0.001);
        EXPECT_LE(seconds, c.seconds + c.padding);
        for (int channel = 0; channel < sound.channels; ++channel) {
            EXPECT_NEAR(c.hertz,
                        audiotest::frequency(sound.samples.data(), sound.frames(), sound.channels, channel,
                                             sound.sampleRate),
                        c.hertz * 0.01);
            // A half-scale sine (RMS 0.354) away from its ends, also after mixing two equal channels into one.
            const size_t quarter = sound.frames() / 4;
            EXPECT_NEAR(0.354,
                        audiotest::rms(sound.samples.data() + quarter * sound.channels, 2 * quarter,
                                       sound.channels, channel),
                        0.02);
        }
    }
}

TEST(AudioDecoder, RefusesWhatItCannotPlay)
{
    const std::string mp3 = readFile(dataPath("tone-440-500ms.mp3"));
    struct Case {
        const char* what;
        std::string bytes;
        double maxSeconds;
        const char* error;
    };
    const Case cases[] = {
        {"nothing", "", 10.0, "empty file"},
        {"text", readFile(dataPath("not-audio.mp3")), 10.0, "not an MP3, M4A or AAC file"},
        {"PCM WAV", pcmWave(), 10.0, "not an MP3, M4A or AAC file"},
        {"longer than allowed", mp3, 0.25, "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcmSound sound;
        std::string error;
        EXPECT_FALSE(AudioDecoder::decodeAll(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::Mono,
                                             c.maxSeconds, &sound, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_TRUE(sound.samples.empty());
    }
}

TEST(AudioDecoder, TheLibrarysOwnLogKeepsToErrorsAndGoesThroughTheEnginesLog)
{
    // The game's sounds record no length: the library estimates it, and would say so.
    const std::string mp3 = readFile(std::string(TESSERA_GAME_RESOURCE_DIR) + "/sound/button_click.mp3");
    testing::internal::CaptureStderr();
    PcmSound sound;
    std::string error;
    const bool decoded =
        AudioDecoder::decodeAll(bytesOf(mp3), mp3.size(), AudioDecoder::Layout::Mono, 10.0, &sound, &error);
    av_log(nullptr, AV_LOG_WARNING, "a warning of the library\n");
    av_log(nullptr, AV_LOG_ERROR, "an error ");
    av_log(nullptr, AV_LOG_ERROR, "of the library: %d\n", 7);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(decoded) << error;
    EXPECT_EQ(std::string::npos, log.find("Estimating duration")) << log;
    EXPECT_EQ(std::string::npos, log.find("a warning of the library")) << log;
    // One line of the engine's log, put together from its pieces.
    EXPECT_NE(std::string::npos, log.find("Tessera: FFmpeg: an error of the library: 7\n")) << log;
}

TEST(AudioDecoder, StreamsInPiecesAndStartsAgain)
{
    const std::string bytes = readFile(dataPath("tone-330-300ms.m4a"));
    PcmSound whole;
    ASSERT_TRUE(
        AudioDecoder::decodeAll(bytesOf(bytes), bytes.size(), AudioDecoder::Layout::MonoOrStereo, 10.0, &whole));

    AudioDecoder decoder;
    int16_t scratch[4];
    EXPECT_EQ(0u, decoder.read(scratch, 2)); // nothing open
    EXPECT_FALSE(decoder.rewind());
    ASSERT_TRUE(decoder.open(bytesOf(bytes), bytes.size(), AudioDecoder::Layout::MonoOrStereo));
    ASSERT_EQ(2, decoder.channels());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<int16_t> streamed;
        std::vector<int16_t> piece(2 * 1000);
        // Pieces of 1000 frames: smaller than some decoded frames and larger than others.
        while (const size_t frames = decoder.read(piece.data(), 1000)) {
            streamed.insert(streamed.end(), piece.begin(), piece.begin() + frames * 2);
            if (frames < 1000) {
                EXPECT_EQ(0u, decoder.read(piece.data(), 1000));
            }
        }
        EXPECT_TRUE(streamed == whole.samples);
        ASSERT_TRUE(decoder.rewind());
    }
}

TEST(AudioDecoder, StartsAgainWithTheSameSamplesAndAnMp4WithoutOpeningItAgain)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool mp4;
    };
    // Music starts again at each loop, with the samples of the first time. An MP4's demuxer keeps the index
    // it built as it opened and seeks back to the first sample.
    const Case cases[] = {
        {"MP3", readFile(dataPath("tone-440-500ms.mp3")), false},
        {"ADTS", readFile(dataPath("tone-660-200ms.aac")), false},
        {"M4A", readFile(dataPath("tone-330-300ms.m4a")), true},
        {"M4A with an edit list of two edits", toneWithEdits({kToneEdit, kToneEdit}), true},
        {"M4A after an empty edit", toneWithEdits({{50, -1}, kToneEdit}), true},
        {"fragmented M4A", fragmentedTone(5, true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcmSound whole;
        ASSERT_TRUE(AudioDecoder::decodeAll(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::MonoOrStereo,
                                            10.0, &whole));
        const int opens = audiotest::demuxerOpens();
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::MonoOrStereo));
        for (int pass = 0; pass < 5; ++pass) {
            SCOPED_TRACE(pass);
            const std::vector<int16_t> samples = streamed(decoder);
            EXPECT_TRUE(samples == whole.samples) << samples.size() << " samples of " << whole.samples.size();
            ASSERT_TRUE(decoder.rewind());
        }
        if (c.mp4) {
            EXPECT_EQ(1, audiotest::demuxerOpens() - opens);
        }
    }
}

TEST(AudioDecoder, OnlyTheMovieTheDemuxerReadsCutsItsTracks)
{
    // Edit lists in the movie's time scale, 1000 units a second: three cuts of 100 ms from the tone's middle,
    // its start and its end; its two halves; the whole tone after a delay of 0.5 s.
    const std::string tone = readFile(dataPath("tone-330-300ms.m4a"));
    const std::string threeCuts = toneWithEdits({{100, 1024 + 4410}, {100, 1024}, {100, 1024 + 8820}});
    const std::string halves = toneWithEdits({{150, 1024}, {150, 1024 + 6615}});
    const std::string delayed = toneWithEdits({{500, -1}, kToneEdit});
    std::string hidden = tone;
    hidden.replace(hidden.find("moov"), 4, "free");
    std::string untimed = delayed;
    putBigEndian(&untimed, untimed.find("mvhd") + 16, 0);
    struct Case {
        const char* what;
        std::string bytes;
        const std::string& plain; // the same sound as the demuxer reads it
    };
    // The demuxer reads the first movie of a file, and one hidden in a free box only when there is no other:
    // a stale or duplicated movie, after it or inside it, is passed over. It takes a time scale of 0 as 1, so
    // that the delay and the tone's edit cover the whole track.
    const Case cases[] = {
        {"three cuts, then a stale movie of 600 units a second in a free box",
         threeCuts + staleMovie(threeCuts, "free", 600), threeCuts},
        {"two halves, then a duplicated movie of time scale 0", halves + staleMovie(halves, "moov", 0), halves},
        {"a delay, then a stale movie of time scale 0 in a free box", delayed + staleMovie(delayed, "free", 0),
         delayed},
        {"three cuts, a stale movie in a free box inside the movie",
         withInMovie(threeCuts, staleMovie(threeCuts, "free", 600)), threeCuts},
        {"a delay in a movie of time scale 0", untimed, delayed},
        {"the movie hidden in a free box, no other", hidden, tone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcmSound plain;
        ASSERT_TRUE(AudioDecoder::decodeAll(bytesOf(c.plain), c.plain.size(), AudioDecoder::Layout::MonoOrStereo,
                                            10.0, &plain));
        EXPECT_GE(plain.frames(), 13230u); // the whole tone
        PcmSound sound;
        std::string error;
        EXPECT_TRUE(AudioDecoder::decodeAll(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::MonoOrStereo,
                                            10.0, &sound, &error))
            << error;
        EXPECT_TRUE(sound.samples == plain.samples) << sound.frames() << " frames of " << plain.frames();
        // Every loop plays the samples of the first.
        AudioDecoder decoder;
        EXPECT_TRUE(decoder.open(bytesOf(c.bytes), c.bytes.size(), AudioDecoder::Layout::MonoOrStereo));
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_TRUE(streamed(decoder) == plain.samples);
            EXPECT_TRUE(decoder.rewind());
        }
    }
}

TEST(AudioDecoder, BoxesTheDecoderDoesNotNeedNeitherCostNorCutTheSound)
{
    TESSERA_REQUIRE_ALLOCATION_METER();
    const std::string tone = readFile(dataPath("tone-330-300ms.m4a"));
    const std::string fragmented = fragmentedTone(5, false);
    struct Case {
        const char* what;
        std::string bytes;
        const std::string& plain; // the same sound without the boxes
    };
    // Each segment index would have the demuxer insert a fragment into a sorted list and take the track's
    // end from it (1024 samples); a packager's random-access table at the end does the same for each of its
    // entries; boxes inside the movie are read as its own.
    const Case cases[] = {
        {"40,000 segment indexes after the sound", tone + segmentIndexes(40000), tone},
        {"segment indexes, unknown and user boxes in its movie",
         withInMovie(tone, segmentIndexes(2000) + box("zzzz", "unknown") + box("uuid", std::string(24, 'u'))),
         tone},
        {"a fragmented sound with its own segment index and 4,000 more",
         fragmentedTone(5, true) + segmentIndexes(4000), fragmented},
        {"a fragmented sound with a random-access table of 10,000 entries",
         fragmentedTone(5, false, randomAccessTable(10000)), fragmented},
    };
    PcmSound toneSound, fragmentedSound;
    const size_t toneAllocates = decodingAllocates(tone, &toneSound);
    const size_t fragmentedAllocates = decodingAllocates(fragmented, &fragmentedSound);
    EXPECT_EQ(13230u, toneSound.frames());
    EXPECT_EQ(14254u, fragmentedSound.frames()); // without an edit list, the encoder's priming plays
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ofTone = &c.plain == &tone;
        PcmSound sound;
        const size_t allocates = decodingAllocates(c.bytes, &sound);
        // The same samples, for the same cost: the boxes are passed over whatever their number.
        EXPECT_TRUE(sound.samples == (ofTone ? toneSound : fragmentedSound).samples) << sound.frames();
        EXPECT_LE(allocates, (ofTone ? toneAllocates : fragmentedAllocates) + 4096);
    }
}
