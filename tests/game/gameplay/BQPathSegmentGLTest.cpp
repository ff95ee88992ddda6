/*
 * Runs path segments against units and decorations in a small level scene. A segment is built from
 * a settings map, takes a unit in through checkUnit, and looks again at the units it holds in
 * update, where it lets go of those that left, died or went out of the game. Its decorations
 * follow that set: they switch on when it gains its first unit and off when it loses its last, so
 * findDecos has to run before units enter. The later tests drive the same calls through the
 * controller, which hands them to its segments.
 */
#include "game/gameplay/BQPathSegment.h"
#include "game/gameplay/BQPathSegmentController.h"

#include "engine/scene/Node.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A unit the test puts on a path node and kills at will.
class PathUnit : public BQUnit {
public:
    // Sets the two indices directly, so the unit stands on the node as far as a segment can tell,
    // although its position on the layer stays at the origin.
    void place(int path, int node)
    {
        _pathIndex = path;
        _nodeIndex = node;
    }
    // The unit stays on its layer with zero health, so death is the only reason a segment has to
    // let it go.
    void kill() { _health = 0; }
};

// A decoration that counts how often its segment switches it.
class CountingDeco : public BQCOPathSegmentDeco {
public:
    // Neither override calls the base class, so a switch changes nothing here but the counter.
    void activate() override { ++activations; }
    void deactivate() override { ++deactivations; }
    int activations = 0;
    int deactivations = 0;
};

// Gives each test its own level scene with one plain layer on it. Units and decorations go on that
// layer, so a unit counts as in the scene and a single layer is enough to search for decorations.
class BQPathSegmentGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        scene = runLevelScene();
        layer = engine::Node::create();
        scene->addChild(layer);
    }

    // A unit of the level, standing on the node.
    PathUnit* unitAt(int path, int node)
    {
        // Health 30 makes the unit alive at the start; a unit with none would be dropped at the
        // first update, whatever the test meant to show.
        auto* unit = static_cast<PathUnit*>(
            createBasicInstance<PathUnit>(ValueMap{{"health", Value(30)}}, Vec2(), 1));
        EXPECT_NE(unit, nullptr);
        unit->place(path, node);
        layer->addChild(unit);
        return unit;
    }

    // The decoration comes back named but on no layer. The caller has to add it to one before
    // findDecos, which searches layers by name.
    static CountingDeco* deco(const std::string& name)
    {
        // The casts give the two nulls their pointer types, which a bare nullptr would not carry.
        auto* object = static_cast<CountingDeco*>(createBasicInstance<CountingDeco>(
            ValueMap(), Vec2(), static_cast<BQTarget*>(nullptr), static_cast<BQUnit*>(nullptr)));
        EXPECT_NE(object, nullptr);
        object->setName(name);
        return object;
    }

    // The path is always 0, so a unit on path 1 lies outside whatever its node. With the default
    // modifier the key is left out altogether, which is how the tests get a segment without a
    // modifier.
    static ValueMap segmentMap(int start, int end, const Value& modifier = Value())
    {
        ValueMap map{{"start", Value(start)}, {"end", Value(end)}, {"path", Value(0)}};
        if (modifier.getType() != Value::Type::NONE) map["modifier"] = modifier;
        return map;
    }

    // One map rather than a list; a segment takes either form. The id is what leaving matches
    // against the modifiers on the unit.
    static Value slowModifier() { return Value(ValueMap{{"id", Value("slow")}, {"key", Value("slow")}}); }

    bqtest::TestLevelScene* scene = nullptr;
    engine::Node* layer = nullptr;
};

// Both ends belong to the stretch: of nodes 19, 20, 30 and 31 the middle two enter. Node 25 on
// path 1 lies between the ends and still stays out, because the path has to match too.
TEST_F(BQPathSegmentGLTest, UnitsOnTheStretchOfItsPathEnter)
{
    struct Case {
        int path;
        int node;
        bool enters;
    };
    const Case cases[] = {{0, 19, false}, {0, 20, true}, {0, 25, true}, {0, 30, true}, {0, 31, false}, {1, 25, false}};
    for (const Case& c : cases) {
        // A new segment for each case, so that no unit from an earlier case is already inside.
        BQPathSegment segment(segmentMap(20, 30, slowModifier()));
        PathUnit* unit = unitAt(c.path, c.node);
        EXPECT_EQ(segment.checkUnit(unit), c.enters) << "path " << c.path << " node " << c.node;
        EXPECT_EQ(segment.getUnits().contains(unit), c.enters);
        // The second call answers false in every case, for two reasons: a unit outside is still
        // outside, and a unit inside is already held. The answer therefore means "entered now",
        // not "is inside".
        EXPECT_FALSE(segment.checkUnit(unit)) << "a unit inside enters once";
    }
}

