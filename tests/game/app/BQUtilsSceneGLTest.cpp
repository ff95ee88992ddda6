/*
 * Runs the scene-dependent BQUtils helpers against a real gameplay scene with a GL context:
 * finding scenes and layers, spawning common objects and pausing node trees. The fixture starts
 * the scene before each test, the helpers look it up through the running scene, and the tests then
 * inspect the parent, position and settings of what was added. Spawn settings pass from a small
 * map through an optional template in the BQGameSettings singleton, so a template has to be stored
 * before the spawn that names it.
 */
#include "game/app/BQUtils.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/map/BQMapScene.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Each test gets its own running gameplay scene, so counts of objects in a layer start from what
// that scene holds and not from an earlier test's spawns.
class BQUtilsSceneGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        bqtest::LevelGLTest::SetUp();
        scene = runGameplayScene(1);
    }

    // The level objects among the node's children.
    static std::vector<BQCommonObject*> objectsIn(engine::Node* node)
    {
        std::vector<BQCommonObject*> objects;
        for (engine::Node* child : node->getChildren()) {
            // Layers can hold nodes of other kinds, and the cast filters those out. The pointers
            // are borrowed from the node's child list, so they are good only while the objects
            // stay in the tree.
            if (auto* object = dynamic_cast<BQCommonObject*>(child)) objects.push_back(object);
        }
        return objects;
    }

    // The smallest configuration these tests spawn from; each test adds just the entries it is
    // about.
    static ValueMap config(const std::string& key) { return {{"key", Value(key)}}; }

    // Set by SetUp. The test that replaces the running scene uses this pointer only before the
    // replacement.
    BQGameplayScene* scene = nullptr;
};

TEST_F(BQUtilsSceneGLTest, LayersByTheirSettingsNames)
{
    // Two names, "bullets" and "top", lead to the same layer, and an empty name means the entities
    // layer. Matching is case-sensitive, so "Top" finds nothing, just like an unknown name.
    const std::vector<std::pair<std::string, engine::Node*>> cases = {
        {"decals", scene->getDecalsLayer()},       {"bullets", scene->getTopLayer()},
        {"top", scene->getTopLayer()},             {"gameplay", scene->getMapContentLayer()},
        {"gui", scene->getGUILayer()},             {"entities", scene->getEntitiesLayer()},
        {"", scene->getEntitiesLayer()},           {"background", scene->getBackgroundLayer()},
        {"Top", nullptr},                          {"sky", nullptr},
    };
    // The table can tell a wrong mapping from a right one only if the layers are distinct nodes,
    // so that is checked for the two that matter most to the spawns.
    EXPECT_NE(static_cast<engine::Node*>(scene->getTopLayer()), scene->getEntitiesLayer());
    for (const auto& c : cases) {
        EXPECT_EQ(BQUtils::getGameplayLayer(c.first), c.second) << '"' << c.first << '"';
    }
}

// Only a running scene of the asked kind is answered; others give null, which the callers skip.
TEST_F(BQUtilsSceneGLTest, SceneAccessAnswersOnlyForItsKindOfScene)
{
    EXPECT_EQ(BQUtils::getGameplayScene(), scene);
    EXPECT_EQ(BQUtils::getMapScene(), nullptr);
    BQMapScene* map = BQMapScene::create(false);
    engine::Director::getInstance()->replaceScene(map);
    // A frame is run between the replacement and the lookups, because these ask for the scene that
    // is running and not for the one handed over.
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_EQ(BQUtils::getMapScene(), map);
    EXPECT_TRUE(map->cloudAlertAllowed);
    EXPECT_EQ(BQUtils::getGameplayScene(), nullptr);
    EXPECT_EQ(BQUtils::getGameplayLayer("top"), nullptr);
    // Without a gameplay scene there is no layer to add to, so the three spawn functions must
    // answer null. The final check needs an error from at least one of them, not from each.
    bqtest::CaptureStdout capture;
    EXPECT_EQ(BQUtils::spawnCommonObject(config("spark"), 1, Vec2(), false), nullptr);
    // With a chance of 1 the draw cannot be the reason for the null; it has to come from the
    // absent gameplay scene.
    EXPECT_EQ(BQUtils::spawnCommonObjectWithChance(config("spark"), Vec2(), 1.0f), nullptr);
    EXPECT_EQ(BQUtils::spawnRotatedCommonObject(Vec2(), 0, config("spark"), nullptr, 0.0f), nullptr);
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQUtilsSceneGLTest, TheCentreOffsetIsMirroredWithTheSpawn)
{
    ValueMap settings = config("spark");
    // The offset is added to the spawn point, and mirroring negates only its x part: 100 - 20 = 80
    // when flipped, 100 + 20 = 120 when not, and y is 100 + 5 = 105 both times.
    settings["center_offset"] = bqtest::point(20, 5);
    BQCommonObject* flipped = BQUtils::spawnCommonObject(settings, 2, Vec2(100, 100), true);
    BQCommonObject* straight = BQUtils::spawnCommonObject(settings, 2, Vec2(100, 100), false);
    ASSERT_NE(flipped, nullptr);
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(flipped->getPosition(), Vec2(80, 105));
    EXPECT_EQ(straight->getPosition(), Vec2(120, 105));
    EXPECT_EQ(flipped->getParent(), scene->getEntitiesLayer());
    EXPECT_EQ(flipped->getLevel(), 2);
}

