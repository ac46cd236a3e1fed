/*
 * Keeps two kinds of growable pointer array: one retains the objects put into it and releases them
 * on removal unless told not to, the other stores bare pointers without touching what they point
 * to. The object array makes room before it stores, through tsObjectArrayEnsureExtraCapacity,
 * while the value array grows early enough to keep num below max after an append or insert.
 * Insertion and removal keep the order by shifting the tail, and indexes are not range-checked.
 */
#include "core/tsObjectArray.h"

#include <cstdlib>
#include <cstring>

#include "core/TSObject.h"

namespace tessera {

namespace {

// Allocation failure is fatal: there is nothing sensible to continue with.
void* checkedRealloc(void* block, size_t bytes)
{
    void* result = std::realloc(block, bytes);
    if (!result)
        std::abort();
    return result;
}

} // namespace

tsObjectArray* tsObjectArrayNew(unsigned int capacity)
{
    // Doubling 0 gives 0, so an array without slots would make the loop in
    // tsObjectArrayEnsureExtraCapacity run forever.
    if (capacity == 0)
        capacity = 1;
    auto* array = static_cast<tsObjectArray*>(checkedRealloc(nullptr, sizeof(tsObjectArray)));
    array->num = 0;
    array->max = capacity;
    array->arr = static_cast<TSObject**>(std::calloc(capacity, sizeof(TSObject*)));
    if (!array->arr)
        std::abort();
    return array;
}

void tsObjectArrayFree(tsObjectArray** array)
{
    if (!array || !*array)
        return;
    tsObjectArrayRemoveAllObjects(*array);
    std::free((*array)->arr);
    std::free(*array);
    *array = nullptr;
}

void tsObjectArrayRemoveAllObjects(tsObjectArray* array)
{
    while (array->num > 0) {
        // The count drops before the release, so code run by an object's destruction sees an array
        // that no longer includes it.
        --array->num;
        array->arr[array->num]->release();
    }
}

void tsObjectArrayDoubleCapacity(tsObjectArray* array)
{
    array->max *= 2;
    array->arr = static_cast<TSObject**>(checkedRealloc(array->arr, array->max * sizeof(TSObject*)));
}

void tsObjectArrayEnsureExtraCapacity(tsObjectArray* array, unsigned int extra)
{
    // With num 3, max 4 and extra 6, nine slots are needed and max goes 4, 8, 16.
    while (array->max < array->num + extra)
        tsObjectArrayDoubleCapacity(array);
}

unsigned int tsObjectArrayIndexOfObject(const tsObjectArray* array, const TSObject* object)
{
    for (unsigned int i = 0; i < array->num; ++i)
        if (array->arr[i] == object)
            return i;
    return TS_INVALID_INDEX;
}

bool tsObjectArrayContainsObject(const tsObjectArray* array, const TSObject* object)
{
    return tsObjectArrayIndexOfObject(array, object) != TS_INVALID_INDEX;
}

void tsObjectArrayAppendObject(tsObjectArray* array, TSObject* object)
{
    // No room check: the caller must have num below max, as the WithResize form ensures.
    object->retain();
    array->arr[array->num++] = object;
}

void tsObjectArrayAppendObjectWithResize(tsObjectArray* array, TSObject* object)
{
    tsObjectArrayEnsureExtraCapacity(array, 1);
    tsObjectArrayAppendObject(array, object);
}

void tsObjectArrayAppendArray(tsObjectArray* array, const tsObjectArray* other)
{
    // Read the count first: appending an array to itself doubles it once.
    const unsigned int count = other->num;
    for (unsigned int i = 0; i < count; ++i)
        tsObjectArrayAppendObject(array, other->arr[i]);
}

void tsObjectArrayAppendArrayWithResize(tsObjectArray* array, const tsObjectArray* other)
{
    // When both arguments are the same array this still works, because other->arr is read after
    // the growth and so names the new block.
    tsObjectArrayEnsureExtraCapacity(array, other->num);
    tsObjectArrayAppendArray(array, other);
}

void tsObjectArrayInsertObjectAtIndex(tsObjectArray* array, TSObject* object, unsigned int index)
{
    tsObjectArrayEnsureExtraCapacity(array, 1);
    // Opens a gap by moving the tail up one slot; memmove is needed because the ranges overlap.
    // Inserting at 1 of 3 moves two pointers. index must not exceed num.
    if (index != array->num)
        std::memmove(&array->arr[index + 1], &array->arr[index], (array->num - index) * sizeof(TSObject*));
    object->retain();
    array->arr[index] = object;
    ++array->num;
}

void tsObjectArrayRemoveObjectAtIndex(tsObjectArray* array, unsigned int index, bool release)
{
    // With release false the array's reference is left in place and passes to the caller.
    if (release && array->arr[index])
        array->arr[index]->release();
    // After the decrement, num - index is the length of the tail: removing index 1 of 4 leaves num
    // 3 and moves two pointers.
    --array->num;
    if (index != array->num)
        std::memmove(&array->arr[index], &array->arr[index + 1], (array->num - index) * sizeof(TSObject*));
}

void tsObjectArrayRemoveObject(tsObjectArray* array, TSObject* object, bool release)
{
    const unsigned int index = tsObjectArrayIndexOfObject(array, object);
    if (index != TS_INVALID_INDEX)
        tsObjectArrayRemoveObjectAtIndex(array, index, release);
}

tsValueArray* tsValueArrayNew(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;
    auto* array = static_cast<tsValueArray*>(checkedRealloc(nullptr, sizeof(tsValueArray)));
    array->num = 0;
    array->max = capacity;
    array->arr = static_cast<void**>(checkedRealloc(nullptr, capacity * sizeof(void*)));
    return array;
}

void tsValueArrayFree(tsValueArray* array)
{
    if (!array)
        return;
    array->num = 0;
    std::free(array->arr);
    std::free(array);
}

void tsValueArrayRemoveAllValues(tsValueArray* array)
{
    array->num = 0;
}

bool tsValueArrayContainsValue(const tsValueArray* array, void* value)
{
    for (unsigned int i = 0; i < array->num; ++i)
        if (array->arr[i] == value)
            return true;
    return false;
}

static void doubleValueCapacity(tsValueArray* array)
{
    array->max *= 2;
    array->arr = static_cast<void**>(checkedRealloc(array->arr, array->max * sizeof(void*)));
}

void tsValueArrayInsertValueAtIndex(tsValueArray* array, void* value, unsigned int index)
{
    // Grows when this value would take the last slot, so one stays free afterwards.
    if (array->num + 1 == array->max)
        doubleValueCapacity(array);
    if (index != array->num)
        std::memmove(&array->arr[index + 1], &array->arr[index], (array->num - index) * sizeof(void*));
    ++array->num;
    array->arr[index] = value;
}

void tsValueArrayAppendValueWithResize(tsValueArray* array, void* value)
{
    // Storing first needs no check because a slot is free on entry; the growth afterwards restores
    // that for the next call.
    array->arr[array->num++] = value;
    if (array->num >= array->max)
        doubleValueCapacity(array);
}

void tsValueArrayRemoveValueAtIndex(tsValueArray* array, unsigned int index)
{
    --array->num;
    if (index != array->num)
        std::memmove(&array->arr[index], &array->arr[index + 1], (array->num - index) * sizeof(void*));
}

void tsValueArrayRemoveValue(tsValueArray* array, void* value)
{
    for (unsigned int i = 0; i < array->num; ++i) {
        if (array->arr[i] == value) {
            // Later duplicates of the value stay in the array.
            tsValueArrayRemoveValueAtIndex(array, i);
            return;
        }
    }
}

} // namespace tessera
