/*
 * Checks how a node turns its position, anchor, scale, rotation and skew into matrices, and how
 * visiting a tree of nodes uses them. Two parameterized suites run tables of cases: one compares a
 * node's whole 4x4 matrix with hand-computed entries, the other sees whether an operation raises
 * the transform flag. The remaining tests build small trees, visit them or convert points through
 * them, and compare the results with worked numbers. The fixture they share clears the current
 * autorelease pool after each test.
 */
#include "engine/scene/Node.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

namespace {

// An absolute bound: floats near 100 lie about 7.6e-6 apart, so it leaves room for several
// rounding steps at the coordinates used here.
constexpr float kTolerance = 1e-4f;

class NodeTransformTest : public ::testing::Test {
protected:
    // GoogleTest runs this even when a fatal assertion ended the test body early, so autoreleased
    // nodes do not pile up over the tests.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// The label tells the calls apart in a failure message, which would otherwise name the same two
// lines for each caller.
void expectPoint(const Vec2& expected, const Vec2& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
}

// The transform's 2D entries a, b, c, d, tx, ty: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct TransformCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and made
    // of letters and digits.
    const char* name;
    // Runs on a fresh node; holds either a lambda or a plain function such as square10Centred.
    std::function<void(Node*)> setUp;
    AffineTransform expected;
    // Expected m[10]. Only the cases that call the one-argument setScale set it, because that
    // overload scales z as well, while setScale(x, y) leaves z at 1.
    float scaleZ = 1.0f;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TransformCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class NodeLocalTransformTest : public NodeTransformTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(NodeLocalTransformTest, MatchesTheHandComputedMatrix)
{
    Node* node = Node::create();
    GetParam().setUp(node);
    const Mat4& m = node->getNodeToParentTransform();
    const AffineTransform& e = GetParam().expected;
    // Column-major order: the turned x axis is in m[0] and m[1], the y axis in m[4] and m[5], the
    // z scale in m[10] and the translation in m[12] and m[13].
    const float expected[16] = {e.a, e.b, 0, 0, e.c, e.d, 0, 0, 0, 0, GetParam().scaleZ, 0, e.tx, e.ty, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected[i], m.m[i], kTolerance) << "m" << i;
}

// The anchor lies 0.5 * 10 = 5 into the square on both axes, so at scale 1 the local origin lands
// at 100 - 5 = 95.
void square10Centred(Node* node)
{
    node->setContentSize(Size(10, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(Vec2(100, 100));
}

// The last argument names each test after its case. In the single-angle cases, a rotation of 90
// sends the x axis to (0, -1) and the y axis to (1, 0), and a skew of 45 puts tan 45 = 1 in c or
// b. A rotation skew x of 30 turns the y axis alone, to (sin 30, cos 30) = (0.5, 0.866).
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeLocalTransformTest,
    ::testing::Values(
        TransformCase{"identity", [](Node*) {}, {1, 0, 0, 1, 0, 0}},
        TransformCase{"position", [](Node* n) { n->setPosition(3, -4); }, {1, 0, 0, 1, 3, -4}},
        TransformCase{"anchorCentred", square10Centred, {1, 0, 0, 1, 95, 95}},
        TransformCase{"anchorAndScale2",
                      [](Node* n) {
                          square10Centred(n);
                          // The anchor stays at (100, 100) while its offset doubles: 100 - 2 * 5 =
                          // 90.
                          n->setScale(2);
                      },
                      {2, 0, 0, 2, 90, 90},
                      2.0f},
        TransformCase{"ignoreAnchor",
                      [](Node* n) {
                          square10Centred(n);
                          // The position now places the bottom-left corner instead of the anchor,
                          // so the translation is 100 and not 95.
                          n->setIgnoreAnchorPointForPosition(true);
                      },
                      {1, 0, 0, 1, 100, 100}},
        TransformCase{"ignoreAnchorScale2",
                      [](Node* n) {
                          square10Centred(n);
                          n->setIgnoreAnchorPointForPosition(true);
                          // Scaling still happens about the anchor, which sits at 100 + 5 = 105
                          // when the corner is placed at 100; the corner moves to 105 - 2 * 5 =
                          // 95.
                          n->setScale(2);
                      },
                      {2, 0, 0, 2, 95, 95},
                      2.0f},
        TransformCase{"rotation90", [](Node* n) { n->setRotation(90); }, {0, -1, 1, 0, 0, 0}},
        TransformCase{"skewX45", [](Node* n) { n->setSkewX(45); }, {1, 0, 1, 1, 0, 0}},
        TransformCase{"skewY45", [](Node* n) { n->setSkewY(45); }, {1, 1, 0, 1, 0, 0}},
        // rotation, then scale, then the anchor correction through the scaled and turned axes
        TransformCase{"scaleRotateAnchor",
                      [](Node* n) {
                          // The anchor in points is (5, 10). The axes (0, -2) and (3, 0) carry it
                          // to (3 * 10, -2 * 5) = (30, -10), and the translation is (50, 60) less
                          // that, (20, 70).
                          n->setContentSize(Size(10, 20));
                          n->setAnchorPoint(Vec2(0.5f, 0.5f));
                          n->setScale(2, 3);
                          n->setRotation(90);
                          n->setPosition(50, 60);
                      },
                      {0, -2, 3, 0, 20, 70}},
        // skew is applied inside the scale: the anchor correction goes through the skewed axes
        TransformCase{"scaleSkewAnchor",
                      [](Node* n) {
                          // The skew makes (x, y) into (x + y, y) and the scale then gives (2x +
                          // 2y, y), hence c = 2. The anchor (5, 5) goes to (20, 5), and with the
                          // position at zero the translation is (-20, -5).
                          n->setContentSize(Size(10, 10));
                          n->setAnchorPoint(Vec2(0.5f, 0.5f));
                          n->setScaleX(2);
                          n->setSkewX(45);
                      },
                      {2, 0, 2, 1, -20, -5}},
        // split Z rotation: the quaternion has no Z part, only the correction turns the axes
        TransformCase{"rotationSkewX30", [](Node* n) { n->setRotationSkewX(30); }, {1, 0, 0.5f, 0.8660254f, 0, 0}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

TEST_F(NodeTransformTest, AnchoredScaledNodeMapsItsCornersAsExpected)
{
    Node* node = Node::create();
    square10Centred(node);
    node->setScale(2);
    const AffineTransform t = node->getNodeToParentAffineTransform();
    expectPoint(Vec2(90, 90), PointApplyAffineTransform(Vec2(0, 0), t), "origin");
    // 2 * 10 + 90 = 110, so the scaled square is still centred on (100, 100).
    expectPoint(Vec2(110, 110), PointApplyAffineTransform(Vec2(10, 10), t), "far corner");
}

TEST_F(NodeTransformTest, PositiveRotationTurnsClockwise)
{
    Node* node = Node::create();
    node->setRotation(90);
    // With y pointing up, going from (1, 0) to (0, -1) is a clockwise quarter turn.
    expectPoint(Vec2(0, -1), PointApplyAffineTransform(Vec2(1, 0), node->getNodeToParentAffineTransform()), "x axis");
    EXPECT_FLOAT_EQ(90.0f, node->getRotation());
}

TEST_F(NodeTransformTest, RotationSkewKeepsTheQuaternionFreeOfZ)
{
    Node* node = Node::create();
    // The y part stays 0, so the two parts differ and the quaternion is left as the identity.
    node->setRotationSkewX(30);
    const Quaternion q = node->getRotationQuat();
    EXPECT_FLOAT_EQ(0.0f, q.z);
    EXPECT_FLOAT_EQ(1.0f, q.w);
    EXPECT_FLOAT_EQ(30.0f, node->getRotationSkewX());
    EXPECT_FLOAT_EQ(0.0f, node->getRotationSkewY());

    // With both parts at 30 there is one common turn again: z = -sin(30 / 2) = -0.258819, negative
    // because positive angles turn clockwise.
    node->setRotationSkewY(30);
    EXPECT_NEAR(-0.258819f, node->getRotationQuat().z, kTolerance) << "equal parts put Z back in the quaternion";
}

TEST_F(NodeTransformTest, QuaternionAndEulerAnglesStayInStep)
{
    Node* node = Node::create();
    node->setRotation3D(Vec3(20, 30, 40));
    // The second node gets only the quaternion, so its angles have to be worked out from it.
    Node* copy = Node::create();
    copy->setRotationQuat(node->getRotationQuat());
    const Vec3 angles = copy->getRotation3D();
    // The angles are compared more loosely than the matrices, since they have been through
    // trigonometric functions both ways and are in degrees.
    EXPECT_NEAR(20.0f, angles.x, 1e-3f);
    EXPECT_NEAR(30.0f, angles.y, 1e-3f);
    EXPECT_NEAR(40.0f, angles.z, 1e-3f);
    EXPECT_NEAR(40.0f, copy->getRotationSkewY(), 1e-3f);
    // Equal angles alone would not show that the matrix is built from the quaternion, so the
    // matrices of both nodes are compared too.
    const Mat4& a = node->getNodeToParentTransform();
    const Mat4& b = copy->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], kTolerance) << "m" << i;
}

// Whether an operation on a freshly visited node marks its transform.
struct MarkCase {
    const char* name;
    std::function<void(Node*)> operation;
    bool marks;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class NodeMarkTest : public NodeTransformTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(NodeMarkTest, SettersMarkOnlyOnChange)
{
    // These values are the baseline for the table: the cases named "same" set them again, and the
    // others depart from them.
    Node* node = Node::create();
    node->setPosition(5, 6);
    node->setContentSize(Size(10, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setScale(2, 2);
    node->setRotation(10);
    node->visit(nullptr, Mat4::IDENTITY, 0);
    // Fatal, because a flag still set at this point would make the check after the operation
    // meaningless.
    ASSERT_FALSE(node->isTransformUpdated()) << "the visit clears the flag";
    GetParam().operation(node);
    EXPECT_EQ(GetParam().marks, node->isTransformUpdated());
}

// setScale(2) marks although x and y are already 2: the baseline's setScale(2, 2) left z at 1, and
// the uniform form changes it. The nextafter anchor is one float step, about 6e-8, above 0.5, so
// an exact comparison in the setter would mark it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeMarkTest,
    ::testing::Values(MarkCase{"samePosition", [](Node* n) { n->setPosition(5, 6); }, false},
                      MarkCase{"newPositionX", [](Node* n) { n->setPositionX(7); }, true},
                      MarkCase{"uniformScaleWithZStill1", [](Node* n) { n->setScale(2); }, true},
                      MarkCase{"sameScaleXY", [](Node* n) { n->setScale(2, 2); }, false},
                      MarkCase{"anchorWithinEpsilon", [](Node* n) { n->setAnchorPoint(Vec2(std::nextafter(0.5f, 1.0f), 0.5f)); },
                               false},
                      MarkCase{"sameContentSize", [](Node* n) { n->setContentSize(Size(10, 10)); }, false},
                      MarkCase{"sameRotation", [](Node* n) { n->setRotation(10); }, false},
                      MarkCase{"newSkew", [](Node* n) { n->setSkewY(3); }, true},
                      MarkCase{"hide", [](Node* n) { n->setVisible(false); }, false},
                      MarkCase{"hideThenShow",
                               [](Node* n) {
                                   // Hiding alone marks nothing, as the "hide" case shows, so the
                                   // mark expected here comes from becoming visible again.
                                   n->setVisible(false);
                                   n->setVisible(true);
                               },
                               true},
                      MarkCase{"newParent", [](Node* n) { Node::create()->addChild(n); }, true},
                      MarkCase{"positionZ", [](Node* n) { n->setPositionZ(1); }, true}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(NodeTransformTest, PointsConvertBetweenWorldAndNodeSpace)
{
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition(10, 0);
    child->setRotation(90);
    child->setContentSize(Size(4, 4));
    // The anchor in points is (2, 2), which the turn and the offset below go through.
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(child);

    // local (1, 0) -> parent (10 - 2 + 0, 0 + 2 - 1) = (8, 1) -> world (116, 52)
    expectPoint(Vec2(116, 52), child->convertToWorldSpace(Vec2(1, 0)), "to world");
    expectPoint(Vec2(1, 0), child->convertToNodeSpace(Vec2(116, 52)), "to node");
    // The same local point measured from the anchor: (1, 0) - (2, 2) = (-1, -2).
    expectPoint(Vec2(-1, -2), child->convertToNodeSpaceAR(Vec2(116, 52)), "relative to the anchor");
    expectPoint(Vec2(116, 52), PointApplyAffineTransform(Vec2(1, 0), child->getNodeToWorldAffineTransform()),
                "affine world form");
    expectPoint(Vec2(1, 0), PointApplyAffineTransform(Vec2(116, 52), child->getWorldToNodeAffineTransform()),
                "affine inverse form");
    // Starts from (8, 1), the point in the parent's space, so the parent's position and scale play
    // no part.
    expectPoint(Vec2(1, 0), PointApplyAffineTransform(Vec2(8, 1), child->getParentToNodeAffineTransform()),
                "parent to node");
}

// The chain of transforms runs from the node up to the given ancestor and leaves the ancestor's
// own transform out. The three positions differ in size and axis, so each sum shows which nodes
// took part.
TEST_F(NodeTransformTest, TransformToAnAncestorStopsBelowIt)
{
    Node* top = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    top->setPosition(1000, 0);
    middle->setPosition(0, 100);
    leaf->setPosition(10, 0);
    top->addChild(middle);
    middle->addChild(leaf);

    Vec3 p;
    // The fourth component is 1 so that the translation counts; with 0 the result would be a
    // direction and stay at zero.
    leaf->getNodeToParentTransform(middle).transformVector(0, 0, 0, 1, &p);
    EXPECT_FLOAT_EQ(10.0f, p.x) << "its own transform only";
    EXPECT_FLOAT_EQ(0.0f, p.y);
    leaf->getNodeToParentTransform(top).transformVector(0, 0, 0, 1, &p);
    EXPECT_FLOAT_EQ(10.0f, p.x);
    EXPECT_FLOAT_EQ(100.0f, p.y);
    // 10 from the leaf, 0 from the middle and 1000 from the top.
    leaf->getNodeToParentTransform(nullptr).transformVector(0, 0, 0, 1, &p);
    EXPECT_FLOAT_EQ(1010.0f, p.x) << "null runs up to the root";
    expectPoint(Vec2(10, 100), PointApplyAffineTransform(Vec2(), leaf->getNodeToParentAffineTransform(top)), "affine");
}

TEST_F(NodeTransformTest, BoundingBoxIsTheContentInTheParentsSpace)
{
    Node* node = Node::create();
    node->setContentSize(Size(10, 20));
    node->setPosition(5, 5);
    node->setScale(2);
    // The anchor is at its default corner, so the box grows away from the position: 10 * 2 by 20 *
    // 2 at (5, 5).
    EXPECT_TRUE(node->getBoundingBox().equals(Rect(5, 5, 20, 40)));
    node->setScale(1);
    node->setPosition(0, 0);
    // The turn takes (x, y) to (y, -x), so the 10 by 20 content spans x from 0 to 20 and y from
    // -10 to 0.
    node->setRotation(90);
    // Uses boundingBox() where the check above used getBoundingBox(), so both accessors are
    // covered.
    const Rect box = node->boundingBox();
    EXPECT_NEAR(0.0f, box.origin.x, kTolerance);
    EXPECT_NEAR(-10.0f, box.origin.y, kTolerance);
    EXPECT_NEAR(20.0f, box.size.width, kTolerance);
    EXPECT_NEAR(10.0f, box.size.height, kTolerance);
}

TEST_F(NodeTransformTest, AdditionalTransformAppliesInsideTheNodeAndCanBeRemoved)
{
    Node* node = Node::create();
    node->setPosition(10, 0);
    node->setScale(2);
    Mat4 shift;
    Mat4::createTranslation(3, 4, 0, &shift);
    // The shift applies before the node's own scale and position: the origin goes to (3, 4),
    // doubles to (6, 8) and moves to (16, 8).
    node->setAdditionalTransform(shift);
    expectPoint(Vec2(16, 8), PointApplyAffineTransform(Vec2(), node->getNodeToParentAffineTransform()), "with extra");
    expectPoint(Vec2(0, 0), PointApplyAffineTransform(Vec2(16, 8), node->getParentToNodeAffineTransform()),
                "the inverse follows");

    // Only the plain part changes, so the result is 20 + 6 = 26; a shift applied twice or lost
    // would give another number.
    node->setPosition(20, 0);
    expectPoint(Vec2(26, 8), PointApplyAffineTransform(Vec2(), node->getNodeToParentAffineTransform()),
                "the plain part is rebuilt under the extra one");

    // Null takes the extra transform away, leaving the plain one with the latest position.
    node->setAdditionalTransform(nullptr);
    expectPoint(Vec2(20, 0), PointApplyAffineTransform(Vec2(), node->getNodeToParentAffineTransform()), "removed");
}

TEST_F(NodeTransformTest, SetNodeToParentTransformReplacesTheBuiltOne)
{
    Node* node = Node::create();
    Mat4 given;
    Mat4::createTranslation(7, 8, 9, &given);
    node->setNodeToParentTransform(given);
    // m[12] holds the x translation.
    EXPECT_FLOAT_EQ(7.0f, node->getNodeToParentTransform().m[12]);
    EXPECT_TRUE(node->isTransformUpdated());
    // Building from the node's properties discards the given matrix as a whole, so x is 1 and not
    // 7 + 1.
    node->setPosition(1, 1);
    EXPECT_FLOAT_EQ(1.0f, node->getNodeToParentTransform().m[12]) << "a later change rebuilds it";
}

// Records the order in which nodes draw.
class DrawRecorder : public Node {
public:
    // The constructor is private, so recorders come only from here and are on the heap, as
    // autorelease needs.
    static DrawRecorder* create(const std::string& name, std::vector<std::string>* log)
    {
        DrawRecorder* node = new DrawRecorder(log);
        node->setName(name);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4& transform, std::uint32_t flags) override
    {
        _log->push_back(getName());
        // Copied, because the reference need only be valid during the call, while tests read the
        // matrix after the visit.
        lastTransform = transform;
        lastFlags = flags;
    }
    Mat4 lastTransform;
    std::uint32_t lastFlags = 0;

private:
    explicit DrawRecorder(std::vector<std::string>* log) : _log(log) {}
    // Not owned. The log is a local of the test body and is gone before the fixture clears the
    // pool, so nothing that runs while a recorder is destroyed may use it.
    std::vector<std::string>* _log;
};

TEST_F(NodeTransformTest, VisitDrawsNegativeChildrenThenTheNodeThenTheRestByZAndArrival)
{
    std::vector<std::string> log;
    DrawRecorder* root = DrawRecorder::create("root", &log);
    // The children are added out of z order on purpose, and two share z 1, so the log shows both
    // the sort and the tie broken by arrival.
    root->addChild(DrawRecorder::create("first1", &log), 1);
    root->addChild(DrawRecorder::create("zero", &log), 0);
    root->addChild(DrawRecorder::create("second1", &log), 1);
    root->addChild(DrawRecorder::create("minus1", &log), -1);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((std::vector<std::string>{"minus1", "root", "zero", "first1", "second1"}), log);

    log.clear();
    // The z stays 1; the call still counts as a new arrival, which puts the child after "second1".
    root->reorderChild(root->getChildByName("first1"), 1);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((std::vector<std::string>{"minus1", "root", "zero", "second1", "first1"}), log)
        << "re-ordering at the same z moves the child behind its equals";
}

TEST_F(NodeTransformTest, HiddenNodesSkipTheirSubtree)
{
    std::vector<std::string> log;
    DrawRecorder* root = DrawRecorder::create("root", &log);
    DrawRecorder* hidden = DrawRecorder::create("hidden", &log);
    root->addChild(hidden);
    hidden->addChild(DrawRecorder::create("below", &log));
    // "below" stays visible itself, so it can be missing from the log only because the visit stops
    // at its parent.
    hidden->setVisible(false);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((std::vector<std::string>{"root"}), log);
}

TEST_F(NodeTransformTest, ModelViewIsRecomputedOnlyWhenSomethingIsDirty)
{
    std::vector<std::string> log;
    DrawRecorder* root = DrawRecorder::create("root", &log);
    DrawRecorder* child = DrawRecorder::create("child", &log);
    root->addChild(child);
    child->setPosition(3, 0);
    Mat4 parent;
    Mat4::createTranslation(100, 0, 0, &parent);

    // No flags come from above, yet the child reports both, since a new node starts out dirty. Its
    // matrix is 100 + 3 = 103.
    root->visit(nullptr, parent, 0);
    EXPECT_FLOAT_EQ(103.0f, child->lastTransform.m[12]);
    EXPECT_EQ(static_cast<std::uint32_t>(Node::FLAG_TRANSFORM_DIRTY | Node::FLAG_CONTENT_SIZE_DIRTY),
              child->lastFlags);
    EXPECT_FLOAT_EQ(103.0f, child->getModelViewTransform().m[12]);

    Mat4 moved;
    Mat4::createTranslation(500, 0, 0, &moved);
    // The parent matrix differs but the flags say nothing changed. A caller that moves the parent
    // matrix must pass the flag, or the nodes keep their old model-view.
    root->visit(nullptr, moved, 0);
    EXPECT_FLOAT_EQ(103.0f, child->lastTransform.m[12]) << "nothing dirty: the cached matrix stays";
    EXPECT_EQ(0u, child->lastFlags);

    root->visit(nullptr, moved, Node::FLAG_TRANSFORM_DIRTY);
    EXPECT_FLOAT_EQ(503.0f, child->lastTransform.m[12]) << "a dirty flag from above recomputes it";
}

TEST_F(NodeTransformTest, VisitLeavesTheNodesMatrixOnTheDirectorStackWhileDrawing)
{
    Director* director = Director::getInstance();
    // A copy, so pushes and pops during the visit cannot alter the baseline. The checks are
    // relative to it and do not assume an identity at the top of the stack.
    const Mat4 before = director->getMatrix(MatrixStackType::MODELVIEW);
    // Reads the director's model-view top from inside draw.
    class StackReader : public Node {
    public:
        ENGINE_CREATE_FUNC(StackReader)
        void draw(Renderer*, const Mat4&, std::uint32_t) override
        {
            // The value has to be stored during draw, because the node's matrix is popped by the
            // time visit returns.
            seen = Director::getInstance()->getMatrix(MatrixStackType::MODELVIEW);
        }
        Mat4 seen;
    };
    StackReader* node = StackReader::create();
    node->setPosition(42, 0);
    node->visit();
    EXPECT_FLOAT_EQ(before.m[12] + 42.0f, node->seen.m[12]);
    EXPECT_FLOAT_EQ(before.m[12], director->getMatrix(MatrixStackType::MODELVIEW).m[12]) << "popped again";
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentsContentSize)
{
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    parent->addChild(child);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // 0.5 * 200 = 100 and 0.5 * 100 = 50.
    expectPoint(Vec2(100, 50), child->getPosition(), "first visit");

    parent->setContentSize(Size(400, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    expectPoint(Vec2(200, 50), child->getPosition(), "after the parent grew");

    // Were the fraction still in force, the next visit would move the child to 0.5 * 600 = 300.
    child->setPosition(1, 1);
    parent->setContentSize(Size(600, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    expectPoint(Vec2(1, 1), child->getPosition(), "a plain position ends the normalized one");
}

TEST_F(NodeTransformTest, NormalizedPositionWithoutAParentWaitsForOne)
{
    Node* orphan = Node::create();
    orphan->setPosition(7, 8);
    orphan->setNormalizedPosition(Vec2(0.25f, 1.0f));
    // The flag tells the orphan that a content size above it changed, so it has a reason to work
    // out the fraction, but no parent to take it from.
    orphan->visit(nullptr, Mat4::IDENTITY, Node::FLAG_CONTENT_SIZE_DIRTY);
    expectPoint(Vec2(7, 8), orphan->getPosition(), "nothing to be a fraction of");

    Node* parent = Node::create();
    parent->setContentSize(Size(40, 30));
    parent->addChild(orphan);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // The fraction was kept while the node had no parent: 0.25 * 40 = 10 and 1.0 * 30 = 30.
    expectPoint(Vec2(10, 30), orphan->getPosition(), "computed once it has a parent");
}

} // namespace

} // namespace engine