TEST_F(BQPathSegmentGLTest, DecorationsLightWithTheFirstUnitAndGoOutAfterTheLast)
{
    BQPathSegment segment(segmentMap(20, 30, slowModifier()));
    // The settings read back from a segment are enough to build an equal one: start, end, path and
    // modifier come along, and only the decorations are added before the segment is replaced.
    ValueMap settings = segment.getSettings();
    settings["decos"] = Value(ValueVector{Value("glow"), Value("anim")});
    segment = BQPathSegment(settings);
    CountingDeco* glow = deco("glow");
    CountingDeco* anim = deco("anim");
    layer->addChild(glow);
    layer->addChild(anim);
    // The decorations must be on the layer by now, and no unit may have entered yet, since
    // entering switches only decorations already found.
    segment.findDecos({layer});
    ASSERT_EQ(segment.getDecos().size(), 2);

    PathUnit* first = unitAt(0, 21);
    PathUnit* second = unitAt(0, 22);
    EXPECT_TRUE(segment.checkUnit(first));
    EXPECT_TRUE(segment.checkUnit(second));
    // Still one after two entries: the second unit found the segment occupied, so nothing was
    // switched again.
    EXPECT_EQ(glow->activations, 1);
    EXPECT_EQ(anim->activations, 1);

    // Node 31 is one past the end. Moving the unit changes nothing in the segment by itself; the
    // update notices it, and with one unit left the decorations stay lit.
    first->place(0, 31);
    segment.update(1.0f / 60);
    EXPECT_EQ(segment.getUnits().size(), 1);
    EXPECT_EQ(glow->deactivations, 0);
    second->place(0, 31);
    segment.update(1.0f / 60);
    EXPECT_TRUE(segment.getUnits().empty());
    EXPECT_EQ(glow->deactivations, 1);
    EXPECT_EQ(anim->deactivations, 1);
    EXPECT_EQ(glow->activations, 1);
}

// Run twice: the single map names only "slow", the list names "slow" and "burn". The unit loses
// exactly the ids named, and "other", which neither form names, has to survive both runs.
TEST_F(BQPathSegmentGLTest, LeavingTakesOffTheModifiersByTheirIds)
{
    const Value both(ValueVector{Value(ValueMap{{"id", Value("slow")}}), Value(ValueMap{{"id", Value("burn")}})});
    for (const Value& modifier : {slowModifier(), both}) {
        BQPathSegment segment(segmentMap(20, 30, modifier));
        PathUnit* unit = unitAt(0, 25);
        ASSERT_TRUE(segment.checkUnit(unit));
        bqtest::attachTestModifier(unit, ValueMap{{"id", Value("slow")}});
        bqtest::attachTestModifier(unit, ValueMap{{"id", Value("burn")}});
        bqtest::attachTestModifier(unit, ValueMap{{"id", Value("other")}});

        // An update with the unit still on node 25 must take nothing off; without this check, a
        // segment that strips modifiers too early would pass as well.
        segment.update(1.0f / 60);
        EXPECT_EQ(unit->getModifiers().size(), 3) << "still inside";
        unit->place(0, 19);
        segment.update(1.0f / 60);
        EXPECT_FALSE(unit->hasModifier("slow"));
        // True for the single map, where "burn" is not named and stays on; false for the list,
        // where it is taken off.
        EXPECT_EQ(unit->hasModifier("burn"), modifier.getType() == Value::Type::MAP);
        EXPECT_TRUE(unit->hasModifier("other"));
    }
}

TEST_F(BQPathSegmentGLTest, AddedToTheControllerItLoadsThePicturesItsModifiersBringWithTheLevel)
{
    // A polymorph turns units into a figure no level group may hold: its group comes with it. Loaded when the
    // stretch is added, the step where the first unit enters reads no asset list.
    const auto queued = [](const std::string& group) {
        // Queue entries that are not maps are passed over before the key is read, as asValueMap
        // fits only maps.
        for (const Value& entry : BQGameResources::getInstance()->getLoadQueue()) {
            if (entry.getType() == Value::Type::MAP &&
                BQUtils::getValue(entry.asValueMap(), "asset_key").asString() == group) {
                return true;
            }
        }
        return false;
    };
    // The asset list has to exist before the segment is added, because that is when the group is
    // looked up. A group with an empty texture map is enough to be queued.
    writeAssetPlist("gameScene.common.assets.plist", {{"sheep", Value(ValueMap{{"textures", Value(ValueMap())}})}});
    // Shows that the group was not queued beforehand, so that finding it later can only come from
    // addSegment.
    ASSERT_FALSE(queued("sheep"));
    BQPathSegmentController controller;
    controller.addSegment(
        segmentMap(20, 30, Value(ValueMap{{"key", Value("polymorph")}, {"assets_group", Value("sheep")}})));
    EXPECT_TRUE(queued("sheep"));

    // Modifiers that bring no pictures load nothing.
    const size_t queue = BQGameResources::getInstance()->getLoadQueue().size();
    // This modifier has no assets_group, so the queue keeps its length, yet the segment itself is
    // added like the first one.
    controller.addSegment(segmentMap(40, 50, Value(ValueVector{slowModifier()})));
    EXPECT_EQ(BQGameResources::getInstance()->getLoadQueue().size(), queue);
    EXPECT_EQ(controller.getSegments().size(), 2u);
}