TEST_F(BQUtilsSceneGLTest, TheLayerComesFromTheMergedSettingsAndAnUnknownOneAddsNothing)
{
    // The "type" entry names the template laid under the configuration. The configuration itself
    // has no "layer" here, so reaching the decals layer proves that the merged map was read.
    BQGameSettings::getInstance()->commonsSettings["ground_mark"] = Value(ValueMap{{"layer", Value("decals")}});
    ValueMap mark = config("mark");
    mark["type"] = Value("ground_mark");
    EXPECT_EQ(BQUtils::spawnCommonObject(mark, 1, Vec2(), false)->getParent(), scene->getDecalsLayer());
    ValueMap top = config("spark");
    top["layer"] = Value("bullets");
    EXPECT_EQ(BQUtils::spawnCommonObject(top, 1, Vec2(), false)->getParent(), scene->getTopLayer());

    ValueMap lost = config("spark");
    lost["layer"] = Value("Top");
    // The count is taken before the failed spawn, so that an object silently dropped into the
    // default entities layer would be noticed.
    const size_t before = scene->getEntitiesLayer()->getChildrenCount();
    bqtest::CaptureStdout capture;
    EXPECT_EQ(BQUtils::spawnCommonObject(lost, 1, Vec2(), false), nullptr);
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
    EXPECT_EQ(scene->getEntitiesLayer()->getChildrenCount(), before);
    // The single object in the top layer is the "bullets" one from above. Had "Top" been matched
    // without regard to case, there would be two.
    EXPECT_TRUE(objectsIn(scene->getTopLayer()).size() == 1u);
}

TEST_F(BQUtilsSceneGLTest, AListSpawnsEveryMapAtTheSamePlace)
{
    // The string in the middle is passed over without ending the loop: three maps from the list
    // and the lone map below make four objects.
    const ValueVector list = {Value(config("a")), Value("not a map"), Value(config("b")), Value(config("c"))};
    BQUtils::spawnCommonObjects(Value(list), 1, Vec2(40, 50), false);
    BQUtils::spawnCommonObjects(Value(config("d")), 1, Vec2(40, 50), false);
    const std::vector<BQCommonObject*> objects = objectsIn(scene->getEntitiesLayer());
    ASSERT_EQ(objects.size(), 4u);
    for (BQCommonObject* object : objects) EXPECT_EQ(object->getPosition(), Vec2(40, 50));
}

// "flip_fx" is read from the configuration as given, not from its template.
TEST_F(BQUtilsSceneGLTest, OnlyTheConfigurationsOwnFlipFxMirrorsTheObject)
{
    // The template asks for mirroring and the first spawn passes true, yet the object stays
    // unflipped. The other two spawns show that the entry and the argument are both needed: with
    // its own entry set, the object is flipped for true and not for false.
    BQGameSettings::getInstance()->commonsSettings["mirrored"] = Value(ValueMap{{"flip_fx", Value(true)}});
    ValueMap fromTemplate = config("spark");
    fromTemplate["type"] = Value("mirrored");
    ValueMap own = config("spark");
    own["flip_fx"] = Value(true);
    EXPECT_FALSE(BQUtils::spawnCommonObject(fromTemplate, 1, Vec2(), true)->isFlippedX());
    EXPECT_TRUE(BQUtils::spawnCommonObject(own, 1, Vec2(), true)->isFlippedX());
    EXPECT_FALSE(BQUtils::spawnCommonObject(own, 1, Vec2(), false)->isFlippedX());
}

