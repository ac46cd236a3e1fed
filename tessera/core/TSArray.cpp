/*
 * Wraps the tsObjectArray functions in a reference-counted object. The constructors allocate the
 * storage, so data is usable before any init call, and the static creators return autoreleased
 * arrays that a caller must retain to keep.
 */
#include "core/TSArray.h"

#include <cstdarg>

#include "core/TSDataVisitor.h"

namespace tessera {

TSArray::TSArray() : data(tsObjectArrayNew(1)) {}

TSArray::TSArray(unsigned int capacity) : data(tsObjectArrayNew(capacity)) {}

TSArray::~TSArray()
{
    tsObjectArrayFree(&data);
}

TSArray* TSArray::create()
{
    auto* array = new TSArray();
    array->init();
    array->autorelease();
    return array;
}

TSArray* TSArray::createWithCapacity(unsigned int capacity)
{
    // No init call follows, since init would swap this storage for one of capacity 1.
    auto* array = new TSArray(capacity);
    array->autorelease();
    return array;
}

TSArray* TSArray::createWithObjects(TSObject* object, ...)
{
    if (!object)
        return nullptr;
    TSArray* array = create();
    array->addObject(object);
    va_list args;
    va_start(args, object);
    // Every argument is read as a TSObject pointer until a null one, so the list must end in a
    // null pointer.
    for (TSObject* next = va_arg(args, TSObject*); next; next = va_arg(args, TSObject*))
        array->addObject(next);
    va_end(args);
    return array;
}

TSArray* TSArray::createWithArray(TSArray* other)
{
    auto* array = static_cast<TSArray*>(other->copy());
    array->autorelease();
    return array;
}

bool TSArray::init()
{
    return initWithCapacity(1);
}

bool TSArray::initWithCapacity(unsigned int capacity)
{
    // Existing storage is given up first, so calling this on a filled array drops its members.
    tsObjectArrayFree(&data);
    data = tsObjectArrayNew(capacity);
    return true;
}

unsigned int TSArray::indexOfObject(const TSObject* object) const
{
    return tsObjectArrayIndexOfObject(data, object);
}

bool TSArray::containsObject(const TSObject* object) const
{
    return tsObjectArrayContainsObject(data, object);
}

void TSArray::addObject(TSObject* object)
{
    tsObjectArrayAppendObjectWithResize(data, object);
}

void TSArray::addObjectsFromArray(TSArray* other)
{
    if (other)
        tsObjectArrayAppendArrayWithResize(data, other->data);
}

void TSArray::insertObject(TSObject* object, unsigned int index)
{
    tsObjectArrayInsertObjectAtIndex(data, object, index);
}

void TSArray::removeObject(TSObject* object, bool release)
{
    tsObjectArrayRemoveObject(data, object, release);
}

void TSArray::removeObjectAtIndex(unsigned int index, bool release)
{
    tsObjectArrayRemoveObjectAtIndex(data, index, release);
}

void TSArray::removeLastObject(bool release)
{
    // The count is unsigned, so on an empty array num - 1 would wrap to a huge index.
    if (data->num > 0)
        tsObjectArrayRemoveObjectAtIndex(data, data->num - 1, release);
}

void TSArray::removeAllObjects()
{
    tsObjectArrayRemoveAllObjects(data);
}

void TSArray::replaceObjectAtIndex(unsigned int index, TSObject* object)
{
    // Inserting first keeps an object alive when it replaces itself. Putting X at index 1 of [A,
    // B, C] gives [A, X, B, C], then removing index 2 leaves [A, X, C].
    tsObjectArrayInsertObjectAtIndex(data, object, index);
    tsObjectArrayRemoveObjectAtIndex(data, index + 1, true);
}

TSObject* TSArray::copyWithZone(CopyZone*)
{
    auto* array = new TSArray();
    array->initWithCapacity(data->num > 0 ? data->num : 1);
    // Members are copied too, not shared, and because uncopyable ones are skipped the result can
    // be shorter than the source.
    for (unsigned int i = 0; i < data->num && data->arr[i]; ++i) {
        TSObject* element = data->arr[i]->copy();
        if (!element)
            continue; // an uncopyable member is left out rather than stored as null
        array->addObject(element);
        // The array holds its own reference by now, so the one that came with the copy is given
        // back.
        element->release();
    }
    return array;
}

void TSArray::acceptVisitor(TSDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace tessera
