/*
 * Ties a script handler id to the lifetime of an object: the constructor stores it with a fresh
 * entry id, and the destructor hands it back to the engine that the shared manager holds, if there
 * is one.
 */
#include "scene/TSScriptSupport.h"

namespace tessera {

namespace {
int s_newEntryId = 0;
} // namespace

TSScriptEngineManager* TSScriptEngineManager::sharedManager()
{
    // Not deleted here, so entries destroyed late in the process can still reach it.
    static TSScriptEngineManager* s_manager = new TSScriptEngineManager();
    return s_manager;
}

TSScriptHandlerEntry::TSScriptHandlerEntry(int handler) : m_handler(handler)
{
    m_entryId = ++s_newEntryId;
}

TSScriptHandlerEntry::~TSScriptHandlerEntry()
{
    // Zero stands for no handler, so such an entry has nothing to give back.
    if (m_handler != 0) {
        ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine) {
            engine->removeScriptHandler(m_handler);
        }
        m_handler = 0;
    }
}

TSTouchScriptHandlerEntry::TSTouchScriptHandlerEntry(int handler, bool isMultiTouches, int priority,
                                                     bool swallowsTouches)
    : TSScriptHandlerEntry(handler), m_isMultiTouches(isMultiTouches), m_priority(priority),
      m_swallowsTouches(swallowsTouches)
{
}

TSTouchScriptHandlerEntry* TSTouchScriptHandlerEntry::create(int handler, bool isMultiTouches, int priority,
                                                             bool swallowsTouches)
{
    TSTouchScriptHandlerEntry* entry =
        new TSTouchScriptHandlerEntry(handler, isMultiTouches, priority, swallowsTouches);
    entry->autorelease();
    return entry;
}

} // namespace tessera
