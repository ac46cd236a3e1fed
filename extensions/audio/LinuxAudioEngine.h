#ifndef TESSERA_EXTENSIONS_AUDIO_LINUXAUDIOENGINE_H
#define TESSERA_EXTENSIONS_AUDIO_LINUXAUDIOENGINE_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <AL/alc.h>

#include "audio/AudioDecoder.h"

namespace TesseraAudio {

/** One argument or outcome of an audio event: a key with a text, a flag, a sound id or a number. */
class AudioEventField {
public:
    enum class Kind { Text, Flag, Id, Number };

    AudioEventField(const char* key, const char* value) : m_key(key), m_text(value ? value : "") {}
    AudioEventField(const char* key, const std::string& value) : m_key(key), m_text(value) {}
    AudioEventField(const char* key, bool value) : m_key(key), m_kind(Kind::Flag), m_flag(value) {}
    AudioEventField(const char* key, uint32_t value) : m_key(key), m_kind(Kind::Id), m_id(value) {}
    AudioEventField(const char* key, float value) : m_key(key), m_kind(Kind::Number), m_number(value) {}

    const char* key() const { return m_key; }
    Kind kind() const { return m_kind; }
    /** The value of each kind; the others are empty, false or 0. */
    const std::string& text() const { return m_text; }
    bool flag() const { return m_flag; }
    uint32_t id() const { return m_id; }
    float number() const { return m_number; }

private:
    const char* m_key;
    Kind m_kind = Kind::Text;
    std::string m_text;
    bool m_flag = false;
    uint32_t m_id = 0;
    float m_number = 0.0f;
};

/**
 * Receives every call the audio engine takes, on the main thread, after the
 * call has done its work: the event name, then the arguments and the outcome
 * (the sound id of an effect, "error" when the call failed).
 */
using AudioEventSink = std::function<void(const char* event, const std::vector<AudioEventField>& fields)>;

/**
 * The audio engine on Linux. OpenAL plays; FFmpeg decodes ".mp3", ".m4a" and
 * ".aac" files.
 *
 * Effects are decoded whole, mixed down to mono and kept in OpenAL buffers by
 * resolved path, so an effect played again neither decodes nor reads the
 * disk. They play on a pool of sources: pitch is the source pitch, pan places
 * the source on a half circle in front of the listener (-1 hard left, 0 ahead,
 * +1 hard right), and the source gain is the effect's gain times the effects
 * volume. When every source is busy, the effect started longest ago (a
 * one-shot before a looping one) makes room.
 *
 * Music is decoded as it plays by a streaming thread, looped seamlessly when
 * asked: each loop of an MP4 seeks back to its first sample.
 *
 * Every call is reported to the event sink the program installs; none is
 * installed at first.
 *
 * The output device opens on the first call that needs it. Without one (no
 * sound server, no sound card) every call still returns at once and is
 * reported, and nothing sounds; the device's absence is reported once.
 * Everything but the streaming thread runs on the main thread.
 */
class LinuxAudioEngine {
public:
    static constexpr int kEffectVoices = 32;
    /** Effects longer than this are refused. */
    static constexpr double kMaxEffectSeconds = 300.0;

    /** The process's engine, made on first use; its device is closed at exit. */
    static LinuxAudioEngine* shared();

    /** Where events go; an empty sink (the first) drops them. */
    void setEventSink(AudioEventSink sink);

    /** Reads the music file now so that playing it later does not touch the disk. */
    void preloadMusic(const char* path);
    /** Plays the music file from its start, replacing what played before. */
    void playMusic(const char* path, bool loop);
    void stopMusic();
    void setMusicVolume(float volume);

    float getEffectsVolume() const { return m_effectsVolume; }
    /** Also changes the effects playing now. */
    void setEffectsVolume(float volume);
    /**
     * Plays an effect (a resource name or a path); returns its sound id, 0 when
     * nothing plays. A pitch that is not a positive number plays at 1, a pan
     * outside -1..1 is taken as the nearer end (not a number as 0), a negative
     * gain (or not a number) as 0.
     */
    uint32_t playEffect(const char* file, bool loop, float pitch, float pan, float gain);
    /** Decodes the effect now so that its first playEffect is cheap. */
    void preloadEffect(const char* path);
    void stopAllEffects();

    /** Stops all sound and closes the device; later calls are reported and silent. */
    void shutdown();

private:
    struct FileBytes;
    struct Voice {
        unsigned source = 0;
        uint32_t id = 0;
        uint64_t started = 0;
        float gain = 1.0f;
        bool loop = false;
    };

    LinuxAudioEngine() = default;
    ~LinuxAudioEngine() = delete;

    bool ensureDevice();
    void closeDevice();
    /** The effect's buffer, decoding and caching it on first use; 0 and *error when it cannot be had. */
    unsigned effectBuffer(const char* file, std::string* error);
    Voice* pickVoice();
    uint32_t nextSoundId();

    std::shared_ptr<const FileBytes> musicBytes(const std::string& path, std::string* error);
    bool startMusic(std::shared_ptr<const FileBytes> bytes, bool loop, std::string* error);
    void stopMusicStream();
    /** Decodes the next stretch of music into the buffer; false when the music has ended. */
    bool fillMusicBuffer(unsigned buffer);
    /** The streaming thread: refills played buffers until the music ends or is stopped. */
    void streamMusic();

    /** Hands the event to the sink, with an "error" field when error is not empty. */
    void report(const char* event, std::vector<AudioEventField> fields, const std::string& error = std::string());

    AudioEventSink m_sink;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_deviceTried = false;
    float m_effectsVolume = 1.0f;
    float m_musicVolume = 1.0f;

    std::vector<Voice> m_voices;
    std::unordered_map<std::string, unsigned> m_effectBuffers;
    uint32_t m_lastSoundId = 0;
    uint64_t m_voiceStarts = 0;

    std::string m_preloadedMusicPath;
    std::shared_ptr<const FileBytes> m_preloadedMusic;
    std::string m_musicPath;
    std::shared_ptr<const FileBytes> m_musicFile;
    unsigned m_musicSource = 0;
    std::vector<unsigned> m_musicBuffers;
    // Owned by the streaming thread while it runs.
    AudioDecoder m_musicDecoder;
    std::vector<int16_t> m_musicChunk;
    bool m_musicLoop = false;
    bool m_musicEnded = true;
    bool m_musicRewound = false;

    std::thread m_musicThread;
    std::mutex m_musicMutex;
    std::condition_variable m_musicWake;
    bool m_musicStopRequested = false;
};

} // namespace TesseraAudio

#endif
