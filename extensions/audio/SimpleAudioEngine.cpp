/*
 * Forwards the game's sound calls to the one LinuxAudioEngine, adapting arguments on the way and
 * keeping no audio state here. Music and preload names become full paths first, volumes are
 * clamped, and playEffect hands its name and numbers on untouched.
 */
#include "audio/SimpleAudioEngine.h"

#include <string>
#include <typeinfo>

#include "audio/LinuxAudioEngine.h"
#include "core/TSTypeInfo.h"
#include "files/TSFileUtils.h"

using tessera::TSFileUtils;

namespace TesseraAudio {

namespace {

std::string resolved(const char* file)
{
    return TSFileUtils::sharedFileUtils()->fullPathForFilename(file);
}

// Less than 1 or else 1, then at least 0: not a number becomes 1.
float clampedVolume(float volume)
{
    // The comparison is false for not a number, which selects 1; testing for greater than 1
    // instead would let it through. So 1.5 gives 1, while -0.25 passes here and is raised to 0
    // below.
    float clamped = volume < 1.0f ? volume : 1.0f;
    if (clamped < 0.0f)
        clamped = 0.0f;
    return clamped;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    // Never deleted, so the pointer stays valid even for code running during static destruction.
    static SimpleAudioEngine* const instance = new SimpleAudioEngine();
    return instance;
}

uint32_t SimpleAudioEngine::getClassTypeInfo()
{
    // Hashed once; the text of typeid names is compiler-specific, so the id is unsuitable for
    // saved data.
    static const uint32_t id = tessera::tsHashTypeName(typeid(SimpleAudioEngine).name());
    return id;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* file)
{
    // The temporary path lives only until this statement ends, so its pointer must not outlive the
    // call.
    LinuxAudioEngine::shared()->preloadMusic(resolved(file).c_str());
}

void SimpleAudioEngine::playBackgroundMusic(const char* file, bool loop)
{
    LinuxAudioEngine::shared()->playMusic(resolved(file).c_str(), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData)
{
    LinuxAudioEngine::shared()->stopMusic();
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    stopBackgroundMusic(false);
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    LinuxAudioEngine::shared()->setMusicVolume(clampedVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    return LinuxAudioEngine::shared()->getEffectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    LinuxAudioEngine::shared()->setEffectsVolume(clampedVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* file, bool loop, float pitch, float pan, float gain)
{
    return LinuxAudioEngine::shared()->playEffect(file, loop, pitch, pan, gain);
}

unsigned int SimpleAudioEngine::playEffect(const char* file)
{
    return playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

void SimpleAudioEngine::preloadEffect(const char* file)
{
    LinuxAudioEngine::shared()->preloadEffect(resolved(file).c_str());
}

void SimpleAudioEngine::stopAllEffects()
{
    LinuxAudioEngine::shared()->stopAllEffects();
}

} // namespace TesseraAudio
