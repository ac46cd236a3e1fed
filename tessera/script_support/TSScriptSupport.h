#ifndef TESSERA_SCRIPT_SUPPORT_TSSCRIPTSUPPORT_H
#define TESSERA_SCRIPT_SUPPORT_TSSCRIPTSUPPORT_H

namespace tessera {

class TSObject;

enum ScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2,
};

/** What an optional script engine would offer the engine. None is installed. */
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObject(TSObject* object) = 0;
    virtual void removeScriptHandler(int handler) = 0;
};

/** Holds the installed script engine; in this program there never is one. */
class TSScriptEngineManager {
public:
    static TSScriptEngineManager* sharedManager();
    ScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }

private:
    TSScriptEngineManager() = default;
    ScriptEngineProtocol* m_pScriptEngine = nullptr;
};

} // namespace tessera

#endif
