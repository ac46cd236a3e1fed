#include "script_support/TSScriptSupport.h"

namespace tessera {

TSScriptEngineManager* TSScriptEngineManager::sharedManager()
{
    static TSScriptEngineManager* s_manager = new TSScriptEngineManager();
    return s_manager;
}

} // namespace tessera
