#ifndef TESSERA_BASE_TSDICTIONARY_H
#define TESSERA_BASE_TSDICTIONARY_H

#include <cstdint>
#include <string>

#include "core/TSObject.h"
#include <uthash.h>

namespace tessera {

class TSArray;
class TSString;

enum DictKeyType {
    kDictKeyUnknown = 0,
    kDictKeyString = 1,
    kDictKeyInt = 2,
};

/** One entry of a dictionary: its key (text or integer) and its retained value. */
class TSDictElement {
public:
    const char* getStrKey() const { return m_stringKey.c_str(); }
    const std::string& getStringKey() const { return m_stringKey; }
    intptr_t getIntKey() const { return m_integerKey; }
    TSObject* getObject() const { return m_object; }

private:
    friend class TSDictionary;
    TSDictElement(const std::string& key, TSObject* object);
    TSDictElement(intptr_t key, TSObject* object);

    std::string m_stringKey; // empty for integer keys
    intptr_t m_integerKey;   // 0 for string keys
    TSObject* m_object;

public:
    UT_hash_handle hh;
};

/**
 * Maps string keys or integer keys (fixed by the first insertion) to retained
 * values. Walks follow insertion order; replacing a key's value moves the key
 * to the end.
 */
class TSDictionary : public TSObject {
public:
    TSDictionary();
    ~TSDictionary() override;

    static TSDictionary* create();
    static TSDictionary* createWithDictionary(TSDictionary* other);
    /** Reads a property list; count 1, not autoreleased; null when unreadable. */
    static TSDictionary* createWithContentsOfFileThreadSafe(const char* path);
    static TSDictionary* createWithContentsOfFile(const char* path);

    bool writeToFile(const char* path);

    unsigned int count() const;
    DictKeyType getKeyType() const { return m_dictType; }

    TSObject* objectForKey(const std::string& key) const;
    /** The same search for a C string, without copying the key; null for a null key. */
    TSObject* objectForKey(const char* key) const;
    TSObject* objectForIntKey(intptr_t key) const;
    /** The value when it is a string, otherwise a new empty string; never null. */
    const TSString* valueForKey(const std::string& key) const;

    void setObject(TSObject* object, const std::string& key);
    void setObjectForIntKey(TSObject* object, intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForIntKey(intptr_t key);
    void removeObjectsForKeys(TSArray* keys);
    void removeAllObjects();

    /** Walking in insertion order: first element, then each successor. */
    TSDictElement* firstElement() const { return m_elements; }
    static TSDictElement* nextElement(const TSDictElement* element)
    {
        return static_cast<TSDictElement*>(element->hh.next);
    }

    TSObject* copyWithZone(CopyZone* zone) override;
    void acceptVisitor(TSDataVisitor& visitor) override;

private:
    TSDictElement* findElement(const std::string& key) const;
    TSDictElement* findElement(const char* key, size_t length) const;
    TSDictElement* findElement(intptr_t key) const;
    void insertStringKeyElement(const std::string& key, TSObject* object);
    void insertIntKeyElement(intptr_t key, TSObject* object);
    void removeElement(TSDictElement* element);

    TSDictElement* m_elements;
    DictKeyType m_dictType;
};

/**
 * Walks a dictionary in insertion order. The successor is fetched before the
 * body runs, so the body may remove the current element.
 */
#define TSDICT_FOREACH(dict, element)                                                                             \
    for (::tessera::TSDictElement* element = (dict) ? (dict)->firstElement() : nullptr,                           \
                                   *element##_next_ = element ? ::tessera::TSDictionary::nextElement(element)     \
                                                              : nullptr;                                          \
         element;                                                                                                 \
         element = element##_next_, element##_next_ = element ? ::tessera::TSDictionary::nextElement(element)     \
                                                              : nullptr)

} // namespace tessera

#endif
