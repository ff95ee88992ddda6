/*
 * Checks that a batch node draws its sprites from one texture atlas in a single call and keeps
 * atlas slots, descendant list and sprite state in step. The tests add, move, reorder, hide and
 * remove sprites cut from a strip of four colours, then read slots, quads and pixels. Changes of
 * order take effect at the next draw, so a test draws before it checks new slots, and clears the
 * framebuffer first when old pixels would mislead. Other tests cover refused nodes, growth and the
 * size limit of the atlas, and quads inserted without a child.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Opens two private members to the tests. The descendants are the batch's sprites at every depth,
// which after a draw stand in drawing order; the flag tells whether a sort is still due.
class SpriteBatchNodeTestAccess {
public:
    static const std::vector<Sprite*>& descendants(const SpriteBatchNode& batch) { return batch._descendants; }
    static bool reorderDirty(const SpriteBatchNode& batch) { return batch._reorderChildDirty; }
};

} // namespace engine

namespace {

using bqtest::LogRecorder;
using engine::Node;
using engine::Rect;
using engine::Sprite;
using engine::SpriteBatchNode;
using engine::SpriteBatchNodeTestAccess;
using engine::Texture2D;
using engine::TextureAtlas;
using engine::Vec2;

using bqtest::texels::kBlue;
using bqtest::texels::kClear;
using bqtest::texels::kGreen;
using bqtest::texels::kRed;
using bqtest::texels::kYellow;

class SpriteBatchNodeTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since making a texture needs the GL context and director
        // that it sets up.
        bqtest::SpriteFixture::SetUp();
        // One texel per colour, left to right: red, green, blue, yellow.
        strip = texture(4, 1, {kRed, kGreen, kBlue, kYellow}, "strip");
        ASSERT_NE(strip, nullptr);
    }

    // An 8 x 8 square of texel `column` of the strip with its bottom left corner at (x, y).
    Sprite* square(int column, float x, float y, Texture2D* from = nullptr)
    {
        // The rectangle is one texel, and the scale of 8 below makes it 8 x 8 pixels. With another
        // texture in `from`, the result is a sprite the strip's batch has to refuse.
        Sprite* sprite = Sprite::createWithTexture(from != nullptr ? from : strip, Rect(float(column), 0, 1, 1));
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, y);
        // The scale also applies to sprites added below this one, so children in the tests are
        // made unscaled and placed in units of 8 pixels.
        sprite->setScale(8);
        return sprite;
    }

    // Draws with counters cleared; the atlas reports its draw calls to the director's renderer.
    void drawCounted(Node* node)
    {
        // Both renderers are cleared because draws can be counted on either: the fixture's own or
        // the director's. drawCalls() adds the two, so a stale count on one side would spoil the
        // sum.
        renderer->clearDrawStats();
        director->getRenderer()->clearDrawStats();
        draw(node);
    }
    int64_t drawCalls() const { return renderer->getDrawnBatches() + director->getRenderer()->getDrawnBatches(); }

    static const std::vector<Sprite*>& descendants(const SpriteBatchNode* batch)
    {
        return SpriteBatchNodeTestAccess::descendants(*batch);
    }

    // Each sprite's slot matches its place among the descendants and holds its texture coordinates.
    static void expectSlotsConsistent(SpriteBatchNode* batch)
    {
        const std::vector<Sprite*>& sprites = descendants(batch);
        TextureAtlas* atlas = batch->getTextureAtlas();
        // Asserted first, because the loop reads one quad for each descendant and must not run
        // past the quads in use.
        ASSERT_EQ(atlas->getTotalQuads(), int64_t(sprites.size()));
        for (size_t i = 0; i < sprites.size(); ++i) {
            EXPECT_EQ(sprites[i]->getAtlasIndex(), ssize_t(i));
            // Each column of the strip has its own u, so a quad left behind in another sprite's
            // slot shows up here even when the indices look right.
            EXPECT_FLOAT_EQ(atlas->getQuads()[i].bl.texCoords.u, sprites[i]->getQuad().bl.texCoords.u) << i;
        }
    }

    Texture2D* strip = nullptr;
};

TEST_F(SpriteBatchNodeTest, SpritesOfOneTextureDrawInOneCall)
{
    // A capacity of 0 still gives a usable atlas: the batch falls back to its default room.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip, 0);
    ASSERT_NE(batch, nullptr);
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
    // The squares start at x = 8, 20, 32 and 44 with gaps of 4 pixels. For i = 0 the square covers
    // 8 to 16, so pixel 12 lies inside it and pixel 17 in the gap beside it.
    for (int i = 0; i < 4; ++i) batch->addChild(square(i, 8.0f + 12.0f * i, 8));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4);
    for (Node* child : batch->getChildren()) EXPECT_EQ(static_cast<Sprite*>(child)->getBatchNode(), batch);

    drawCounted(batch);
    EXPECT_EQ(drawCalls(), 1);
    // Four quads of two triangles each give 4 * 6 = 24 vertices, which shows that the single call
    // carried every sprite.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4 * 6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixel(12 + 12 * i, 12), colours[i]) << i;
        EXPECT_EQ(pixel(17 + 12 * i, 12), kClear) << i;
    }
}

TEST_F(SpriteBatchNodeTest, MovingABatchedSpriteRewritesOnlyItsQuad)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* red = square(0, 0, 0);
    Sprite* green = square(1, 20, 0);
    batch->addChild(red);
    batch->addChild(green);
    // The first draw settles both sprites and leaves them clean, so the dirty flags read below
    // come from the move alone.
    draw(batch);
    green->setPosition(40, 30);
    EXPECT_TRUE(green->isDirty());
    EXPECT_FALSE(red->isDirty());

    // Without the clear, the green square's old pixels would remain and the check at (24, 4) would
    // fail although the quad had moved.
    glClear(GL_COLOR_BUFFER_BIT);
    draw(batch);
    EXPECT_EQ(pixel(4, 4), kRed);
    EXPECT_EQ(pixel(24, 4), kClear);
    EXPECT_EQ(pixel(44, 34), kGreen);
    // Slot 1 is green's. Its bottom left corner is the sprite's new position, already transformed
    // into the batch's space.
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[1].bl.vertices.x, 40);
}

// The squares cover 8 to 16 and 12 to 20 on both axes, so pixel (14, 14) lies in both and shows
// the one drawn last. With z values 1 and 0, red sorts behind green into slot 1 and comes out on
// top.
TEST_F(SpriteBatchNodeTest, LocalZOrderDecidesTheSlotsAndSoTheDrawingOrder)
{
    struct Case {
        int redZ;
        int greenZ;
        uint32_t onTop;
        ssize_t redSlot;
    };
    // Equal z keeps arrival order: red came first.
    for (const Case& c : {Case{0, 0, kGreen, 0}, Case{1, 0, kRed, 1}, Case{0, -1, kRed, 1}, Case{-2, 5, kGreen, 0}}) {
        // The cases share one framebuffer, so each starts from an empty one.
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
        Sprite* red = square(0, 8, 8);
        Sprite* green = square(1, 12, 12);
        batch->addChild(red);
        batch->addChild(green);
        draw(batch); // settles the slots before the reorder
        // The sprites join at z 0, so a case value of 0 asks for no change, and the pair 0,0 keeps
        // red in slot 0.
        batch->reorderChild(red, c.redZ);
        batch->reorderChild(green, c.greenZ);
        draw(batch);
        const std::string label = std::to_string(c.redZ) + "," + std::to_string(c.greenZ);
        EXPECT_EQ(pixel(14, 14), c.onTop) << label;
        EXPECT_EQ(red->getAtlasIndex(), c.redSlot) << label;
        expectSlotsConsistent(batch);
    }
}

TEST_F(SpriteBatchNodeTest, ReorderToTheCurrentZOrderChangesNothing)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* red = square(0, 8, 8);
    Sprite* green = square(1, 12, 12);
    batch->addChild(red);
    batch->addChild(green);
    draw(batch);
    // A plain node would move red behind its equal-z sibling and so on top.
    batch->reorderChild(red, 0);
    // The flag must stay down even after the call: a raised one would start a sort for a change
    // that did not happen.
    EXPECT_FALSE(SpriteBatchNodeTestAccess::reorderDirty(*batch));
    draw(batch);
    EXPECT_EQ(pixel(14, 14), kGreen);
    EXPECT_EQ(red->getAtlasIndex(), 0);
}

// Removing slot 0 moves the later quads down by one: green goes from 1 to 0 and blue from 2 to 1.
// Their stored indices must follow, or a later move would write into the wrong quad.
TEST_F(SpriteBatchNodeTest, RemovingAChildRemovesItsQuadAndClosesTheGap)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* red = square(0, 4, 4);
    Sprite* green = square(1, 20, 4);
    Sprite* blue = square(2, 36, 4);
    for (Sprite* sprite : {red, green, blue}) batch->addChild(sprite);
    // The batch gives up its reference on removal. This one keeps red alive so its state can still
    // be read.
    red->retain();
    batch->removeChild(red);

    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(green->getAtlasIndex(), 0);
    EXPECT_EQ(blue->getAtlasIndex(), 1);
    expectSlotsConsistent(batch);
    // A removed sprite must forget batch, slot and atlas together, since any of them left over
    // would point it at a quad that now belongs to another sprite.
    EXPECT_EQ(red->getBatchNode(), nullptr);
    EXPECT_EQ(red->getAtlasIndex(), -1);
    EXPECT_EQ(red->getTextureAtlas(), nullptr);
    red->release();

    draw(batch);
    EXPECT_EQ(pixel(8, 8), kClear);
    EXPECT_EQ(pixel(24, 8), kGreen);
    EXPECT_EQ(pixel(40, 8), kBlue);
}

TEST_F(SpriteBatchNodeTest, NestedChildrenTakeSlotsAroundTheirParentByZOrder)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* parent = square(0, 8, 8);
    batch->addChild(parent);
    // Children in the parent's space, one texel of it = 8 pixels after its scale: both overlap the parent.
    Sprite* below = Sprite::createWithTexture(strip, Rect(1, 0, 1, 1));
    Sprite* above = Sprite::createWithTexture(strip, Rect(2, 0, 1, 1));
    // These two keep the centred anchor. Below is centred on the parent's corner (8, 8) and covers
    // 4 to 12; above is centred on (16, 16) and covers 12 to 20; the parent covers 8 to 16.
    below->setPosition(0, 0);
    above->setPosition(1, 1);
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    // Children added to a sprite that is already in the batch join the atlas at once, without
    // waiting for a draw.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_EQ(below->getBatchNode(), batch);

    draw(batch);
    // Slots follow a walk of the tree: children with negative z, then the sprite itself, then its
    // other children. That gives below (-1), parent, above (1).
    EXPECT_EQ(below->getAtlasIndex(), 0);
    EXPECT_EQ(parent->getAtlasIndex(), 1);
    EXPECT_EQ(above->getAtlasIndex(), 2);
    expectSlotsConsistent(batch);
    // The parent covers the lower child; the upper child covers the parent.
    EXPECT_EQ(pixel(6, 6), kGreen);
    // Pixel (10, 10) lies in both parent and below, and (14, 14) in both parent and above, so
    // these two show which of each pair was drawn later.
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(14, 14), kBlue);
    EXPECT_EQ(pixel(18, 18), kBlue);

    // Reordering inside a batched sprite re-sorts the batch: the lower child now comes last.
    parent->reorderChild(below, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(batch);
    EXPECT_EQ(parent->getAtlasIndex(), 0);
    EXPECT_EQ(above->getAtlasIndex(), 1);
    EXPECT_EQ(below->getAtlasIndex(), 2);
    expectSlotsConsistent(batch);
    // Below has moved behind the parent in the list, so it now covers the red at a pixel where the
    // parent won before.
    EXPECT_EQ(pixel(10, 10), kGreen);

    // Taking the parent out takes its whole subtree out of the atlas.
    batch->removeChild(parent);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(descendants(batch).empty());
    EXPECT_EQ(above->getBatchNode(), nullptr);
}

// Hiding the parent hides the child as well, and both keep their slots, so no other index has to
// change. Their quads collapse to zeros and cover no pixels.
TEST_F(SpriteBatchNodeTest, HiddenSpriteLeavesAnEmptyQuadForItsSubtree)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* parent = square(0, 8, 8);
    batch->addChild(parent);
    Sprite* child = Sprite::createWithTexture(strip, Rect(1, 0, 1, 1));
    // Two parent units are 16 pixels, so the child is centred on (24, 8) and covers x 20 to 28,
    // clear of the parent's 8 to 16.
    child->setPosition(2, 0);
    parent->addChild(child);
    draw(batch);
    EXPECT_EQ(pixel(24, 8), kGreen);

    parent->setVisible(false);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(batch);
    for (int slot = 0; slot < 2; ++slot) {
        const engine::V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[slot];
        // Shown, the parent's top right corner would be (16, 16) and the child's (28, 12), so
        // zeros here mean the quad was really emptied.
        EXPECT_FLOAT_EQ(quad.tr.vertices.x, 0) << slot;
        EXPECT_FLOAT_EQ(quad.tr.vertices.y, 0) << slot;
    }
    EXPECT_EQ(pixel(12, 12), kClear);
    EXPECT_EQ(pixel(24, 8), kClear);
}

TEST_F(SpriteBatchNodeTest, RefusesNodesThatAreNotSpritesOfItsTexture)
{
    Texture2D* other = texture(1, 1, {kRed}, "other");
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* member = square(0, 0, 0);
    batch->addChild(member);

    // The sprite itself would be accepted; only its child has the wrong texture. The batch must
    // look through the whole subtree before it takes any of it, or half of it would end up in the
    // atlas.
    Sprite* mixed = square(1, 0, 0);
    mixed->addChild(square(0, 0, 0, other));
    Node* plain = Node::create();
    Sprite* foreign = square(0, 0, 0, other);
    struct Case {
        const char* name;
        Node* node;
        Node* parent;
    };
    // The last case adds below a sprite that is already batched, since that path leads into the
    // same atlas and needs the same refusal.
    for (const Case& c : {Case{"plain node", plain, batch}, Case{"other texture", foreign, batch},
                          Case{"child of other texture", mixed, batch}, Case{"under a sprite", foreign, member}}) {
        // A new recorder for each case, so that a message logged by an earlier one cannot satisfy
        // the check.
        LogRecorder log;
        c.parent->addChild(c.node, 0, 7);
        // A refusal leaves no trace: the node has no parent, and the batch still holds just the
        // one quad and one descendant of its first member.
        EXPECT_EQ(c.node->getParent(), nullptr) << c.name;
        EXPECT_TRUE(log.contains("only sprites of the batch node's texture")) << c.name;
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1) << c.name;
        EXPECT_EQ(descendants(batch).size(), 1u) << c.name;
    }
    EXPECT_EQ(foreign->getBatchNode(), nullptr);
    EXPECT_EQ(mixed->getBatchNode(), nullptr);
}

// Each overload of addChild has to reach the batch's bookkeeping exactly once. A form that skipped
// it would leave the count short, and one that passed through it twice would leave it too high.
TEST_F(SpriteBatchNodeTest, EveryAddFormPlacesTheSpriteOnce)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* byZ = square(0, 0, 0);
    Sprite* byTag = square(1, 0, 0);
    Sprite* byName = square(2, 0, 0);
    Sprite* plain = square(3, 0, 0);
    batch->addChild(byZ, 2);
    batch->addChild(byTag, 1, 42);
    batch->addChild(byName, 0, std::string("named"));
    batch->addChild(plain);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(batch->getChildByTag(42), byTag);
    EXPECT_EQ(batch->getChildByName("named"), byName);

    Sprite* parent = byZ;
    Sprite* children[3] = {square(0, 0, 0), square(1, 0, 0), square(2, 0, 0)};
    parent->addChild(children[0]);
    parent->addChild(children[1], 3, 9);
    parent->addChild(children[2], -1, std::string("low"));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 7);
    draw(batch);
    // With 7 quads the slots are: named 0, plain 1, tagged 2, the low child 3, byZ 4, the child at
    // z 0 in 5 and the child at z 3 in 6.
    expectSlotsConsistent(batch);
    // Drawing order: name (0), plain (0), tag (1), then byZ's subtree: low child, byZ, the rest.
    EXPECT_EQ(children[2]->getAtlasIndex(), 3);
    EXPECT_EQ(byZ->getAtlasIndex(), 4);
    EXPECT_EQ(children[1]->getAtlasIndex(), 6);
}

// The default room is 29. Filling it exactly does not grow it; the next sprite needs 30 slots, and
// 30 * 4 / 3 = 40.
TEST_F(SpriteBatchNodeTest, GrowsByAThirdWhenFull)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i) batch->addChild(square(i % 4, 0, 0));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(square(0, 0, 0));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);

    // Reserving can only enlarge the atlas: 10 is less than 40 and is ignored, while 100 is taken
    // as given, without the extra third.
    batch->reserveCapacity(10);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    batch->reserveCapacity(100);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 100);
}

TEST_F(SpriteBatchNodeTest, RefusesSpritesBeyondTheAtlasLimit)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip, TextureAtlas::MAX_CAPACITY);
    ASSERT_NE(batch, nullptr);
    TextureAtlas* atlas = batch->getTextureAtlas();
    // Raises the count without adding sprites, which brings the atlas to one free slot below its
    // limit at little cost. The next sprite still fits; the one after it must not.
    atlas->increaseTotalQuadsWith(TextureAtlas::MAX_CAPACITY - 1);
    batch->addChild(square(0, 0, 0));
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::MAX_CAPACITY);

    LogRecorder log;
    Sprite* late = square(1, 0, 0);
    batch->addChild(late);
    EXPECT_TRUE(log.contains("do not fit the batch node's atlas"));
    // The refused sprite stays outside both the tree and the batch, so it could still be drawn
    // alone or added elsewhere.
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(late->getBatchNode(), nullptr);

    // Appending or inserting must stop growing at the limit instead of looping.
    batch->appendChild(late);
    EXPECT_TRUE(log.contains("cannot grow beyond"));
    // Slot 3 is within the capacity, but an insertion also needs one free quad, and the full atlas
    // has none to give.
    batch->insertQuadFromSprite(late, 3);
    EXPECT_TRUE(log.contains("cannot grow to hold slot 3"));
    EXPECT_EQ(late->getBatchNode(), nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(atlas->getCapacity(), TextureAtlas::MAX_CAPACITY);
}

// One sprite serves as a stamp: it is set up for each letter and its quad copied into the next
// slot, so three quads come from one object. The batch starts with room for one and must grow on
// the way.
TEST_F(SpriteBatchNodeTest, InsertedQuadsDrawWithoutJoiningTheTree)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip, 1);
    Sprite* letter = Sprite::create();
    const float positions[3] = {4, 20, 36};
    for (int i = 0; i < 3; ++i) {
        letter->setTextureRect(Rect(float(i), 0, 1, 1));
        // The sprite gets its batch again on each turn before it is placed, so that the insertion
        // finds it tied to this atlas.
        letter->setBatchNode(batch);
        letter->setAnchorPoint(Vec2(0, 0));
        letter->setScale(8);
        letter->setPosition(positions[i], 4);
        batch->insertQuadFromSprite(letter, i);
    }
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 3);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_TRUE(batch->getChildren().empty());
    EXPECT_TRUE(descendants(batch).empty());
    // The sprite remembers only the last slot it was written to. The earlier quads stand alone and
    // no longer follow it.
    EXPECT_EQ(letter->getAtlasIndex(), 2);

    draw(batch);
    EXPECT_EQ(pixel(8, 8), kRed);
    EXPECT_EQ(pixel(24, 8), kGreen);
    EXPECT_EQ(pixel(40, 8), kBlue);

    LogRecorder log;
    // A negative slot is refused before the atlas is touched, so the count stays at 3.
    batch->insertQuadFromSprite(letter, -1);
    EXPECT_TRUE(log.contains("negative"));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3);
}

TEST_F(SpriteBatchNodeTest, RemoveAllReturnsEverySpriteToItsOwnDrawing)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    Sprite* first = square(0, 4, 4);
    Sprite* second = square(1, 20, 4);
    batch->addChild(first);
    batch->addChild(second);
    // A sprite below a batched one, to show that removal reaches deeper than the batch's own
    // children. It stays a child of first but must lose its batch too.
    first->addChild(Sprite::createWithTexture(strip, Rect(2, 0, 1, 1)));
    first->retain();
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(descendants(batch).empty());
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(static_cast<Sprite*>(first->getChildren().at(0))->getBatchNode(), nullptr);

    // Out of the batch, the sprite draws itself again.
    draw(first);
    // The child is centred on (4, 4) and covers 0 to 8, so this pixel, inside the parent's 4 to
    // 12, is the parent's own red.
    EXPECT_EQ(pixel(8, 8), kRed);
    first->release();
}

TEST_F(SpriteBatchNodeTest, CreationAndAnEmptyBatch)
{
    // Creation answers null, not an empty batch, when the texture is null or its file cannot be
    // loaded.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(SpriteBatchNode::create("missing.png"), nullptr);

    // The plain init starts from an empty texture with the default room.
    struct PlainBatch : SpriteBatchNode {};
    // Made with new and never autoreleased, so the test owns it and releases it itself.
    auto* empty = new PlainBatch();
    ASSERT_TRUE(empty->init());
    EXPECT_EQ(empty->getTextureAtlas()->getCapacity(), 29);
    ASSERT_NE(empty->getTexture(), nullptr);
    // Name 0 means that no GL texture stands behind the object yet, although the pointer is not
    // null.
    EXPECT_EQ(empty->getTexture()->getName(), 0u);
    empty->release();

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(strip);
    batch->setTag(5);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = 5>");
    EXPECT_EQ(batch->getTexture(), strip);
    // A texture without premultiplied alpha blends by its alpha.
    EXPECT_EQ(batch->getBlendFunc(), engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);

    drawCounted(batch);
    // With no quads the batch must not issue a call at all.
    EXPECT_EQ(drawCalls(), 0);
    EXPECT_EQ(pixel(0, 0), kClear);
}

TEST_F(SpriteBatchNodeTest, LoadsItsTextureFromAFile)
{
    asset("tile.png", bqtest::solidPng(4, 4, 0, 0, 255));
    SpriteBatchNode* batch = SpriteBatchNode::create("tile.png", 3);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 3);
    // The sprite takes the texture from the batch, so both hold the same object, which the batch
    // requires. Unscaled, it covers 8 to 12 on both axes, with pixel (10, 10) inside.
    Sprite* sprite = Sprite::createWithTexture(batch->getTexture());
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(8, 8);
    batch->addChild(sprite);
    draw(batch);
    EXPECT_EQ(pixel(10, 10), kBlue);
}

} // namespace
