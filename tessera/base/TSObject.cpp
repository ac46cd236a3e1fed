/*
 * Shared base of the engine's objects, built around a reference count. A new object starts with
 * one reference belonging to its creator, and release deletes it when the count reaches zero;
 * autorelease hands it to the pool manager instead. On destruction the object leaves the pool if
 * it is still counted there, and the script engine is then told to drop it.
 */
#include "base/TSObject.h"

#include "base/TSAutoreleasePool.h"
#include "base/TSDataVisitor.h"
#include "script_support/TSScriptSupport.h"

namespace tessera {

std::atomic<unsigned int> TSObject::s_uObjectCount{0};

TSObject* TSCopying::copyWithZone(CopyZone*)
{
    return nullptr;
}

TSObject::TSObject()
    : m_uID(++s_uObjectCount)
    , m_nLuaID(0)
    , m_uReference(1)
    , m_uAutoReleaseCount(0)
{
}

// A copy gets its own id and a fresh reference count of one.
TSObject::TSObject(const TSObject&)
    : TSObject()
{
}

TSObject& TSObject::operator=(const TSObject& other)
{
    TSCopying::operator=(other);
    return *this;
}

TSObject::~TSObject()
{
    // Only reachable when released more often than retained while pooled:
    // take the object out of the pool without releasing it again.
    if (m_uAutoReleaseCount > 0)
        AutoreleasePoolManager::sharedPoolManager()->removeObject(this);

    ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine && (m_nLuaID != 0 || engine->getScriptType() == kScriptTypeJavascript))
        engine->removeScriptObject(this);
}

void TSObject::release()
{
    if (--m_uReference == 0)
        delete this;
}

TSObject* TSObject::autorelease()
{
    AutoreleasePoolManager::sharedPoolManager()->addObject(this);
    return this;
}

TSObject* TSObject::copy()
{
    return copyWithZone(nullptr);
}

bool TSObject::isEqual(const TSObject* other)
{
    return this == other;
}

void TSObject::acceptVisitor(TSDataVisitor& visitor)
{
    visitor.visitObject(this);
}

const char* tsEngineVersion()
{
    return "2.2.3";
}

} // namespace tessera
