/*
 * Plays short effects and one streamed music track through OpenAL, and reports what it does to an
 * optional event sink. An effect is decoded whole, kept in a buffer cached by full path and played
 * on one of a pool of voices. Music is decoded in chunks: startMusic fills the first buffers, then
 * a thread running streamMusic refills the played ones until stopMusicStream joins it. While that
 * thread runs, the music decoder and its chunk belong to it, so other code must join it before
 * touching them. Play and preload calls go through ensureDevice, which tries to open the output
 * once.
 */
#include "audio/LinuxAudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <AL/al.h>
#include <AL/alext.h>

#include "files/TSFileUtils.h"
#include "platform/TSCommon.h"

using tessera::TSFileUtils;
using tessera::tsLog;

namespace TesseraAudio {

namespace {

// Music streams through this many buffers of this many frames each: at
// 44.1 kHz about 0.19 s a buffer, 0.74 s ahead in all.
constexpr int kMusicBufferCount = 4;
constexpr size_t kMusicChunkFrames = 8192;
// How often the streaming thread looks for played buffers.
constexpr std::chrono::milliseconds kMusicPoll(20);
constexpr float kHalfPi = 1.57079632679489662f;

float playablePitch(float pitch)
{
    return std::isfinite(pitch) && pitch > 0.0f ? pitch : 1.0f;
}

float playablePan(float pan)
{
    // NaN is tested first because clamp would hand it back unchanged; infinities clamp to the
    // nearer side.
    return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
}

float playableGain(float gain)
{
    return gain > 0.0f ? gain : 0.0f; // not a number compares false
}

} // namespace

// The decoder reads straight from these bytes, so they are shared by pointer: the preloaded slot
// and the playing track can hold the same copy, and it lives until both let go.
struct LinuxAudioEngine::FileBytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    std::string path;
};

LinuxAudioEngine* LinuxAudioEngine::shared()
{
    // The engine is made on the first call and never deleted; the exit handler joins the music
    // thread and frees the device instead.
    static LinuxAudioEngine* const engine = [] {
        auto* made = new LinuxAudioEngine();
        // Before the sound library's own teardown, which runs after the program's exit handlers.
        std::atexit([] { shared()->shutdown(); });
        return made;
    }();
    return engine;
}

void LinuxAudioEngine::setEventSink(AudioEventSink sink)
{
    m_sink = std::move(sink);
}

void LinuxAudioEngine::report(const char* event, std::vector<AudioEventField> fields, const std::string& error)
{
    if (!m_sink)
        return;
    // The error goes last, and only when there is one, so a sink can take its absence as success
    // or as no device.
    if (!error.empty())
        fields.emplace_back("error", error);
    m_sink(event, fields);
}

bool LinuxAudioEngine::ensureDevice()
{
    if (m_device)
        return true;
    // A failed attempt is remembered, so later calls return at once instead of probing the device
    // again.
    if (m_deviceTried)
        return false;
    m_deviceTried = true;

    const char* reason = nullptr;
    m_device = alcOpenDevice(nullptr);
    if (!m_device) {
        reason = "no output device";
    } else {
        m_context = alcCreateContext(m_device, nullptr);
        if (!m_context || !alcMakeContextCurrent(m_context))
            reason = "no audio context";
    }
    if (reason) {
        closeDevice();
        tsLog("audio: %s, sound is off", reason);
        report("device", {{"state", "unavailable"}, {"reason", reason}});
        return false;
    }

    // Clears an error left from before, so that the checks below judge only the calls they follow.
    alGetError();
    alDistanceModel(AL_NONE); // pan by direction only, never by distance
    for (int i = 0; i < kEffectVoices; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // Running out of sources is no failure: the pool just stays smaller than kEffectVoices.
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        Voice voice;
        voice.source = source;
        m_voices.push_back(voice);
    }
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR) {
        m_musicSource = source;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // A volume set before the device was open had no source to act on, so it is applied here.
        alSourcef(source, AL_GAIN, playableGain(m_musicVolume));
        ALuint buffers[kMusicBufferCount] = {};
        alGenBuffers(kMusicBufferCount, buffers);
        // Without all the buffers the list stays empty, and startMusic then refuses to play.
        if (alGetError() == AL_NO_ERROR)
            m_musicBuffers.assign(buffers, buffers + kMusicBufferCount);
    }
    if (m_voices.empty())
        tsLog("audio: no source for effects");
    return true;
}