// Without a modifier checkUnit still reports the entry, but the unit is not stored. The
// decorations follow the stored units, so they stay dark.
TEST_F(BQPathSegmentGLTest, ASegmentWithoutModifierKeepsNoUnitsAndLightsNothing)
{
    ValueMap settings = segmentMap(20, 30);
    settings["decos"] = Value(ValueVector{Value("glow")});
    BQPathSegment segment(settings);
    CountingDeco* glow = deco("glow");
    layer->addChild(glow);
    segment.findDecos({layer});
    // Proves the decoration was found; otherwise zero activations would say nothing about the
    // missing modifier.
    ASSERT_EQ(segment.getDecos().size(), 1);

    EXPECT_TRUE(segment.checkUnit(unitAt(0, 25)));
    EXPECT_TRUE(segment.getUnits().empty());
    EXPECT_EQ(glow->activations, 0);
}

// The unit never leaves node 25, so its place on the path gives no reason to drop it. Each round
// applies one other reason, and the next update has to release the unit and switch the decoration
// off.
TEST_F(BQPathSegmentGLTest, UnitsThatDieOrLeaveTheGameInsideAreLetGoAtTheNextStep)
{
    enum Way { kDies, kInactive, kRemoved, kOutOfScene };
    for (Way way : {kDies, kInactive, kRemoved, kOutOfScene}) {
        ValueMap settings = segmentMap(20, 30, slowModifier());
        settings["decos"] = Value(ValueVector{Value("glow")});
        BQPathSegment segment(settings);
        CountingDeco* glow = deco("glow");
        layer->addChild(glow);
        segment.findDecos({layer});
        PathUnit* unit = unitAt(0, 25);
        ASSERT_TRUE(segment.checkUnit(unit));
        const unsigned int heldBySegment = unit->getReferenceCount();

        // The test's own reference keeps the unit readable after the layer and the segment have
        // let go of it.
        unit->retain();
        if (way == kDies) unit->kill();
        if (way == kInactive) unit->setInactive(true);
        if (way == kRemoved) unit->setRemoved(true);
        if (way == kOutOfScene) unit->removeFromParent();
        segment.update(1.0f / 60);
        EXPECT_TRUE(segment.getUnits().empty()) << "way " << way;
        EXPECT_EQ(glow->deactivations, 1) << "way " << way;
        // Call the count before the retain H. The retain makes H + 1 and the segment's release
        // brings it back to H, which is below H + 1. Out of the scene the layer's reference goes
        // too, leaving H - 1, which is below H. If the segment kept its reference, each count
        // would be one higher and the check would fail.
        EXPECT_LT(unit->getReferenceCount(), heldBySegment + (way == kOutOfScene ? 0u : 1u)) << "way " << way;
        unit->release();
        // The next round searches the same layer for "glow" and must find its own new decoration,
        // not this one.
        glow->removeFromParent();
    }
}

// A segment is illegal by default; only the key "is_ilegal", spelled this way, set to false opens
// it. Legality and modifiers are independent: the closed segment has no modifier, the open one
// has.
TEST_F(BQPathSegmentGLTest, IllegalUnlessIsIlegalIsFalse)
{
    BQPathSegment closed(segmentMap(20, 30));
    ValueMap open = segmentMap(20, 30, slowModifier());
    open["is_ilegal"] = Value(false);
    BQPathSegment legal(open);

    EXPECT_TRUE(closed.isIllegal());
    // Illegal nodes follow the same bounds as entering units: 20 and 30 count, 19 and 31 do not,
    // and path 1 is unaffected.
    for (int node : {20, 25, 30}) EXPECT_TRUE(closed.isIllegalNode(0, node)) << node;
    for (int node : {19, 31}) EXPECT_FALSE(closed.isIllegalNode(0, node)) << node;
    EXPECT_FALSE(closed.isIllegalNode(1, 25));
    EXPECT_FALSE(legal.isIllegalNode(0, 25));
    // Its modifier still applies: the unit is kept.
    PathUnit* unit = unitAt(0, 25);
    EXPECT_TRUE(legal.checkUnit(unit));
    EXPECT_TRUE(legal.getUnits().contains(unit));
    EXPECT_FALSE(legal.getForceModifiers());
}