TEST_F(BQUtilsSceneGLTest, RotatedSpawnsTakeTheFirstSubtypeAndTheirParentOrTheTopLayer)
{
    ValueMap settings = config("debris");
    // A count of 3 subtypes still gives subtype "1", stored as a string, because this kind of
    // spawn does not vary it. Without a "subtypes" entry, as in the second spawn, no "subtype" is
    // written at all.
    settings["subtypes"] = Value(3);
    // The holder is never added to the scene. A given parent is used as it is, whether or not it
    // is part of the running tree.
    engine::Node* holder = engine::Node::create();
    BQCommonObject* held = BQUtils::spawnRotatedCommonObject(Vec2(5, 6), 4, settings, holder, 30.0f);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getSettings().at("subtype").asString(), "1");
    EXPECT_EQ(held->getLevel(), 1);
    EXPECT_FLOAT_EQ(held->getRotation(), 30.0f);
    EXPECT_EQ(held->getParent(), holder);
    EXPECT_EQ(held->getLocalZOrder(), 4);

    BQCommonObject* loose = BQUtils::spawnRotatedCommonObject(Vec2(5, 6), 2, config("debris"), nullptr, 0.0f);
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(BQUtils::hasValue(loose->getSettings(), "subtype"));
    EXPECT_EQ(loose->getParent(), scene->getTopLayer());
    EXPECT_EQ(loose->getLocalZOrder(), 2);
}

TEST_F(BQUtilsSceneGLTest, SpawningByChanceUsesTheConfigurationAsItIs)
{
    // This template would send the object to the decals layer if it were merged. Finding the
    // objects in the top layer, with no "layer" in their settings, shows that it was not.
    BQGameSettings::getInstance()->commonsSettings["ground_mark"] = Value(ValueMap{{"layer", Value("decals")}});
    ValueMap settings = config("coin");
    settings["type"] = Value("ground_mark");
    for (int i = 0; i < 10; ++i) {
        // The two ends of the range are tested because they are certain: 0 must never spawn and 1
        // must spawn each time, so ten rounds leave exactly ten objects.
        EXPECT_EQ(BQUtils::spawnCommonObjectWithChance(settings, Vec2(), 0.0f), nullptr);
        EXPECT_NE(BQUtils::spawnCommonObjectWithChance(settings, Vec2(), 1.0f), nullptr);
    }
    const std::vector<BQCommonObject*> objects = objectsIn(scene->getTopLayer());
    ASSERT_EQ(objects.size(), 10u);
    EXPECT_FALSE(BQUtils::hasValue(objects[0]->getSettings(), "layer")) << "no template laid under it";
    EXPECT_EQ(objects[0]->getLocalZOrder(), 0);
}

TEST_F(BQUtilsSceneGLTest, PausingAndResumingReachEveryDescendant)
{
    engine::Node* root = engine::Node::create();
    engine::Node* child = engine::Node::create();
    engine::Node* grandchild = engine::Node::create();
    scene->getTopLayer()->addChild(root);
    root->addChild(child);
    child->addChild(grandchild);
    // Each node gets an action of its own, so a pause or resume that stopped at the root or at its
    // direct children would show in the node below.
    for (engine::Node* node : {root, child, grandchild}) node->runAction(engine::MoveBy::create(1.0f, Vec2(60, 0)));
    BQUtils::pauseRecursive(root);
    // Six frames of 1/60 second are a tenth of the action, enough to move a running node by some
    // units. A paused one has to stay at exactly 0.
    bqtest::runFrames(6, 1.0f / 60);
    for (engine::Node* node : {root, child, grandchild}) EXPECT_EQ(node->getPositionX(), 0.0f);
    BQUtils::resumeRecursive(root);
    bqtest::runFrames(6, 1.0f / 60);
    for (engine::Node* node : {root, child, grandchild}) EXPECT_GT(node->getPositionX(), 0.0f);
}

} // namespace
