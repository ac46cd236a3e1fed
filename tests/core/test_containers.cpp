/*
 * Checks how the array, the raw value array and the set grow, keep order and hold references.
 * Tracked objects write their names to a shared log when they die, so the tests can see both
 * reference counts and the moment of destruction. Objects made with new start with one reference
 * owned by the test, and a container adds its own on top. Arrays from the create functions are
 * left to the pool, which TearDown pops.
 */
#include <gtest/gtest.h>

#include "TrackedObject.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSInteger.h"
#include "core/TSSet.h"
#include "core/TSString.h"

using namespace tessera;

namespace {

class Containers : public ::testing::Test {
protected:
    // Runs while the fixture's members still exist, so objects that die with their array at this
    // point can still write to the log.
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }
    std::vector<std::string> destroyed;
};

// The cast is unchecked, so the array may hold nothing but TrackedObject.
std::string names(const TSArray* array)
{
    std::string out;
    for (TSObject* object : *array)
        out += static_cast<TrackedObject*>(object)->name();
    return out;
}

} // namespace

TEST_F(Containers, ArrayCapacityDoublesAsItGrows)
{
    // A capacity of 0 is raised to 1. After that it doubles only when a full array gets another
    // object: the third takes it from 2 to 4, the fifth from 4 to 8.
    TSArray* array = TSArray::createWithCapacity(0);
    std::vector<unsigned int> capacities{array->capacity()};
    for (int i = 0; i < 5; ++i) {
        array->addObject(TSInteger::create(i));
        capacities.push_back(array->capacity());
    }
    EXPECT_EQ((std::vector<unsigned int>{1, 1, 2, 4, 4, 8}), capacities);
    EXPECT_EQ(5u, array->count());
}

TEST_F(Containers, ValueArrayKeepsOneSlotFree)
{
    // The array stores bare addresses and owns nothing, so pointers to local variables are fine.
    // The second append would fill both slots, so max goes to 4.
    tsValueArray* values = tsValueArrayNew(2);
    int a = 0, b = 0, c = 0;
    tsValueArrayAppendValueWithResize(values, &a);
    EXPECT_EQ(1u, values->num);
    EXPECT_EQ(2u, values->max);
    tsValueArrayAppendValueWithResize(values, &b);
    EXPECT_EQ(4u, values->max);
    tsValueArrayInsertValueAtIndex(values, &c, 0);
    EXPECT_EQ(&c, values->arr[0]);
    EXPECT_EQ(&b, values->arr[2]);
    tsValueArrayRemoveValue(values, &a);
    EXPECT_EQ(2u, values->num);
    EXPECT_EQ(&b, values->arr[1]);
    EXPECT_FALSE(tsValueArrayContainsValue(values, &a));
    tsValueArrayFree(values);
}

TEST_F(Containers, LookupsOnEmptyAndAbsent)
{
    TSArray* array = TSArray::create();
    TSObject other;
    EXPECT_EQ(nullptr, array->lastObject());
    // The absent index is the largest unsigned value, so it must be compared by name; a test for a
    // negative number would not catch it.
    EXPECT_EQ(TS_INVALID_INDEX, array->indexOfObject(&other));
    EXPECT_EQ(4294967295u, TS_INVALID_INDEX);
    EXPECT_FALSE(array->containsObject(&other));
    // The null ends the argument list, and an empty list gives null instead of an empty array.
    EXPECT_EQ(nullptr, TSArray::createWithObjects(nullptr));
}

TEST_F(Containers, RemovalKeepsOrderAndHonoursTheReleaseFlag)
{
    auto* a = new TrackedObject("a", &destroyed);
    auto* b = new TrackedObject("b", &destroyed);
    // Holding a twice takes two references, which with the test's own makes 3.
    TSArray* array = TSArray::createWithObjects(a, b, a, nullptr);
    EXPECT_EQ("aba", names(array));
    EXPECT_EQ(3u, a->retainCount());

    array->removeObject(a); // first occurrence only
    EXPECT_EQ("ba", names(array));
    EXPECT_EQ(2u, a->retainCount());

    // With false the array drops b but not its reference. The count stays at 2, and the caller has
    // to release that reference itself.
    array->removeObject(b, false);
    EXPECT_EQ(2u, b->retainCount());
    b->release();

    array->insertObject(b, 0);
    array->addObject(a);
    EXPECT_EQ("baa", names(array));
    array->removeAllObjects(); // a held twice, released twice
    EXPECT_EQ(1u, a->retainCount());
    a->release();
    b->release();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), destroyed);
}

TEST_F(Containers, ReplaceReleasesTheOldObjectOnce)
{
    auto* a = new TrackedObject("a", &destroyed);
    auto* b = new TrackedObject("b", &destroyed);
    auto* c = new TrackedObject("c", &destroyed);
    auto* d = new TrackedObject("d", &destroyed);
    TSArray* array = TSArray::createWithObjects(a, b, c, nullptr);
    // Leaves the array as sole owner, so the replaced object dies during the call.
    for (TSObject* o : {a, b, c})
        o->release();
    array->replaceObjectAtIndex(1, d);
    EXPECT_EQ("adc", names(array));
    EXPECT_EQ(std::vector<std::string>{"b"}, destroyed);
    EXPECT_EQ(2u, d->retainCount());
    d->release();
}

TEST_F(Containers, DeepCopyHoldsDistinctEqualStrings)
{
    TSArray* array = TSArray::createWithObjects(TSString::create("x"), TSString::create("y"), nullptr);
    TSArray* copy = TSArray::createWithArray(array);
    ASSERT_EQ(2u, copy->count());
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_NE(array->objectAtIndex(i), copy->objectAtIndex(i));
        EXPECT_TRUE(copy->objectAtIndex(i)->isEqual(array->objectAtIndex(i)));
        // The copy is the sole owner of its strings.
        EXPECT_EQ(1u, copy->objectAtIndex(i)->retainCount());
    }
}

TEST_F(Containers, SetHoldsAnObjectOnceAndCopiesRetain)
{
    // Made with new, so the set is released by hand below.
    auto* set = new TSSet();
    auto* a = new TrackedObject("a", &destroyed);
    auto* b = new TrackedObject("b", &destroyed);
    auto* c = new TrackedObject("c", &destroyed);
    set->addObject(a);
    set->addObject(a);
    set->addObject(b);
    set->addObject(c);
    EXPECT_EQ(3, set->count());
    EXPECT_EQ(2u, a->retainCount());

    TrackedObject stranger("stranger");
    set->removeObject(&stranger); // not a member: untouched
    EXPECT_EQ(1u, stranger.retainCount());

    // The copy shares the members and retains each one: b has the test's reference and one from
    // each set, 3 in all.
    TSSet* copy = set->mutableCopy();
    EXPECT_EQ(3u, b->retainCount());
    copy->removeObject(b);
    EXPECT_FALSE(copy->containsObject(b));
    EXPECT_TRUE(set->containsObject(b));
    copy->release();
    EXPECT_EQ(2u, a->retainCount());

    // Members come in ascending address order.
    const TSObject* previous = nullptr;
    // Address order is unrelated to insertion order and can differ between runs, which is why only
    // the number of deaths is checked at the end.
    for (TSObject* member : *set) {
        EXPECT_LT(previous, member);
        previous = member;
    }
    for (TSObject* o : {static_cast<TSObject*>(a), static_cast<TSObject*>(b), static_cast<TSObject*>(c)})
        o->release();
    EXPECT_TRUE(destroyed.empty());
    set->release();
    EXPECT_EQ(3u, destroyed.size());
}
