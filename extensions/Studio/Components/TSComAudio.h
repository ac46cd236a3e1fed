#ifndef TESSERA_STUDIO_COMPONENTS_TSCOMAUDIO_H
#define TESSERA_STUDIO_COMPONENTS_TSCOMAUDIO_H

#include <string>

#include "scene/TSComponent.h"

namespace tessera {
namespace extension {

/**
 * A component that gives a node a sound through the audio facade
 * (TesseraAudio::SimpleAudioEngine): background music, started as soon as
 * its description is read, or a sound effect, preloaded. Leaving its node
 * stops the music and every effect, whoever started them. Made by name as
 * "TSComAudio".
 *
 * Its description: {"classname": "TSBackgroundAudio" (music) or
 * "TSComAudio" (an effect), "name": ... (optional), "loop": 0 or 1 (music
 * only), "fileData": {"path": the sound file, "resourceType": 0}}.
 *
 * The facade lives with the program's platform services: a program using
 * this component links them.
 */
class TSComAudio : public TSComponent {
public:
    TSComAudio();
    ~TSComAudio() override;

    static TSComAudio* create();

    /** Stops the music and all effects. */
    void onExit() override;
    /**
     * Music: preloaded, then played (looping when "loop" is not 0);
     * an effect: preloaded. False, with nothing asked of the facade, for a
     * null description, one without "classname", "fileData" or "path", a
     * resource type other than 0 or another class name.
     */
    bool serialize(void* description) override;

    /** Preloads the music; the file becomes this component's, the loop flag false. */
    void preloadBackgroundMusic(const char* file);
    /** Plays the music; the component's file and loop flag stay as they are. */
    void playBackgroundMusic(const char* file, bool loop);
    void stopBackgroundMusic(bool releaseData);
    /** Preloads the effect; the file becomes this component's, the loop flag false. */
    void preloadEffect(const char* file);
    void stopAllEffects();

    void setFile(const char* file);
    const char* getFile() const { return m_filePath.c_str(); }
    void setLoop(bool loop);
    bool isLoop() const { return m_loop; }

private:
    std::string m_filePath;
    bool m_loop;
};

} // namespace extension
} // namespace tessera

#endif