// Also cleans up after a half-done ensureDevice, so each handle is tested. Sources go before
// buffers, since OpenAL refuses to delete a buffer still attached to a source, and the context
// goes before its device.
void LinuxAudioEngine::closeDevice()
{
    if (m_context) {
        for (Voice& voice : m_voices) {
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, 0);
            alDeleteSources(1, &voice.source);
        }
        if (m_musicSource)
            alDeleteSources(1, &m_musicSource);
        if (!m_musicBuffers.empty())
            alDeleteBuffers(static_cast<ALsizei>(m_musicBuffers.size()), m_musicBuffers.data());
        for (const auto& entry : m_effectBuffers)
            alDeleteBuffers(1, &entry.second);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device)
        alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_voices.clear();
    m_effectBuffers.clear();
    m_musicSource = 0;
    m_musicBuffers.clear();
}

void LinuxAudioEngine::shutdown()
{
    // The streaming thread uses the device and the music source, so it has to be joined before
    // they are freed.
    stopMusicStream();
    closeDevice();
    // Keeps a later play call from opening the device again during exit.
    m_deviceTried = true;
    m_preloadedMusic.reset();
    m_preloadedMusicPath.clear();
}

// ---------------------------------------------------------------------------
// Effects

unsigned LinuxAudioEngine::effectBuffer(const char* file, std::string* error)
{
    // The full path is the key, so two names that resolve to the same file share one buffer.
    // Failures are not cached: the next call reads the file again.
    const std::string path = TSFileUtils::sharedFileUtils()->fullPathForFilename(file ? file : "");
    const auto cached = m_effectBuffers.find(path);
    if (cached != m_effectBuffers.end())
        return cached->second;

    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(TSFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
    if (!bytes) {
        *error = "cannot read the file";
        return 0;
    }
    PcmSound sound;
    // Mono is required for panning, since OpenAL positions only single-channel buffers and plays
    // stereo ones as they are.
    if (!AudioDecoder::decodeAll(bytes.get(), size, AudioDecoder::Layout::Mono, kMaxEffectSeconds, &sound, error,
                                 path))
        return 0;

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        *error = "no audio buffer";
        return 0;
    }
    // OpenAL copies the samples, so the decoded sound may go at return. The size is in bytes: one
    // second at 44100 Hz is 88200.
    alBufferData(buffer, AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(int16_t)), sound.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        *error = "audio buffer refused the samples";
        return 0;
    }
    m_effectBuffers.emplace(path, buffer);
    return buffer;
}

// Returns a voice that is not playing or paused if there is one; otherwise stops the oldest
// one-shot, and takes a loop only when all voices loop. With voices started as 3 (loop), 5 and 8
// (one-shots), number 5 is taken. Null only when the pool is empty.
LinuxAudioEngine::Voice* LinuxAudioEngine::pickVoice()
{
    Voice* oldestOneShot = nullptr;
    Voice* oldest = nullptr;
    for (Voice& voice : m_voices) {
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED)
            return &voice;
        if (!voice.loop && (!oldestOneShot || voice.started < oldestOneShot->started))
            oldestOneShot = &voice;
        if (!oldest || voice.started < oldest->started)
            oldest = &voice;
    }
    Voice* taken = oldestOneShot ? oldestOneShot : oldest;
    // OpenAL does not let a playing source change its buffer, so the voice is stopped before
    // playEffect reuses it.
    if (taken)
        alSourceStop(taken->source);
    return taken;
}

uint32_t LinuxAudioEngine::nextSoundId()
{
    if (++m_lastSoundId == 0) // 0 means "nothing plays"
        ++m_lastSoundId;
    return m_lastSoundId;
}

