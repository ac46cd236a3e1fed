/*
 * Implements reference counting, identity and script bookkeeping for the engine's objects. The
 * release that brings the count to 0 runs the destructor, which clears pending pool entries and
 * tells the script engine. Copying, equality and visiting have defaults that subclasses can
 * override.
 */
#include "core/TSObject.h"

#include "core/TSAutoreleasePool.h"
#include "core/TSDataVisitor.h"
#include "scene/TSScriptSupport.h"

namespace tessera {

std::atomic<unsigned int> TSObject::s_objectCount{0};

TSObject* TSCopying::copyWithZone(CopyZone*)
{
    // A class that does not override this makes copy() return null.
    return nullptr;
}

TSObject::TSObject() : m_id(++s_objectCount), m_scriptId(0), m_referenceCount(1), m_autoreleaseCount(0) {}

// Delegates to the default constructor, so a copy gets its own id, script id 0 and count 1.
TSObject::TSObject(const TSObject&) : TSObject() {}

TSObject& TSObject::operator=(const TSObject& other)
{
    TSCopying::operator=(other);
    return *this;
}

TSObject::~TSObject()
{
    // Only reachable when released more often than retained while pooled:
    // take the object out of the pool without releasing it again.
    if (m_autoreleaseCount > 0)
        AutoreleasePoolManager::sharedPoolManager()->removeObject(this);

    ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine();
    // A JavaScript engine is told about every object, other engines only about those with a script
    // id.
    if (engine && (m_scriptId != 0 || engine->getScriptType() == kScriptTypeJavascript))
        engine->removeScriptObject(this);
}

void TSObject::release()
{
    if (--m_referenceCount == 0)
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
