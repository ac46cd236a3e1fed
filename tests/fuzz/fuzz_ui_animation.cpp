// The "animation" part of a UI file: any bytes are parsed as JSON and handed
// to the action manager over a small widget tree (action tags 0 to 3); then
// every node of every animation is put into the state of several times and
// its spawn is started on its widget and stepped to its end (or at most 200
// steps). Nothing may abort or hang, whatever the frames' order, indices,
// unit time or easing.
#include <cstddef>
#include <cstdint>

#include "actions/TSActionInterval.h"
#include "core/TSAutoreleasePool.h"
#include "gui/JsonValueHelper.h"
#include "gui/Timeline.h"
#include "gui/TimelineNode.h"
#include "gui/UIWidget.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

void playThrough(ActionNode* node, float totalTime)
{
    for (float time : {-1.0f, 0.0f, 0.05f, totalTime / 2, totalTime, totalTime + 1})
        node->updateActionToTimeLine(time);
    TSSpawn* spawn = node->refreshActionProperty();
    TSNode* target = node->getActionNode();
    if (!spawn || !target)
        return;
    spawn->startWithTarget(target);
    for (int i = 0; i < 200 && !spawn->isDone(); ++i)
        spawn->step(0.05f);
    spawn->stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document document;
    JsonValueHelper::parse(document, reinterpret_cast<const char*>(data), size);
    {
        ui::Widget* root = ui::Widget::create();
        for (int tag = 1; tag <= 3; ++tag) {
            ui::Widget* child = ui::Widget::create();
            child->setActionTag(tag);
            root->addChild(child);
        }
        ActionManager* manager = ActionManager::sharedManager();
        manager->initWithDictionary("fuzz/screen.json", document, root);
        TSArray* actions = manager->getActionObjects("screen.json");
        for (unsigned int i = 0; i < actions->count(); ++i) {
            auto* action = static_cast<ActionObject*>(actions->objectAtIndex(i));
            TSArray* nodes = action->getActionNodes();
            for (unsigned int j = 0; j < nodes->count(); ++j)
                playThrough(static_cast<ActionNode*>(nodes->objectAtIndex(j)), action->getTotalTime());
        }
        // The animations go before the tree they point into (with the pool below).
        manager->initWithDictionary("fuzz/screen.json", rapidjson::Value(), nullptr);
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return 0;
}
