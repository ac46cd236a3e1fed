/*
 * Stores retained values in a uthash table whose head, m_elements, is also the first entry in
 * insertion order. Lookups go through findElement(), which answers only for the key kind the
 * dictionary holds; additions go through the two insert methods, which retain the value, and
 * removals through removeElement(), which releases it. Replacing a value is a removal followed by
 * an insertion. The first set call fixes the key kind, and emptying the dictionary does not reset
 * it.
 */
#include "core/TSDictionary.h"

#include <cstring>

#include "core/TSArray.h"
#include "core/TSDataVisitor.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"

namespace tessera {

// Copies the key but does not retain the value; the insert methods do that before they build the
// element.
TSDictElement::TSDictElement(const std::string& key, TSObject* object)
    : m_stringKey(key), m_integerKey(0), m_object(object), hh()
{
}

TSDictElement::TSDictElement(intptr_t key, TSObject* object) : m_integerKey(key), m_object(object), hh() {}

TSDictionary::TSDictionary() : m_elements(nullptr), m_dictType(kDictKeyUnknown) {}

TSDictionary::~TSDictionary()
{
    removeAllObjects();
}

TSDictionary* TSDictionary::create()
{
    auto* dictionary = new TSDictionary();
    dictionary->autorelease();
    return dictionary;
}

TSDictionary* TSDictionary::createWithDictionary(TSDictionary* other)
{
    auto* dictionary = static_cast<TSDictionary*>(other->copy());
    dictionary->autorelease();
    return dictionary;
}

TSDictionary* TSDictionary::createWithContentsOfFileThreadSafe(const char* path)
{
    return TSFileUtils::sharedFileUtils()->createTSDictionaryWithContentsOfFile(path);
}

TSDictionary* TSDictionary::createWithContentsOfFile(const char* path)
{
    TSDictionary* dictionary = createWithContentsOfFileThreadSafe(path);
    if (dictionary)
        dictionary->autorelease();
    return dictionary;
}

bool TSDictionary::writeToFile(const char* path)
{
    return TSFileUtils::sharedFileUtils()->writeToFile(this, path);
}

unsigned int TSDictionary::count() const
{
    return HASH_COUNT(m_elements);
}

TSDictElement* TSDictionary::findElement(const std::string& key) const
{
    return findElement(key.data(), key.size());
}

// Gives null for a dictionary of integer keys. The length is explicit, so a std::string key is
// compared including any zero bytes inside it, while a C string key ends at its first.
TSDictElement* TSDictionary::findElement(const char* key, size_t length) const
{
    TSDictElement* element = nullptr;
    if (m_dictType == kDictKeyString && m_elements)
        HASH_FIND(hh, m_elements, key, static_cast<unsigned>(length), element);
    return element;
}

TSDictElement* TSDictionary::findElement(intptr_t key) const
{
    TSDictElement* element = nullptr;
    if (m_dictType == kDictKeyInt && m_elements)
        HASH_FIND(hh, m_elements, &key, static_cast<unsigned>(sizeof key), element);
    return element;
}

TSObject* TSDictionary::objectForKey(const std::string& key) const
{
    TSDictElement* element = findElement(key);
    return element ? element->m_object : nullptr;
}

TSObject* TSDictionary::objectForKey(const char* key) const
{
    if (!key)
        return nullptr;
    TSDictElement* element = findElement(key, std::strlen(key));
    return element ? element->m_object : nullptr;
}

TSObject* TSDictionary::objectForIntKey(intptr_t key) const
{
    TSDictElement* element = findElement(key);
    return element ? element->m_object : nullptr;
}

// dynamic_cast turns null into null, so a missing key takes the same path as a value of another
// type.
const TSString* TSDictionary::valueForKey(const std::string& key) const
{
    if (auto* string = dynamic_cast<TSString*>(objectForKey(key)))
        return string;
    return TSString::create("");
}

void TSDictionary::insertStringKeyElement(const std::string& key, TSObject* object)
{
    object->retain();
    auto* element = new TSDictElement(key, object);
    // uthash keeps the pointer to the key, not a copy, so it must point at the element's own
    // string, which lives as long as the entry; the caller's key may be gone after the call.
    HASH_ADD_KEYPTR(hh, m_elements, element->m_stringKey.data(),
                    static_cast<unsigned>(element->m_stringKey.size()), element);
}

void TSDictionary::insertIntKeyElement(intptr_t key, TSObject* object)
{
    object->retain();
    auto* element = new TSDictElement(key, object);
    HASH_ADD(hh, m_elements, m_integerKey, static_cast<unsigned>(sizeof element->m_integerKey), element);
}

void TSDictionary::setObject(TSObject* object, const std::string& key)
{
    if (m_dictType == kDictKeyUnknown)
        m_dictType = kDictKeyString;
    TSDictElement* element = findElement(key);
    if (!element) {
        insertStringKeyElement(key, object);
        return;
    }
    // Setting the same object again changes nothing, so the key also keeps its place in the order.
    if (element->m_object == object)
        return;
    // The old value outlives the replacement, even when we held its last reference.
    TSObject* old = element->m_object;
    old->retain();
    // With keys a, b, c, a new value for a leaves the order b, c, a.
    removeElement(element);
    insertStringKeyElement(key, object);
    old->release();
}

void TSDictionary::setObjectForIntKey(TSObject* object, intptr_t key)
{
    if (m_dictType == kDictKeyUnknown)
        m_dictType = kDictKeyInt;
    TSDictElement* element = findElement(key);
    if (!element) {
        insertIntKeyElement(key, object);
        return;
    }
    if (element->m_object == object)
        return;
    // The extra reference matters when the new value is owned only by the old one: without it,
    // removeElement() could destroy both before the insertion retains the new value.
    TSObject* old = element->m_object;
    old->retain();
    removeElement(element);
    insertIntKeyElement(key, object);
    old->release();
}

// The entry leaves the table before it is deleted, since HASH_DEL reads its links. The value is
// released last because that may run its destructor, which must not find the entry still linked.
void TSDictionary::removeElement(TSDictElement* element)
{
    HASH_DEL(m_elements, element);
    TSObject* object = element->m_object;
    delete element;
    object->release();
}

void TSDictionary::removeObjectForKey(const std::string& key)
{
    if (TSDictElement* element = findElement(key))
        removeElement(element);
}

void TSDictionary::removeObjectForIntKey(intptr_t key)
{
    if (TSDictElement* element = findElement(key))
        removeElement(element);
}

void TSDictionary::removeObjectsForKeys(TSArray* keys)
{
    if (!keys)
        return;
    for (TSObject* key : *keys)
        if (auto* string = dynamic_cast<TSString*>(key))
            removeObjectForKey(string->getString());
}

void TSDictionary::removeAllObjects()
{
    // Unlink each element before releasing its value, so a value's destructor
    // never finds a half-removed entry.
    while (m_elements) {
        // Reads the head afresh on each pass; deleting the last entry sets it to null and ends the
        // loop.
        TSDictElement* element = m_elements;
        removeElement(element);
    }
}

// Builds a new dictionary from copies of the values, in the same order, and leaves the reference
// from new to the caller. An empty source gives a dictionary whose key kind is still open.
TSObject* TSDictionary::copyWithZone(CopyZone*)
{
    auto* dictionary = new TSDictionary();
    for (TSDictElement* element = m_elements; element; element = nextElement(element)) {
        TSObject* value = element->m_object->copy();
        if (!value)
            continue; // uncopyable values are left out rather than stored as null
        if (m_dictType == kDictKeyString)
            dictionary->setObject(value, element->m_stringKey);
        else
            dictionary->setObjectForIntKey(value, element->m_integerKey);
        // The set call took its own reference, so the one that came with the copy is given up
        // here.
        value->release();
    }
    return dictionary;
}

void TSDictionary::acceptVisitor(TSDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace tessera
