// Audio decoding: arbitrary bytes given as an MP3, M4A or AAC file are either
// refused or decode to whole frames of mono or stereo samples at a sample rate
// in range; streamed piece by piece they give as many frames as decoded whole,
// and the same samples again after starting over.
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "audio/AudioDecoder.h"

using TesseraAudio::AudioDecoder;
using TesseraAudio::PcmSound;

namespace {

std::vector<int16_t> streamed(AudioDecoder& decoder)
{
    std::vector<int16_t> samples;
    int16_t piece[2 * 777];
    while (const size_t frames = decoder.read(piece, 777))
        samples.insert(samples.end(), piece, piece + frames * static_cast<size_t>(decoder.channels()));
    return samples;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;

    PcmSound whole;
    const bool decoded = AudioDecoder::decodeAll(data, size, AudioDecoder::Layout::MonoOrStereo, 60.0, &whole);
    if (decoded && (whole.channels < 1 || whole.channels > 2 || whole.sampleRate < AudioDecoder::kMinSampleRate ||
                    whole.sampleRate > AudioDecoder::kMaxSampleRate || whole.samples.empty() ||
                    whole.samples.size() % static_cast<size_t>(whole.channels) != 0))
        abort();

    AudioDecoder stream;
    if (stream.open(data, size, AudioDecoder::Layout::MonoOrStereo)) {
        const std::vector<int16_t> first = streamed(stream);
        if (decoded && (first.size() != whole.samples.size() || stream.channels() != whole.channels))
            abort();
        if (stream.rewind() && streamed(stream) != first)
            abort();
    } else if (decoded) {
        abort();
    }
    return 0;
}
