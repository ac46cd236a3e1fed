/*
 * Shifts the nodes of a layer when the top edge of the visible area has moved since the layer was
 * last laid out. A scene from createScene runs fitScene as it enters, fitScene calls
 * fitToVisibleArea on its direct children that are a ScreenFit, and that passes the difference to
 * relayout. The default relayout goes on to fitDialog, which moves the children through raise.
 */
#include "dialogs/ScreenFit.h"

#include <algorithm>

#include "core/TSArray.h"
#include "director/TSDirector.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"

using namespace tessera;

namespace {

/** The visible area's top edge, in design points. */
float visibleTop()
{
    TSDirector* director = TSDirector::sharedDirector();
    return director->getVisibleOrigin().y + director->getVisibleSize().height;
}

/** A scene that fits its layers to the visible area before they enter. */
class FittingScene : public TSScene {
public:
    void onEnter() override
    {
        // Fitted before the base class enters the children, so that they enter at their new
        // places.
        ScreenFit::fitScene(this);
        TSScene::onEnter();
    }
};

bool listed(std::initializer_list<TSNode*> nodes, TSNode* node)
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

} // namespace

ScreenFit::ScreenFit() : m_laidOutTop(visibleTop()) {}

TSScene* ScreenFit::createScene()
{
    auto* scene = new FittingScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

void ScreenFit::fitScene(TSNode* scene)
{
    if (!scene)
        return;
    scene->setContentSize(TSDirector::sharedDirector()->getVisibleSize());
    if (TSArray* children = scene->getChildren())
        for (TSObject* object : *children)
            if (auto* layer = dynamic_cast<ScreenFit*>(object))
                layer->fitToVisibleArea();
}

void ScreenFit::fitToVisibleArea()
{
    const float top = visibleTop();
    if (top == m_laidOutTop)
        return;
    const float rise = top - m_laidOutTop;
    // Stored before the layout runs: a second call at the same height finds no difference and does
    // not add the rise again.
    m_laidOutTop = top;
    relayout(rise);
}

void ScreenFit::relayout(float rise)
{
    if (auto* dialog = dynamic_cast<TSLayer*>(this))
        fitDialog(dialog, rise);
}

void ScreenFit::raise(TSNode* node, float dy)
{
    if (!node || dy == 0.0f)
        return;
    if (!dynamic_cast<TSLayer*>(node)) {
        node->setPositionY(node->getPositionY() + dy);
        return;
    }
    // A layer keeps its own position, so the move goes down to its children, through nested layers
    // as well.
    if (TSArray* children = node->TSNode::getChildren())
        for (TSObject* object : *children)
            raise(static_cast<TSNode*>(object), dy);
}

void ScreenFit::fitDialog(TSLayer* dialog, float rise, std::initializer_list<TSNode*> fromTop,
                          std::initializer_list<TSNode*> fixed)
{
    dialog->setContentSize(TSDirector::sharedDirector()->getVisibleSize());
    if (TSArray* children = dialog->TSNode::getChildren())
        for (TSObject* object : *children) {
            auto* child = static_cast<TSNode*>(object);
            // With a rise of 40, a child in `fromTop` moves 40 and an unlisted one 20. A child in
            // both lists stays put, as `fixed` is checked first.
            if (!listed(fixed, child))
                raise(child, listed(fromTop, child) ? rise : rise / 2);
        }
}
