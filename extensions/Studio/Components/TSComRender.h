#ifndef TESSERA_STUDIO_COMPONENTS_TSCOMRENDER_H
#define TESSERA_STUDIO_COMPONENTS_TSCOMRENDER_H

#include <rapidjson/document.h>

#include "scene/TSComponent.h"

namespace tessera {

class TSNode;

namespace extension {

/**
 * A component that gives a node something to draw: one render node built
 * from its description (a sprite, a tile map, a particle system, an
 * armature, or a touch group holding a UI file's widget tree), kept, and
 * shown as the owner's child while the component is attached to it. Made by
 * name as "TSComRender".
 *
 * Its description: {"classname": the kind of node, "name": ... (optional),
 * "selectedactionname": the armature's movement to play (optional),
 * "fileData": {"path": the main file, "plistFile": a sprite sheet's frame
 * list, "resourceType": 0 (files of their own) or 1 (a sheet's frame)}}.
 * Resource type 0 takes "TSSprite" (a .png), "TSTMXTiledMap" (a .tmx),
 * "TSParticleSystemQuad" (a .plist, placed at the origin), "TSArmature" (a
 * JSON armature file) and "GUIComponent" (a UI file); type 1 takes
 * "TSSprite", the frame named by "path" in the sheet of "plistFile".
 */
class TSComRender : public TSComponent {
public:
    TSComRender();
    /** Releases the render node. */
    ~TSComRender() override;

    static TSComRender* create();

    /** Adds the render node to the owner, unless it already has a parent. */
    void onEnter() override;
    /** Takes the render node off the owner (its actions and schedules stop). */
    void onExit() override;
    /**
     * Builds the render node of a description (a rapidjson::Value) and
     * makes it this component's. False, with the component's node as it
     * was, for a description that names no known kind, lacks its files, or
     * whose files do not give a node.
     */
    bool serialize(void* description) override;

    TSNode* getNode();
    /**
     * Makes `node` the render node (null: none), releasing the one before.
     * While the component is attached, the old node leaves the owner and
     * the new one joins it.
     */
    void setNode(TSNode* node);

    /** Reads and parses a JSON file; false when it cannot be read, is empty or is not JSON. */
    bool readJson(const char* fileName, rapidjson::Document& doc);

private:
    void showNode();
    void hideNode();

    TSNode* m_render;
};

} // namespace extension
} // namespace tessera

#endif
