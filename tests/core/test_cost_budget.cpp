/*
 * Checks a budget that limits bytes held and work done. Bytes can be given back, but the first
 * charge past either limit locks the budget and fixes the message. The allocation hooks charge the
 * same byte count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/TSCostBudget.h"

using namespace tessera;

TEST(CostBudget, BytesAreHeldAndGivenBackWithinTheLimit)
{
    TSCostBudget budget("picture", "a.png", 100);
    EXPECT_TRUE(budget.chargeBytes(60, "pixels"));
    EXPECT_TRUE(budget.chargeBytes(40, "rows"));
    budget.releaseBytes(70);
    EXPECT_EQ(budget.bytesHeld(), 30u);
    // Reaching the limit exactly is allowed: 30 + 70 = 100.
    EXPECT_TRUE(budget.chargeBytes(70, "pixels"));
    EXPECT_EQ(budget.peakBytes(), 100u);
    EXPECT_FALSE(budget.refused());
}

TEST(CostBudget, TheFirstChargePastALimitRefusesForGoodAndSaysWhy)
{
    struct Case {
        uint64_t bytes, work;
        const char* expected;
    };
    const Case cases[] = {
        {101, 0, "sound a.m4a refused: index entries need 101 bytes, more than its 100"},
        {UINT64_MAX, 0, "sound a.m4a refused: index entries need"},
        {0, 11, "sound a.m4a refused: samples pass 10 units of work"},
    };
    for (const Case& c : cases) {
        TSCostBudget budget("sound", "a.m4a", 100, 10);
        ASSERT_TRUE(budget.chargeWork(0, "samples"));
        if (c.bytes) {
            EXPECT_FALSE(budget.chargeBytes(c.bytes, "index entries"));
        } else {
            EXPECT_FALSE(budget.chargeWork(c.work, "samples"));
        }
        // rfind with position 0 matches only at the start, so this is a prefix test; the second
        // case leaves its number out.
        EXPECT_EQ(budget.refusal().rfind(c.expected, 0), 0u) << budget.refusal();
        // A refused charge is not held, not even in part.
        EXPECT_EQ(budget.bytesHeld(), 0u);
        // Refused is refused: nothing more is charged, the first reason stays.
        EXPECT_FALSE(budget.chargeBytes(1, "pixels"));
        EXPECT_FALSE(budget.chargeWork(1, "rows"));
        EXPECT_EQ(budget.refusal().rfind(c.expected, 0), 0u);
    }
}

TEST(CostBudget, AllocationHooksChargeWhatTheyHandOutAndFreeGivesItBack)
{
    TSCostBudget budget("file", "", 64);
    void* a = budget.allocate(40, "buffer");
    ASSERT_NE(a, nullptr);
    std::memset(a, 0xAB, 40);
    // The message names the total, 40 + 40 = 80, not the 40 asked for.
    EXPECT_EQ(budget.allocate(40, "buffer"), nullptr);
    EXPECT_EQ(budget.refusal(), "file refused: buffer need 80 bytes, more than its 64");
    // Only the pointer is passed, so the budget has to know the block's size. Giving back still
    // works after a refusal.
    budget.release(a);
    budget.release(nullptr);
    EXPECT_EQ(budget.bytesHeld(), 0u);
    EXPECT_EQ(budget.peakBytes(), 40u);
}
