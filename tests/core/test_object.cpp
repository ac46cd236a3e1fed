/*
 * Exercises manual reference counting together with the stack of autorelease pools: when objects
 * die, what push, pop and purge do to pending releases, and which bookkeeping survives copying and
 * assignment. Tracked objects report their names to the fixture's list, so a test can check both
 * who was destroyed and in what order. The pool manager is shared by all code in the process, so
 * the fixture purges it before and after each test. A separate check pins the engine version text.
 */
#include <gtest/gtest.h>

#include "TrackedObject.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"

using namespace tessera;

namespace {

// Each test starts with no pool manager, as a fresh process would.
class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override { AutoreleasePoolManager::purgePoolManager(); }
    // Objects still pending are released here, while the list they report to still exists; the
    // fixture's members are destroyed only after TearDown.
    void TearDown() override { AutoreleasePoolManager::purgePoolManager(); }
    std::vector<std::string> destroyed;
};

} // namespace

TEST_F(ObjectModel, NewObjectsHaveOneReferenceAndIncreasingIds)
{
    auto* a = new TSObject();
    auto* b = new TSObject();
    EXPECT_EQ(1u, a->retainCount());
    EXPECT_EQ(0u, a->m_autoreleaseCount);
    // Ids are consecutive, so this holds only while no other object is created between the two.
    EXPECT_EQ(a->m_id + 1, b->m_id);
    EXPECT_EQ(nullptr, a->copy());
    a->release();
    b->release();
}

TEST_F(ObjectModel, ReleaseAtZeroDestroys)
{
    auto* object = new TrackedObject("a", &destroyed);
    object->retain();
    object->release();
    EXPECT_TRUE(destroyed.empty());
    object->release();
    EXPECT_EQ(std::vector<std::string>{"a"}, destroyed);
}

TEST_F(ObjectModel, AutoreleaseBeforeAnyPushMakesTheBottomPool)
{
    auto* object = new TrackedObject("a", &destroyed);
    EXPECT_EQ(object, object->autorelease());
    auto* manager = AutoreleasePoolManager::sharedPoolManager();
    ASSERT_NE(nullptr, manager->getCurrentPool());
    EXPECT_EQ(1u, manager->getPoolCount());
    // Autorelease only promises a later release: the count stays 1 and the promise is tallied
    // separately until the pop.
    EXPECT_EQ(1u, object->retainCount());
    EXPECT_EQ(1u, object->m_autoreleaseCount);
    manager->pop();
    EXPECT_EQ(std::vector<std::string>{"a"}, destroyed);
    // The bottom pool was only cleared: it is still there and current.
    EXPECT_EQ(1u, manager->getPoolCount());
    EXPECT_NE(nullptr, manager->getCurrentPool());
}

TEST_F(ObjectModel, PopReleasesOncePerPendingAutorelease)
{
    auto* manager = AutoreleasePoolManager::sharedPoolManager();
    manager->push();
    auto* twice = new TrackedObject("twice", &destroyed);
    // The same object may be listed twice. Its count goes 1, then 2 after the retain, with two
    // releases pending, so the pop brings it to 0.
    twice->autorelease();
    twice->retain();
    twice->autorelease();
    EXPECT_EQ(2u, twice->retainCount());
    EXPECT_EQ(2u, twice->m_autoreleaseCount);

    auto* kept = new TrackedObject("kept", &destroyed);
    kept->autorelease();
    // This extra reference outweighs the single pending release: 2 - 1 leaves one for the test to
    // release itself.
    kept->retain();

    manager->pop();
    EXPECT_EQ(std::vector<std::string>{"twice"}, destroyed);
    EXPECT_EQ(1u, kept->retainCount());
    EXPECT_EQ(0u, kept->m_autoreleaseCount);
    kept->release();
}

TEST_F(ObjectModel, PopWithThreePoolsDestroysTheTop)
{
    auto* manager = AutoreleasePoolManager::sharedPoolManager();
    manager->push();
    manager->push();
    // Remembered so the test can show that popping the third pool makes this exact pool current
    // again.
    TSAutoreleasePool* middle = manager->getCurrentPool();
    manager->push();
    (new TrackedObject("top", &destroyed))->autorelease();
    manager->pop();
    EXPECT_EQ(std::vector<std::string>{"top"}, destroyed);
    EXPECT_EQ(2u, manager->getPoolCount());
    EXPECT_EQ(middle, manager->getCurrentPool());
}

TEST_F(ObjectModel, OverReleasedPooledObjectLeavesThePoolWithoutSecondRelease)
{
    auto* manager = AutoreleasePoolManager::sharedPoolManager();
    auto* object = new TrackedObject("x", &destroyed);
    object->autorelease();
    object->release(); // caller error: the pool still lists it
    EXPECT_EQ(std::vector<std::string>{"x"}, destroyed);
    // Destruction has already taken the object off the pool's list, so the pop finds nothing to
    // release.
    EXPECT_EQ(0u, manager->getCurrentPool()->getManagedObjectArray()->count());
    manager->pop(); // must not touch the dead object
}

TEST_F(ObjectModel, PurgeClearsEveryPool)
{
    auto* manager = AutoreleasePoolManager::sharedPoolManager();
    manager->push();
    (new TrackedObject("bottom", &destroyed))->autorelease();
    manager->push();
    (new TrackedObject("top", &destroyed))->autorelease();
    AutoreleasePoolManager::purgePoolManager();
    // The expected order also fixes that the pools are emptied from the bottom up.
    EXPECT_EQ((std::vector<std::string>{"bottom", "top"}), destroyed);
}

TEST_F(ObjectModel, AssignmentKeepsTheTargetsBookkeeping)
{
    TSObject source;
    // Two retains raise the source to 3, so a count carried over by assignment or copying would
    // show up as 3 instead of 1.
    source.retain();
    source.retain();
    TSObject target;
    const unsigned int id = target.m_id;
    target = source;
    EXPECT_EQ(1u, target.retainCount());
    EXPECT_EQ(id, target.m_id);
    EXPECT_EQ(0u, target.m_autoreleaseCount);

    TSObject copied(source);
    EXPECT_EQ(1u, copied.retainCount());
    EXPECT_NE(source.m_id, copied.m_id);
}

TEST(EngineVersion, IsTheReleaseText)
{
    // The text is compared exactly, so a change to the engine's version string needs the same
    // change here.
    EXPECT_STREQ("2.2.3", tsEngineVersion());
}
