/*
 * Sets up the root node in two steps, constructor then init, and init reads the window size only
 * once.
 */
#include "scene/TSScene.h"

#include "director/TSDirector.h"

namespace tessera {

TSScene::TSScene()
{
    m_ignoreAnchorPointForPosition = true;
    setAnchorPoint(TSPoint(0.5f, 0.5f));
}

TSScene::~TSScene() = default;

TSScene* TSScene::create()
{
    auto* scene = new TSScene();
    if (!scene->init()) {
        // Not yet autoreleased, so deleting it directly is the only release.
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool TSScene::init()
{
    TSDirector* director = TSDirector::sharedDirector();
    if (!director)
        return false;
    setContentSize(director->getWinSize());
    return true;
}

} // namespace tessera
