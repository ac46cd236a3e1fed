/*
 * Turns a component description into calls on the shared audio engine and remembers one file path
 * and loop flag for the component. serialize() chooses by class name: music is preloaded and
 * started at once, an effect is only preloaded. What is playing is the engine's state, not the
 * component's, so onExit() stops sound for the whole engine.
 */
#include "Studio/Components/TSComAudio.h"

#include <cstring>

#include "SimpleAudioEngine.h"
#include "Studio/Components/componentClasses.h"
#include "Studio/Components/componentDescription.h"
#include "gui/JsonValueHelper.h"

namespace tessera {
namespace extension {

namespace {

TesseraAudio::SimpleAudioEngine* audio()
{
    return TesseraAudio::SimpleAudioEngine::sharedEngine();
}

} // namespace

TSComAudio::TSComAudio() : m_loop(false)
{
    m_name = "TSComAudio";
}

TSComAudio::~TSComAudio() = default;

TSComAudio* TSComAudio::create()
{
    return createComponent<TSComAudio>();
}

void TSComAudio::onExit()
{
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool TSComAudio::serialize(void* description)
{
    const char* className = readComponentClassName(this, description);
    if (!className)
        return false;
    ComponentFiles files;
    if (!readComponentFiles(description, &files) || !files.hasPath || files.resourceType != 0)
        return false;
    if (std::strcmp(className, "TSBackgroundAudio") == 0) {
        preloadBackgroundMusic(files.path.c_str());
        const rapidjson::Value& root = *static_cast<const rapidjson::Value*>(description);
        // Has to follow preloadBackgroundMusic(), which resets the flag to false. With "loop": 1
        // the flag goes to false, then to true, and playback gets true; set before the preload,
        // the value would be lost.
        setLoop(JsonValueHelper::sharedHelper()->getIntValue(root, "loop", 0) != 0);
        playBackgroundMusic(files.path.c_str(), m_loop);
        return true;
    }
    if (std::strcmp(className, "TSComAudio") == 0) {
        preloadEffect(files.path.c_str());
        return true;
    }
    return false;
}

void TSComAudio::preloadBackgroundMusic(const char* file)
{
    audio()->preloadBackgroundMusic(file);
    setFile(file);
    setLoop(false);
}

void TSComAudio::playBackgroundMusic(const char* file, bool loop)
{
    audio()->playBackgroundMusic(file, loop);
}

void TSComAudio::stopBackgroundMusic(bool releaseData)
{
    audio()->stopBackgroundMusic(releaseData);
}

void TSComAudio::preloadEffect(const char* file)
{
    audio()->preloadEffect(file);
    setFile(file);
    setLoop(false);
}

void TSComAudio::stopAllEffects()
{
    audio()->stopAllEffects();
}

void TSComAudio::setFile(const char* file)
{
    // Null is stored as an empty path, because assigning a null pointer to a std::string is
    // undefined.
    m_filePath.assign(file ? file : "");
}

void TSComAudio::setLoop(bool loop)
{
    m_loop = loop;
}

} // namespace extension
} // namespace tessera

extern "C" tessera::TSObject* tsCreateComAudio()
{
    return tessera::extension::TSComAudio::create();
}
