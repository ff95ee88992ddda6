/*
 * Checks which nodes enumerateChildren visits for a name pattern, in what order, and how a
 * callback that returns true ends the search. SetUp builds a fixed tree, search() runs a pattern
 * from its root and turns the visited nodes into labels, and the parameterized tests compare that
 * list with the expected one. Malformed patterns run over the same tree and must visit nothing and
 * leave a message on standard output. The expected lists depend on the tree's shape and on the
 * order of the add calls.
 */
#include "engine/scene/Node.h"

#include "engine/foundation/AutoreleasePool.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

namespace {

// Nodes share names, so each carries a unique label for the checks.
class NodeChildSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = Node::create();
        Node* enemy12 = add(root, "enemy12", "enemy12");
        add(enemy12, "bullet", "b1");
        add(root, "enemy12x", "enemy12x");
        Node* enemy3 = add(root, "enemy3", "enemy3");
        add(enemy3, "item", "i1");
        Node* layer = add(root, "layer", "layer");
        add(layer, "item", "i2");
        Node* bullet = add(layer, "bullet", "b2");
        add(bullet, "bullet", "b3");
        // The hyphen matters: item/.. steps down only through alphanumeric names, so it reaches i1
        // and i2 but not i3, while //item finds i3 too.
        Node* odd = add(root, "odd-name", "odd");
        add(odd, "item", "i3");
        Node* unnamed = add(root, "", "unnamed");
        add(unnamed, "ab", "ab");
        // Added last, yet //item visits i0 first, because the search takes the root's own children
        // before it goes deeper.
        add(root, "item", "i0");
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Node* add(Node* parent, const std::string& name, const std::string& label)
    {
        Node* child = Node::create();
        parent->addChild(child, 0, name);
        labels[child] = label;
        return child;
    }

    // Labels of the nodes the search visits, in order; the callback stops after `stopAfter` visits (0: never).
    std::vector<std::string> search(const std::string& pattern, size_t stopAfter = 0)
    {
        std::vector<std::string> visited;
        root->enumerateChildren(pattern, [&](Node* node) {
            visited.push_back(labels[node]);
            // The node is already in the list, so the size is at least 1 and never equals 0. With
            // stopAfter 2, b1 gives false and b2 gives true, and b3 must not follow.
            return visited.size() == stopAfter;
        });
        return visited;
    }

    Node* root = nullptr;
    std::map<Node*, std::string> labels;
};

struct SearchCase {
    const char* name;
    const char* pattern;
    size_t stopAfter;
    std::vector<std::string> visited;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class NodeChildSearchPatternTest : public NodeChildSearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(NodeChildSearchPatternTest, VisitsTheMatchingNodesInOrder)
{
    EXPECT_EQ(GetParam().visited, search(GetParam().pattern, GetParam().stopAfter));
}

// A pattern must match a whole name, so enemy[0-9]+ skips enemy12x. Where /.. is the entire
// pattern, the result fits an empty first name followed by two arbitrary characters, which leads
// through the unnamed node to ab.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeChildSearchPatternTest,
    ::testing::Values(
        SearchCase{"wholeNameMatchOnly", "enemy[0-9]+", 0, {"enemy12", "enemy3"}},
        SearchCase{"plainName", "item", 0, {"i0"}},
        SearchCase{"patternAcrossNames", "ene.*", 0, {"enemy12", "enemy12x", "enemy3"}},
        SearchCase{"recursive", "//bullet", 0, {"b1", "b2", "b3"}},
        SearchCase{"recursiveStopsAtTrue", "//bullet", 2, {"b1", "b2"}},
        SearchCase{"directStopsAtTrue", "enemy[0-9]+", 1, {"enemy12"}},
        SearchCase{"recursiveStartsWithOwnChildren", "//item", 0, {"i0", "i1", "i2", "i3"}},
        SearchCase{"path", "layer/item", 0, {"i2"}},
        SearchCase{"recursivePath", "//layer/bullet", 0, {"b2"}},
        SearchCase{"parentStepThroughAlphanumericChildren", "item/..", 0, {"i1", "i2"}},
        SearchCase{"recursiveParentStep", "//bullet/..", 0, {"b1", "b2", "b3"}},
        SearchCase{"lonelyParentMarkerDescendsThroughEmptyNames", "/..", 0, {"ab"}},
        SearchCase{"emptyPatternMatchesEmptyName", "", 0, {"unnamed"}},
        SearchCase{"noMatch", "tower", 0, {}},
        SearchCase{"noMatchBelow", "enemy12x/bullet", 0, {}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// With z 5 and -5 a sorted list would give second first; nothing sorts here, so the order of
// adding stands.
TEST_F(NodeChildSearchTest, ChildrenAreSearchedInListOrderWithoutSorting)
{
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    parent->addChild(first, 5, "unit");
    parent->addChild(second, -5, "unit");
    std::vector<Node*> visited;
    parent->enumerateChildren("unit", [&visited](Node* node) {
        visited.push_back(node);
        return false;
    });
    EXPECT_EQ((std::vector<Node*>{first, second}), visited);
}

class NodeChildSearchInvalidTest : public NodeChildSearchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NodeChildSearchInvalidTest, AnInvalidPatternMatchesNothingAndLogs)
{
    bqtest::CaptureStdout capture;
    std::vector<std::string> visited;
    // visited would also be empty if search threw, so the absence of an exception is checked on
    // its own.
    EXPECT_NO_THROW(visited = search(GetParam()));
    const std::string output = capture.finish();
    EXPECT_TRUE(visited.empty());
    EXPECT_NE(std::string::npos, output.find("invalid name pattern")) << output;
    // The message has to quote the pattern as passed, so for layer/item( the full path must appear
    // and not just the broken last step.
    EXPECT_NE(std::string::npos, output.find(GetParam())) << output;
}

// Invalid at the first level, below a matching level, below a level with no children, recursive, with a parent step.
INSTANTIATE_TEST_SUITE_P(Cases, NodeChildSearchInvalidTest,
                         ::testing::Values("enemy[", "(", "layer/item(", "item/*", "enemy12x/[", "//bullet)",
                                           "[z-a]/.."));

} // namespace

} // namespace engine
