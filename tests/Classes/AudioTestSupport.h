// Shared by the audio tests: the test sounds and the measures taken on samples.
#ifndef TESSERA_TESTS_CLASSES_COMMON_AUDIOTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_COMMON_AUDIOTESTSUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/LinuxAudioEngine.h"
#include "base/AudioJournal.h"

namespace audiotest {

// tests/data/audio/ (see make-tones.sh there): 440 Hz for 0.5 s (MP3, mono,
// 44.1 kHz), 330 Hz for 0.3 s (AAC in MP4, stereo, 44.1 kHz), 660 Hz for 0.2 s
// (ADTS AAC, mono, 22.05 kHz), and text named ".mp3".
inline std::string dataPath(const std::string& name)
{
    return std::string(TESSERA_TEST_DATA_DIR) + "/audio/" + name;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `value` as `size` big-endian bytes, as MP4 boxes hold numbers.
inline std::string bigEndian(uint64_t value, int size = 4)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(value >> (8 * (size - 1 - i)));
    return bytes;
}

// An MP4 box of `type` around `payload`.
inline std::string box(const char* type, const std::string& payload)
{
    return bigEndian(8 + payload.size()) + type + payload;
}

// `count` segment indexes of one reference each to a fragment of the test
// tone's track (1024 samples), each pointing further back than the one
// before: the order that a demuxer keeping its fragments sorted likes least.
inline std::string segmentIndexes(int count)
{
    std::string indexes;
    for (int i = 0; i < count; ++i) {
        const uint64_t offset = static_cast<uint64_t>(count - i) * 100; // past the index's own end
        indexes += box("sidx", bigEndian(0) + bigEndian(1) + bigEndian(44100) + bigEndian(0) + bigEndian(offset) +
                                   bigEndian(1) + bigEndian(100) + bigEndian(1024) + bigEndian(0x90000000));
    }
    return indexes;
}

// How many times this program has opened one of the library's demuxers: each
// time a sound's file is opened. Counted in test_audio_decoder.cpp.
int demuxerOpens();

// An event sink for the audio engine writing each event into `lines` as
// "event key=value ...", the values as the journal writes them.
inline TesseraAudio::AudioEventSink eventLines(std::vector<std::string>* lines)
{
    return [lines](const char* event, const std::vector<TesseraAudio::AudioEventField>& fields) {
        std::string line = event;
        for (const TesseraAudio::AudioEventField& field : fields)
            line += std::string(" ") + field.key() + "=" + AudioJournal::field(field).value();
        lines->push_back(line);
    };
}

// Root mean square of one channel of interleaved samples, full scale 1.
inline double rms(const int16_t* samples, size_t frames, int channels, int channel)
{
    if (frames == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double v = samples[i * channels + channel] / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / frames);
}

// The tone's frequency from the rising crossings of one channel through
// +-1 % of full scale, so that noise around silence does not count.
inline double frequency(const int16_t* samples, size_t frames, int channels, int channel, int sampleRate)
{
    const int band = 328;
    size_t first = 0, last = 0, crossings = 0;
    bool low = false;
    for (size_t i = 0; i < frames; ++i) {
        const int v = samples[i * channels + channel];
        if (v < -band) {
            low = true;
        } else if (v > band && low) {
            low = false;
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * double(sampleRate) / double(last - first);
}

} // namespace audiotest

#endif
