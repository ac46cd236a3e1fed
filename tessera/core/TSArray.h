#ifndef TESSERA_BASE_TSARRAY_H
#define TESSERA_BASE_TSARRAY_H

#include "core/TSObject.h"
#include "core/tsObjectArray.h"

namespace tessera {

/** Ordered array that retains its (non-null) members. */
class TSArray : public TSObject {
public:
    TSArray();
    /** An empty array with room for capacity members (at least one), not autoreleased. */
    explicit TSArray(unsigned int capacity);
    ~TSArray() override;

    static TSArray* create();
    static TSArray* createWithCapacity(unsigned int capacity);
    /** Null-terminated list of objects; null when the first is null. */
    static TSArray* createWithObjects(TSObject* object, ...);
    /** A deep copy of the other array, autoreleased. */
    static TSArray* createWithArray(TSArray* other);

    bool init();
    bool initWithCapacity(unsigned int capacity);

    unsigned int count() const { return data->num; }
    unsigned int capacity() const { return data->max; }
    TSObject* objectAtIndex(unsigned int index) const { return data->arr[index]; }
    TSObject* lastObject() const { return data->num > 0 ? data->arr[data->num - 1] : nullptr; }
    unsigned int indexOfObject(const TSObject* object) const;
    bool containsObject(const TSObject* object) const;

    void addObject(TSObject* object);
    void addObjectsFromArray(TSArray* other);
    void insertObject(TSObject* object, unsigned int index);
    void removeObject(TSObject* object, bool release = true);
    void removeObjectAtIndex(unsigned int index, bool release = true);
    void removeLastObject(bool release = true);
    void removeAllObjects();
    void replaceObjectAtIndex(unsigned int index, TSObject* object);

    TSObject* copyWithZone(CopyZone* zone) override;
    void acceptVisitor(TSDataVisitor& visitor) override;

    /** Iteration over the members, first to last. */
    TSObject** begin() const { return data->arr; }
    TSObject** end() const { return data->arr + data->num; }

    tsObjectArray* data;
};

} // namespace tessera

#endif
