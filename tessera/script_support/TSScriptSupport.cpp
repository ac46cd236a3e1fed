/*
 * Keeps the shared engine manager and the entries that own a script handler id. An entry takes the
 * next number from a file-wide counter when built, and when destroyed asks the manager for an
 * engine to release its handler.
 */
#include "script_support/TSScriptSupport.h"

namespace tessera {

namespace {
int s_newEntryId = 0;
} // namespace

TSScriptEngineManager* TSScriptEngineManager::sharedManager()
{
    static TSScriptEngineManager* s_manager = new TSScriptEngineManager();
    return s_manager;
}

TSScriptHandlerEntry::TSScriptHandlerEntry(int handler) : m_nHandler(handler)
{
    // Incremented before use, so the first entry gets 1, not 0.
    m_nEntryId = ++s_newEntryId;
}

TSScriptHandlerEntry::~TSScriptHandlerEntry()
{
    if (m_nHandler != 0) {
        ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine();
        // With no engine installed the handler is simply dropped.
        if (engine) {
            engine->removeScriptHandler(m_nHandler);
        }
        m_nHandler = 0;
    }
}

TSTouchScriptHandlerEntry::TSTouchScriptHandlerEntry(int handler, bool isMultiTouches,
                                                     int priority, bool swallowsTouches)
    : TSScriptHandlerEntry(handler), m_bIsMultiTouches(isMultiTouches), m_nPriority(priority),
      m_bSwallowsTouches(swallowsTouches)
{
}

TSTouchScriptHandlerEntry* TSTouchScriptHandlerEntry::create(int handler, bool isMultiTouches,
                                                             int priority, bool swallowsTouches)
{
    TSTouchScriptHandlerEntry* entry =
        new TSTouchScriptHandlerEntry(handler, isMultiTouches, priority, swallowsTouches);
    entry->autorelease();
    return entry;
}

} // namespace tessera
