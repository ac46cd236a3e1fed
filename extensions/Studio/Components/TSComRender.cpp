/*
 * Builds one drawable node from a component description and keeps it as the owner's child while
 * the component is attached. serialize() reads the class name and files, lets a helper for that
 * kind of node build it, and passes the result to setNode(). The component holds its own reference
 * in m_render, so the node survives being taken off the owner in onExit() and can be added again
 * in onEnter().
 */
#include "Studio/Components/TSComRender.h"

#include <cstring>
#include <string>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Components/componentClasses.h"
#include "Studio/Components/componentDescription.h"
#include "gui/JsonValueHelper.h"
#include "gui/UITouchGroup.h"
#include "gui/UIWidget.h"
#include "gui/readers/GUIReader.h"
#include "particles/TSParticleSystemQuad.h"
#include "platform/TSCommon.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "tilemaps/TSTMXTiledMap.h"

namespace tessera {
namespace extension {

namespace {

bool contains(const std::string& path, const char* part)
{
    // Matches anywhere in the path, not only at its end, and is case-sensitive: "hero.PNG" does
    // not contain ".png".
    return path.find(part) != std::string::npos;
}

/** The armature of a JSON armature file, playing `movement` when one is named; null when the file gives none. */
TSNode* armatureFrom(TSComRender* component, const std::string& path, const char* movement)
{
    rapidjson::Document document;
    if (!component->readJson(path.c_str(), document)) {
        tsLog("read json file[%s] error!\n", path.c_str());
        return nullptr;
    }
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // Only the first entry of "armature_data" is looked at; its name is the key for creating the
    // armature below.
    const char* name =
        json->getStringValue(json->getValueFromArray(document, "armature_data", 0), "name", nullptr);
    if (!name) {
        tsLog("armature file %s names no armature", path.c_str());
        return nullptr;
    }
    // The file's data must be registered before TSArmature::create(), which is given only a name
    // and no file.
    TSArmatureDataManager::sharedArmatureDataManager()->addArmatureFileInfo(path.c_str());
    TSArmature* armature = TSArmature::create(name);
    if (armature && movement && armature->getAnimation())
        armature->getAnimation()->play(movement, -1, -1, -1, 10000);
    return armature;
}

/** A touch group holding the widget tree of a UI file; null when the file gives no tree. */
TSNode* widgetsFrom(const std::string& path)
{
    ui::Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(path.c_str(), "");
    if (!root)
        return nullptr;
    ui::TouchGroup* group = ui::TouchGroup::create();
    if (group)
        group->addWidget(root);
    return group;
}

/** The sprite of a sheet's frame: the sheet's image is its frame list's name up to ".plist", then ".png". */
TSNode* sheetSpriteFrom(const ComponentFiles& files)
{
    // The first ".plist" marks the cut. For "ui/hero.plist" it is found at 7, so substr(0, 7)
    // gives "ui/hero" and the image is "ui/hero.png".
    const size_t plist = files.plistFile.find(".plist");
    if (!files.hasPlistFile || plist == std::string::npos || !files.hasPath)
        return nullptr;
    const std::string texture = files.plistFile.substr(0, plist) + ".png";
    // Loads the sheet's frames first, since the sprite is then created from a frame name alone;
    // here files.path holds that name, not a file.
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(files.plistFile.c_str(),
                                                                          texture.c_str());
    return TSSprite::createWithSpriteFrameName(files.path.c_str());
}

// Handles resource type 0, choosing the builder by class name. An unknown class, a missing path or
// a path without the expected extension gives null, which serialize() reports as false. The
// movement matters only to armatures.
TSNode* ownFileNodeFrom(TSComRender* component, const char* className, const ComponentFiles& files,
                        const char* movement)
{
    if (!files.hasPath)
        return nullptr;
    const std::string& path = files.path;
    if (std::strcmp(className, "TSSprite") == 0)
        return contains(path, ".png") ? TSSprite::create(path.c_str()) : nullptr;
    if (std::strcmp(className, "TSTMXTiledMap") == 0)
        return contains(path, ".tmx") ? TSTMXTiledMap::create(path.c_str()) : nullptr;
    if (std::strcmp(className, "TSParticleSystemQuad") == 0) {
        TSParticleSystemQuad* particles =
            contains(path, ".plist") ? TSParticleSystemQuad::create(path.c_str()) : nullptr;
        if (particles)
            particles->setPosition(TSPoint(0, 0));
        return particles;
    }
    if (std::strcmp(className, "TSArmature") == 0)
        return armatureFrom(component, path, movement);
    if (std::strcmp(className, "GUIComponent") == 0)
        return widgetsFrom(path);
    return nullptr;
}

} // namespace

TSComRender::TSComRender() : m_render(nullptr)
{
    m_name = "TSComRender";
}

TSComRender::~TSComRender()
{
    // Balances the retain in setNode(); a parent that still has the node keeps it alive through
    // its own reference.
    TS_SAFE_RELEASE(m_render);
}

TSComRender* TSComRender::create()
{
    return createComponent<TSComRender>();
}

void TSComRender::onEnter()
{
    showNode();
}

void TSComRender::onExit()
{
    hideNode();
}

void TSComRender::showNode()
{
    // A node that already has a parent is left where it is, which also makes a second call
    // harmless.
    if (m_owner && m_render && !m_render->getParent())
        m_owner->addChild(m_render);
}

void TSComRender::hideNode()
{
    // Removes the node only from the owner itself, so one that was moved under another parent
    // stays there. The true asks for cleanup of its actions and schedules.
    if (m_owner && m_render && m_render->getParent() == m_owner)
        m_owner->removeChild(m_render, true);
}

bool TSComRender::serialize(void* description)
{
    const char* className = readComponentClassName(this, description);
    if (!className)
        return false;
    ComponentFiles files;
    if (!readComponentFiles(description, &files) || (!files.hasPath && !files.hasPlistFile))
        return false;
    const rapidjson::Value& root = *static_cast<const rapidjson::Value*>(description);
    const char* movement = JsonValueHelper::sharedHelper()->getStringValue(root, "selectedactionname", nullptr);

    TSNode* node = nullptr;
    if (files.resourceType == 0)
        node = ownFileNodeFrom(this, className, files, movement);
    else if (files.resourceType == 1 && std::strcmp(className, "TSSprite") == 0)
        node = sheetSpriteFrom(files);
    // Returning before setNode() leaves the previous render node in place when nothing could be
    // built.
    if (!node)
        return false;
    setNode(node);
    return true;
}

TSNode* TSComRender::getNode()
{
    return m_render;
}

void TSComRender::setNode(TSNode* node)
{
    // Without this check, setting the same node again would release it before retaining it, and
    // that release could destroy it.
    if (node == m_render)
        return;
    // Attached, the component shows its node as the owner's child.
    hideNode();
    TS_SAFE_RELEASE(m_render);
    // The order matters: hideNode() needs the old pointer to take the old node off the owner, and
    // showNode() needs the new one. The new node is retained before it is shown, so the
    // component's hold does not depend on having an owner.
    m_render = node;
    TS_SAFE_RETAIN(m_render);
    showNode();
}

bool TSComRender::readJson(const char* fileName, rapidjson::Document& doc)
{
    return readJsonFile(fileName, doc);
}

} // namespace extension
} // namespace tessera

extern "C" tessera::TSObject* tsCreateComRender()
{
    return tessera::extension::TSComRender::create();
}
