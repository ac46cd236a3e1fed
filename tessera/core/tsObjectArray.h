/*
 * Declares two growable arrays as plain structs worked on by free functions, so callers can walk
 * arr from 0 to num - 1 directly. Arrays come from the New functions and must go back through the
 * matching Free, which for the object array also nulls the caller's pointer. Plain appends expect
 * the room to be there already; the WithResize forms and the inserts make it.
 */
#ifndef TESSERA_BASE_TSOBJECTARRAY_H
#define TESSERA_BASE_TSOBJECTARRAY_H

#include <cstdint>

namespace tessera {

class TSObject;

/** Index returned by searches that find nothing. */
constexpr unsigned int TS_INVALID_INDEX = 0xffffffffu;

/** Growable array of retained objects; capacity doubles when more room is needed. */
struct tsObjectArray {
    unsigned int num;
    // Slots allocated, at least 1; those from num up to max hold no meaningful pointers.
    unsigned int max;
    TSObject** arr;
};

/** Growable array of raw pointer-sized values; one slot is always free. */
struct tsValueArray {
    unsigned int num;
    unsigned int max;
    void** arr;
};

tsObjectArray* tsObjectArrayNew(unsigned int capacity);
void tsObjectArrayFree(tsObjectArray** array);
void tsObjectArrayRemoveAllObjects(tsObjectArray* array);
void tsObjectArrayDoubleCapacity(tsObjectArray* array);
void tsObjectArrayEnsureExtraCapacity(tsObjectArray* array, unsigned int extra);
// Finds the first slot holding this very pointer; isEqual is not consulted.
unsigned int tsObjectArrayIndexOfObject(const tsObjectArray* array, const TSObject* object);
bool tsObjectArrayContainsObject(const tsObjectArray* array, const TSObject* object);
void tsObjectArrayAppendObject(tsObjectArray* array, TSObject* object);
void tsObjectArrayAppendObjectWithResize(tsObjectArray* array, TSObject* object);
void tsObjectArrayAppendArray(tsObjectArray* array, const tsObjectArray* other);
void tsObjectArrayAppendArrayWithResize(tsObjectArray* array, const tsObjectArray* other);
void tsObjectArrayInsertObjectAtIndex(tsObjectArray* array, TSObject* object, unsigned int index);
void tsObjectArrayRemoveObjectAtIndex(tsObjectArray* array, unsigned int index, bool release = true);
// Removes the first occurrence and does nothing when the object is absent.
void tsObjectArrayRemoveObject(tsObjectArray* array, TSObject* object, bool release = true);

tsValueArray* tsValueArrayNew(unsigned int capacity);
void tsValueArrayFree(tsValueArray* array);
void tsValueArrayRemoveAllValues(tsValueArray* array);
bool tsValueArrayContainsValue(const tsValueArray* array, void* value);
void tsValueArrayInsertValueAtIndex(tsValueArray* array, void* value, unsigned int index);
void tsValueArrayAppendValueWithResize(tsValueArray* array, void* value);
void tsValueArrayRemoveValueAtIndex(tsValueArray* array, unsigned int index);
void tsValueArrayRemoveValue(tsValueArray* array, void* value);

} // namespace tessera

#endif
