/*
 * Reads the animations of a UI file and keeps them for lookup by file. The manager makes one
 * ActionObject per list element, which in turn makes ActionNodes bound to widgets under the given
 * root. Each node must have read its frames and found its widget before it gets the unit time,
 * because that call builds its actions.
 */
#include "gui/Timeline.h"

#include <cstring>

#include "gui/JsonValueHelper.h"
#include "gui/TimelineNode.h"

namespace tessera {
namespace extension {

namespace {

// The part of a file name after its last "/".
std::string fileKey(const char* fileName)
{
    if (!fileName)
        return std::string();
    // Folders are dropped: "ui/menu.json" and "menu.json" share the key "menu.json". A null name
    // gives the empty key.
    const char* slash = std::strrchr(fileName, '/');
    return slash ? std::string(slash + 1) : std::string(fileName);
}

} // namespace

ActionObject::ActionObject() : m_actionNodes(TSArray::create()), m_loop(false), m_unitTime(0.1f), m_totalTime(0.0f)
{
    m_actionNodes->retain();
}

ActionObject::~ActionObject()
{
    m_actionNodes->removeAllObjects();
    m_actionNodes->release();
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, TSObject* root)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    setName(json->getStringValue(dic, "name"));
    setLoop(json->getBooleanValue(dic, "loop"));
    setUnitTime(json->getFloatValue(dic, "unittime"));

    // Spans are taken in 64 bits, since the difference of two ints can overflow an int. Starting
    // at 0 keeps a node with frames in descending order from giving a negative length.
    long long longest = 0;
    const rapidjson::Value& nodes = json->getSubValue(dic, "actionnodelist");
    const int nodeCount = JsonValueHelper::sizeOf(nodes);
    for (int i = 0; i < nodeCount; ++i) {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(json->getValueAt(nodes, i), root);
        node->setUnitTime(m_unitTime);
        m_actionNodes->addObject(node);
        long long span = static_cast<long long>(node->getLastFrameIndex()) - node->getFirstFrameIndex();
        if (span > longest)
            longest = span;
    }
    // Nodes spanning frames 0 to 30 and 10 to 60 give a longest span of 50, which at 0.1 seconds
    // per frame makes 5 seconds.
    m_totalTime = float(longest) * m_unitTime;
}

void ActionObject::setUnitTime(float unitTime)
{
    m_unitTime = unitTime;
    for (unsigned int i = 0; i < m_actionNodes->count(); ++i)
        static_cast<ActionNode*>(m_actionNodes->objectAtIndex(i))->setUnitTime(unitTime);
}

ActionManager* ActionManager::sharedManager()
{
    static ActionManager* s_sharedManager = new ActionManager();
    return s_sharedManager;
}

ActionManager::ActionManager() : m_actionDic(TSDictionary::create())
{
    m_actionDic->retain();
}

ActionManager::~ActionManager()
{
    m_actionDic->removeAllObjects();
    m_actionDic->release();
}

void ActionManager::initWithDictionary(const char* fileName, const rapidjson::Value& animation, TSObject* root)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    TSArray* actions = TSArray::create();
    const rapidjson::Value& list = json->getSubValue(animation, "actionlist");
    const int count = JsonValueHelper::sizeOf(list);
    for (int i = 0; i < count; ++i) {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithDictionary(json->getValueAt(list, i), root);
        actions->addObject(action);
    }
    // An empty list is stored as well, so a file read without animations yields an empty array and
    // not null.
    m_actionDic->setObject(actions, fileKey(fileName));
}

TSArray* ActionManager::getActionObjects(const char* fileName) const
{
    return static_cast<TSArray*>(m_actionDic->objectForKey(fileKey(fileName)));
}

} // namespace extension
} // namespace tessera
