/*
 * Checks the cell configuration on its own, without a director: its defaults, the resource names
 * it builds, the updates it passes to its cells and its ownership of the cell array. The fixture
 * holds one VariableCell and a log of destroyed nodes. Nodes belong to the cell array alone, so a
 * log entry shows when the array let one go. Autoreleased objects live until the pool is popped,
 * at the latest in TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

// A node that counts its updates and logs its destruction.
class CountingNode : public TSNode {
public:
    CountingNode(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    // Writes to the log on destruction, so the log must outlive the node.
    ~CountingNode() override { m_log->push_back(m_name); }
    void update(float dt) override
    {
        ++updates;
        lastDt = dt;
    }
    int updates = 0;
    float lastDt = 0.0f;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class VariableCellTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed and keeps one test's autoreleased objects
    // from reaching the next.
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    // A node owned by the cell array only.
    CountingNode* addNode(const std::string& name, bool visible = true)
    {
        auto* node = new CountingNode(name, &destroyed);
        node->setVisible(visible);
        cells.getArrayCell()->addObject(node);
        // Drops the reference from new and leaves the array's. The returned pointer is valid only
        // while the array holds the node.
        node->release();
        return node;
    }

    // Declared before cells because members are destroyed in reverse order: nodes that die with
    // cells can still write here.
    std::vector<std::string> destroyed;
    VariableCell cells;
};

} // namespace

TEST_F(VariableCellTest, FreshConfiguration)
{
    EXPECT_EQ(cells.getDance(), (std::vector<int>{-3, 0, 3, 0}));
    EXPECT_EQ(cells.getDanceSize(), 4);
    ASSERT_NE(cells.getArrayCell(), nullptr);
    EXPECT_EQ(cells.getArrayCell()->count(), 0u);
    EXPECT_EQ(cells.getArrayCell()->capacity(), 100u);
    EXPECT_EQ(cells.getResPrefix(), "");
    EXPECT_EQ(cells.getCurrentLanguage(), kLanguageEnglish);
    EXPECT_EQ(cells.getScorePosition().x, 0.0f);
    EXPECT_EQ(cells.getCoinPosition().y, 0.0f);

    EXPECT_EQ(VariableCell::sharedVariableCell(), VariableCell::sharedVariableCell());
}

TEST_F(VariableCellTest, ResourceNamesCarryTheSuffix)
{
    const struct {
        const char* prefix;
        const char* plist;
        const char* bare;
        const char* png;
        const char* fnt;
    } cases[] = {
        {"", "red.plist", ".plist", "red.png", "red.fnt"},
        {"-hd", "red-hd.plist", "-hd.plist", "red-hd.png", "red-hd.fnt"},
    };
    for (const auto& c : cases) {
        // Despite its name, the prefix goes between the name and the extension: "red" with "-hd"
        // gives "red-hd.png".
        cells.setResPrefix(c.prefix);
        EXPECT_STREQ(cells.getPlistName("red"), c.plist);
        EXPECT_STREQ(cells.getPrefixPlist(), c.bare);
        EXPECT_STREQ(cells.getPngName("red"), c.png);
        EXPECT_STREQ(cells.getFntName("red"), c.fnt);
    }
    // A name is never read as a format.
    EXPECT_STREQ(cells.getPngName("100%s"), "100%s-hd.png");
}

TEST_F(VariableCellTest, UpdatesOnlyVisibleCells)
{
    EXPECT_EQ(cells.updateCells(0.016f), 0);

    CountingNode* a = addNode("a");
    CountingNode* hidden = addNode("hidden", false);
    CountingNode* b = addNode("b");
    // The result counts the nodes updated, two of three here, as the hidden one is skipped.
    EXPECT_EQ(cells.updateCells(0.02f), 2);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(hidden->updates, 0);
    EXPECT_EQ(b->updates, 1);
    EXPECT_FLOAT_EQ(b->lastDt, 0.02f);
}

TEST_F(VariableCellTest, ResetReleasesTheCellsAndKeepsTheArray)
{
    addNode("a");
    addNode("b");
    TSArray* array = cells.getArrayCell();
    cells.resetArrayCell();
    EXPECT_EQ(cells.getArrayCell(), array);
    EXPECT_EQ(array->count(), 0u);
    // The nodes go from the end of the array, the last added first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "a"}));
}

TEST_F(VariableCellTest, ReplacedArrayIsHeldByTheConfiguration)
{
    TSArray* replacement = TSArray::createWithCapacity(10);
    cells.setArrayCell(replacement);
    // The pool's reference is gone; the configuration's keeps the array.
    AutoreleasePoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(cells.getArrayCell(), replacement);
    // addNode asks for the array anew, so this node lands in the replacement.
    addNode("a");
    EXPECT_EQ(cells.updateCells(0.01f), 1);
}
