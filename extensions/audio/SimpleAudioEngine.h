#ifndef TESSERA_EXTENSIONS_AUDIO_SIMPLEAUDIOENGINE_H
#define TESSERA_EXTENSIONS_AUDIO_SIMPLEAUDIOENGINE_H

#include <cstdint>

namespace TesseraAudio {

/** Class-id interface of the audio classes: a 32-bit id derived from the class's type name. */
class TypeInfo {
public:
    virtual uint32_t getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

/**
 * The one door to sound: background music and sound effects. Resolves music
 * and preload file names through the engine's file utilities, clamps volumes
 * to 0..1 and fills in the defaults of a plain effect; the platform audio
 * engine does the rest. Main thread only.
 */
class SimpleAudioEngine : public TypeInfo {
public:
    /** The one instance, made on the first call and kept until the process ends. */
    static SimpleAudioEngine* sharedEngine();

    uint32_t getClassTypeInfo() override;

    void preloadBackgroundMusic(const char* file);
    void playBackgroundMusic(const char* file, bool loop);
    /** Stops the music; the flag changes nothing. */
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void setBackgroundMusicVolume(float volume);

    float getEffectsVolume();
    void setEffectsVolume(float volume);
    /**
     * Plays an effect given by resource name or path, as it stands; returns
     * its sound id, 0 when nothing plays.
     */
    unsigned int playEffect(const char* file, bool loop, float pitch, float pan, float gain);
    /** Plays once at the natural pitch, centred, at full gain. */
    unsigned int playEffect(const char* file);
    void preloadEffect(const char* file);
    void stopAllEffects();

private:
    SimpleAudioEngine() = default;
    ~SimpleAudioEngine() = default;
};

} // namespace TesseraAudio

#endif