uint32_t LinuxAudioEngine::playEffect(const char* file, bool loop, float pitch, float pan, float gain)
{
    uint32_t id = 0;
    std::string error;
    if (ensureDevice()) {
        const unsigned buffer = effectBuffer(file, &error);
        Voice* voice = buffer ? pickVoice() : nullptr;
        if (voice) {
            // Pan becomes a point on a unit circle around the listener: 0 gives (0, 0, -1),
            // straight ahead, 1 gives (1, 0, 0), fully right, and 0.5 lies 45 degrees between.
            const float angle = playablePan(pan) * kHalfPi;
            alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            alSourcef(voice->source, AL_PITCH, playablePitch(pitch));
            alSource3f(voice->source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
            // The sound's own gain is kept apart from the effects volume so setEffectsVolume can
            // rescale it: gain 0.5 at volume 0.4 plays at 0.2, and at volume 1 it returns to 0.5.
            voice->gain = playableGain(gain);
            alSourcef(voice->source, AL_GAIN, voice->gain * playableGain(m_effectsVolume));
            alSourcePlay(voice->source);
            voice->id = id = nextSoundId();
            voice->loop = loop;
            voice->started = ++m_voiceStarts;
        } else if (buffer) {
            error = "no source for effects";
        }
        // With no device the error stays empty, so a silent machine does not log a line for each
        // effect.
        if (!error.empty())
            tsLog("audio: cannot play effect %s: %s", file ? file : "(null)", error.c_str());
    }
    if (m_sink)
        report("effect_play",
               {{"name", file ? file : ""},
                {"loop", loop},
                {"pitch", pitch},
                {"pan", pan},
                {"gain", gain},
                {"id", id}},
               error);
    return id;
}

void LinuxAudioEngine::preloadEffect(const char* path)
{
    std::string error;
    if (ensureDevice() && !effectBuffer(path, &error))
        tsLog("audio: cannot preload effect %s: %s", path ? path : "(null)", error.c_str());
    if (m_sink)
        report("effect_preload", {{"path", path ? path : ""}}, error);
}

void LinuxAudioEngine::stopAllEffects()
{
    for (Voice& voice : m_voices)
        alSourceStop(voice.source);
    report("effects_stop_all", {});
}

void LinuxAudioEngine::setEffectsVolume(float volume)
{
    m_effectsVolume = volume;
    const float scale = playableGain(volume);
    for (Voice& voice : m_voices)
        alSourcef(voice.source, AL_GAIN, voice.gain * scale);
    if (m_sink)
        report("effects_volume", {{"volume", volume}});
}

// ---------------------------------------------------------------------------
// Music

std::shared_ptr<const LinuxAudioEngine::FileBytes> LinuxAudioEngine::musicBytes(const std::string& path,
                                                                                std::string* error)
{
    // Paths are compared as given, not resolved. The last started track keeps its bytes after a
    // stop, so playing it again reads no file.
    if (m_preloadedMusic && path == m_preloadedMusicPath)
        return m_preloadedMusic;
    if (m_musicFile && path == m_musicPath)
        return m_musicFile;
    auto file = std::make_shared<FileBytes>();
    unsigned long size = 0;
    file->data.reset(TSFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
    file->size = size;
    file->path = path;
    if (!file->data) {
        *error = "cannot read the file";
        return nullptr;
    }
    return file;
}

void LinuxAudioEngine::preloadMusic(const char* path)
{
    const std::string file = path ? path : "";
    std::string error;
    if (ensureDevice()) {
        auto bytes = musicBytes(file, &error);
        if (bytes) {
            m_preloadedMusicPath = file;
            m_preloadedMusic = std::move(bytes);
        } else {
            tsLog("audio: cannot preload music %s: %s", file.c_str(), error.c_str());
        }
    }
    if (m_sink)
        report("music_preload", {{"path", file}}, error);
}

void LinuxAudioEngine::playMusic(const char* path, bool loop)
{
    const std::string file = path ? path : "";
    std::string error;
    if (ensureDevice()) {
        // The file is read before the old track stops, so that track plays on during the read. It
        // stops even if the read fails.
        auto bytes = musicBytes(file, &error);
        stopMusicStream();
        // Set only on success, so that m_musicPath keeps naming the file whose bytes m_musicFile
        // holds.
        if (bytes && startMusic(std::move(bytes), loop, &error))
            m_musicPath = file;
        if (!error.empty())
            tsLog("audio: cannot play music %s: %s", file.c_str(), error.c_str());
    }
    if (m_sink)
        report("music_play", {{"path", file}, {"loop", loop}}, error);
}

void LinuxAudioEngine::stopMusic()
{
    stopMusicStream();
    report("music_stop", {});
}

void LinuxAudioEngine::setMusicVolume(float volume)
{
    m_musicVolume = volume;
    if (m_musicSource)
        alSourcef(m_musicSource, AL_GAIN, playableGain(volume));
    if (m_sink)
        report("music_volume", {{"volume", volume}});
}

bool LinuxAudioEngine::startMusic(std::shared_ptr<const FileBytes> bytes, bool loop, std::string* error)
{
    if (!m_musicSource || m_musicBuffers.empty()) {
        *error = "no source for music";
        return false;
    }
    if (!m_musicDecoder.open(bytes->data.get(), bytes->size, AudioDecoder::Layout::MonoOrStereo, error,
                             bytes->path))
        return false;
    // Keeps the bytes alive for the decoder, which reads them in place while the music streams.
    m_musicFile = std::move(bytes);
    m_musicLoop = loop;
    m_musicEnded = false;
    m_musicRewound = false;
    m_musicChunk.resize(kMusicChunkFrames * static_cast<size_t>(m_musicDecoder.channels()));

    // The first buffers are decoded here so that the music starts at once.
    int queued = 0;
    // A short track fills fewer buffers: 20000 frames without looping give 8192, 8192 and 3616,
    // and the fourth is never queued.
    for (ALuint buffer : m_musicBuffers) {
        if (!fillMusicBuffer(buffer))
            break;
        alSourceQueueBuffers(m_musicSource, 1, &buffer);
        ++queued;
    }
    if (queued == 0) {
        m_musicDecoder.close();
        m_musicFile.reset();
        *error = "no samples";
        return false;
    }
    alSourcePlay(m_musicSource);
    // Reset before the thread exists; a flag left from the last stop would end the new thread at
    // once.
    m_musicStopRequested = false;
    m_musicThread = std::thread(&LinuxAudioEngine::streamMusic, this);
    return true;
}

// Fills one buffer, wrapping around as often as a looping track needs. A loop of 3000 frames gives
// 3000, 3000 and 2192, and the next buffer goes on from frame 2192. The buffer must be off the
// queue. False means nothing was left to play, and the buffer is unchanged.
bool LinuxAudioEngine::fillMusicBuffer(unsigned buffer)
{
    const size_t channels = static_cast<size_t>(m_musicDecoder.channels());
    size_t frames = 0;
    while (frames < kMusicChunkFrames && !m_musicEnded) {
        const size_t got =
            m_musicDecoder.read(m_musicChunk.data() + frames * channels, kMusicChunkFrames - frames);
        frames += got;
        if (got > 0)
            m_musicRewound = false;
        if (frames == kMusicChunkFrames)
            break;
        // The file has ended: start it again when looping, unless it gave nothing since the last start.
        if (!m_musicLoop || m_musicRewound || !m_musicDecoder.rewind())
            m_musicEnded = true;
        m_musicRewound = true;
    }
    if (frames == 0)
        return false;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, m_musicChunk.data(),
                 static_cast<ALsizei>(frames * channels * sizeof(int16_t)), m_musicDecoder.sampleRate());
    return true;
}

void LinuxAudioEngine::streamMusic()
{
    std::unique_lock<std::mutex> lock(m_musicMutex);
    while (!m_musicStopRequested) {
        // The mutex guards only the stop flag, so it is not held during decoding and a stop
        // request need not wait for it.
        lock.unlock();
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(m_device, ALC_CONNECTED, 1, &connected);
        if (!connected) {
            tsLog("audio: the output device is gone, the music stops");
            return;
        }
        ALint processed = 0;
        alGetSourcei(m_musicSource, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_musicSource, 1, &buffer);
            // At the end of the track a played buffer is not queued again, so the queue shrinks to
            // zero and the thread finishes.
            if (fillMusicBuffer(buffer))
                alSourceQueueBuffers(m_musicSource, 1, &buffer);
        }
        ALint queued = 0;
        ALint state = AL_STOPPED;
        alGetSourcei(m_musicSource, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(m_musicSource, AL_SOURCE_STATE, &state);
        if (queued == 0)
            return; // played to the end
        if (state != AL_PLAYING)
            alSourcePlay(m_musicSource); // the queue ran dry before we refilled it
        lock.lock();
        // Sleeps for one poll, or less when stopMusicStream wakes it; the predicate catches a stop
        // requested before the wait began.
        m_musicWake.wait_for(lock, kMusicPoll, [this] { return m_musicStopRequested; });
    }
}

void LinuxAudioEngine::stopMusicStream()
{
    // A thread that ended by itself is still joinable, and must be joined before startMusic
    // assigns a new one.
    if (m_musicThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_musicMutex);
            m_musicStopRequested = true;
        }
        m_musicWake.notify_all();
        m_musicThread.join();
    }
    if (m_musicSource) {
        alSourceStop(m_musicSource);
        // Detaching takes all buffers off the queue, played or not, so startMusic can fill them
        // again.
        alSourcei(m_musicSource, AL_BUFFER, 0);
    }
    m_musicDecoder.close();
    m_musicEnded = true;
}

} // namespace TesseraAudio
