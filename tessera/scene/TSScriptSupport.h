#ifndef TESSERA_SCRIPT_SUPPORT_TSSCRIPTSUPPORT_H
#define TESSERA_SCRIPT_SUPPORT_TSSCRIPTSUPPORT_H

#include "core/TSObject.h"

namespace tessera {

class TSAcceleration;
class TSLayer;
class TSMenuItem;
class TSNode;
class TSSet;
class TSTouch;

enum ScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2,
};

/**
 * What an optional script engine would offer the engine. None is installed
 * in this program, so none of these operations is ever reached; every hook
 * is guarded by a non-zero handler id or an installed engine.
 */
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    /** An object with a script counterpart is being destroyed. */
    virtual void removeScriptObject(TSObject* object) = 0;
    virtual void removeScriptHandler(int handler) = 0;
    /** A new handler id for a copy of the call-back holding `handler`. */
    virtual int reallocateScriptHandler(int handler) = 0;
    /** `action` is one of the node event kinds (enter, exit, ...). */
    virtual int executeNodeEvent(TSNode* node, int action) = 0;
    virtual int executeMenuItemEvent(TSMenuItem* menuItem) = 0;
    virtual int executeCallFuncActionEvent(TSObject* action, TSObject* target) = 0;
    virtual int executeSchedule(int handler, float dt, TSNode* node) = 0;
    virtual int executeLayerTouchesEvent(TSLayer* layer, int eventType, TSSet* touches) = 0;
    virtual int executeLayerTouchEvent(TSLayer* layer, int eventType, TSTouch* touch) = 0;
    virtual int executeLayerKeypadEvent(TSLayer* layer, int eventType) = 0;
    virtual void executeAccelerometerEvent(TSLayer* layer, TSAcceleration* acceleration) = 0;
    virtual int executeEvent(int handler, const char* eventName, TSObject* eventSource) = 0;
};

/** Holds the installed script engine; in this program there never is one. */
class TSScriptEngineManager {
public:
    /** The process-wide manager, created on first use with no engine. */
    static TSScriptEngineManager* sharedManager();
    ScriptEngineProtocol* getScriptEngine() { return m_scriptEngine; }

private:
    TSScriptEngineManager() = default;
    ScriptEngineProtocol* m_scriptEngine = nullptr;
};

/** A script handler id with a process-unique entry id. */
class TSScriptHandlerEntry : public TSObject {
public:
    ~TSScriptHandlerEntry() override;

    int getHandler() const { return m_handler; }
    int getEntryId() const { return m_entryId; }

protected:
    explicit TSScriptHandlerEntry(int handler);

    int m_handler;
    int m_entryId;
};

/** The script handler of a layer's touches, with its registration settings. */
class TSTouchScriptHandlerEntry : public TSScriptHandlerEntry {
public:
    /** A new entry with the next entry id; autoreleased. */
    static TSTouchScriptHandlerEntry* create(int handler, bool isMultiTouches, int priority, bool swallowsTouches);

    bool isMultiTouches() const { return m_isMultiTouches; }
    int getPriority() const { return m_priority; }
    bool getSwallowsTouches() const { return m_swallowsTouches; }

private:
    TSTouchScriptHandlerEntry(int handler, bool isMultiTouches, int priority, bool swallowsTouches);

    bool m_isMultiTouches;
    int m_priority;
    bool m_swallowsTouches;
};

} // namespace tessera

#endif