// The name "shared" exists in two layers and resolves to the one in the entities layer, which is
// searched before the decals. "plain" exists as well, but as an ordinary node, so it counts as not
// found.
TEST_F(BQPathSegmentGLTest, ControllerLooksForDecorationsInTopThenEntitiesThenDecals)
{
    engine::Node* top = engine::Node::create();
    engine::Node* entities = engine::Node::create();
    engine::Node* decals = engine::Node::create();
    CountingDeco* inEntities = deco("shared");
    CountingDeco* inDecals = deco("shared");
    CountingDeco* onlyDecals = deco("low");
    engine::Node* notADeco = engine::Node::create();
    notADeco->setName("plain");
    entities->addChild(inEntities);
    decals->addChild(inDecals);
    decals->addChild(onlyDecals);
    top->addChild(notADeco);

    BQPathSegmentController controller;
    ValueMap settings = segmentMap(20, 30, slowModifier());
    settings["decos"] = Value(ValueVector{Value("missing"), Value("plain"), Value("low"), Value("shared")});
    controller.addSegment(settings);
    // Only the search is captured, so the log holds the messages of findDecos and none from adding
    // the segment.
    bqtest::CaptureStdout out;
    controller.findDecos(top, entities, decals);
    const std::string log = out.finish();
    const engine::Vector<BQCOPathSegmentDeco*>& decos = controller.getSegments().front().getDecos();
    ASSERT_EQ(decos.size(), 2);
    // The found decorations keep the order of the names in the settings, not of the layers: "low"
    // comes before "shared", although "shared" was found in an earlier layer.
    EXPECT_EQ(decos.at(0), onlyDecals);
    EXPECT_EQ(decos.at(1), inEntities);
    // A name that finds no decoration leaves the stretch dark: each is told at load.
    for (const char* name : {"missing", "plain"}) {
        EXPECT_NE(log.find(std::string("ERROR: BQPathSegment: path 0, nodes 20 to 30: no decoration named \"") + name +
                           "\""),
                  std::string::npos)
            << name << "\n" << log;
    }
    EXPECT_EQ(log.find("named \"low\""), std::string::npos);
}

// Covers overlapping segments: 20 to 30 is illegal, 25 to 40 is legal, and 50 to 60 is illegal
// without a modifier.
TEST_F(BQPathSegmentGLTest, ControllerAsksEverySegmentInOrder)
{
    BQPathSegmentController controller;
    controller.addSegment(segmentMap(20, 30, slowModifier()));
    ValueMap legal = segmentMap(25, 40, slowModifier());
    legal["is_ilegal"] = Value(false);
    controller.addSegment(legal);
    controller.addSegment(segmentMap(50, 60));
    {
        bqtest::CaptureStdout out;
        // This map has no "path". The controller reports an error and does not keep the segment,
        // so the count below stays at three.
        controller.addSegment(ValueMap{{"start", Value(1)}, {"end", Value(5)}});
        EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
    }
    ASSERT_EQ(controller.getSegments().size(), 3);

    // A unit on node 27 is inside the first two segments at once.
    PathUnit* unit = unitAt(0, 27);
    controller.checkUnit(unit);
    EXPECT_TRUE(controller.getSegments()[0].getUnits().contains(unit));
    EXPECT_TRUE(controller.getSegments()[1].getUnits().contains(unit));
    // Node 35 is past 30 but still within 25 to 40, so one update drops the unit from the first
    // segment and keeps it in the second.
    unit->place(0, 35);
    controller.update(1.0f / 60);
    EXPECT_FALSE(controller.getSegments()[0].getUnits().contains(unit));
    EXPECT_TRUE(controller.getSegments()[1].getUnits().contains(unit));

    // Node 30 lies in an illegal and a legal segment, and one illegal segment is enough. Node 35
    // lies only in the legal one, and node 55 is illegal by default.
    EXPECT_TRUE(controller.isIllegalNode(0, 30));
    EXPECT_FALSE(controller.isIllegalNode(0, 35));
    EXPECT_TRUE(controller.isIllegalNode(0, 55));
    EXPECT_FALSE(controller.isIllegalNode(1, 55));
}

} // namespace
