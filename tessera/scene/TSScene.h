#ifndef TESSERA_LAYERS_SCENES_TRANSITIONS_NODES_TSSCENE_H
#define TESSERA_LAYERS_SCENES_TRANSITIONS_NODES_TSSCENE_H

#include "scene/TSNode.h"

namespace tessera {

/**
 * The root node that the director runs: window-sized, positioned by its
 * origin (the anchor point is ignored for its position).
 */
class TSScene : public TSNode {
public:
    TSScene();
    ~TSScene() override;

    /** A new scene, autoreleased; null when init fails. */
    static TSScene* create();

    /** Content size = the director's window size; false without a director. */
    bool init() override;
};

} // namespace tessera

#endif
