/*
 * Each test drives a running level scene through its public calls and reads the result back from
 * the layers, the GUI, the touch target and the journal. The fixture writes its settings files
 * first and then runs level 1, because the objects and units made later take their values from
 * those files. The touch target and the journal are shared by the whole process, so tests set or
 * clear them right before the call they measure. Most checks concern order or placement: who is
 * told first, which layer becomes the parent, and what is emptied along with what.
 */
#include "game/gameplay/BQGameplayScene.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/gui/BQQuickMenu.h"
#include "game/map/SWCoverLayer.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A marker that takes itself off the scene's list when it is removed, as markers do.
class SelfRemovingMarker : public bqtest::TestModifier {
public:
    // The journal line the test reads is not written here, so the base remove still has to run
    // after the marker has left the list. The scene is looked up on each call, and a null result
    // skips that step, so a marker can also be removed when no gameplay scene is running.
    void remove() override
    {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->removeShowAffected(this);
        TestModifier::remove();
    }
};

// A listener that notes, for each object it hears of, whether the touch target still waited for it then.
class RemovalListener : public BQGameObject {
public:
    // The touch target is sampled inside the callback because its state at that moment is what
    // matters; once notifyTargetRemoved has returned it is already cleared. Both vectors grow by
    // one per call, so the same index in each belongs to the same notification.
    void onTargetRemoved(BQGameObject* object) override
    {
        heard.push_back(object);
        touchTargetStillSet.push_back(BQTouchTarget::getInstance()->getObject() == object);
    }
    // Plain pointers for comparison only; the listener does not keep the objects alive.
    std::vector<BQGameObject*> heard;
    std::vector<bool> touchTargetStillSet;
};

class BQGameplaySceneServicesGLTest : public bqtest::LevelGLTest {
protected:
    // The settings have to be written before the scene runs. "small" and "big" differ in health
    // alone, 10 against 90, so a sort by health has just one right order. The tint of 3 in
    // "confirm_feedback" is a mark to recognise that entry by once it has become an object's
    // settings.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::journal().clear();
        writeAssetPlist("commons_settings.plist",
                        {{"confirm_feedback", Value(ValueMap{{"key", Value("plain")}, {"tint", Value(3)}})}});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"small", Value(ValueMap{{"health", Value(10)}, {"walk_type", Value(2)}})},
                                                  {"big", Value(ValueMap{{"health", Value(90)}, {"walk_type", Value(2)}})}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
    }

    // Makes an object from empty settings at the origin and puts it on the entities layer, so that
    // it belongs to the running scene and can serve as target, menu owner or selection.
    BQGameObject* object()
    {
        BQGameObject* made = BQGameObject::create(ValueMap{}, Vec2());
        scene->getEntitiesLayer()->addChild(made);
        return made;
    }

    BQGameplayScene* scene = nullptr;
};

// Each marker is both on its target and on the scene's list, and its remove erases it from the
// list that clearShowAffected is working through. Walking the live list by index would skip one:
// when m1 erases itself, m2 moves to index 0 and index 1 is already m3. Three markers are the
// fewest that show such a skip with something left after it.
TEST_F(BQGameplaySceneServicesGLTest, MarkersAreClearedWhileOneRemovesItself)
{
    BQGameObject* target = object();
    for (const char* id : {"m1", "m2", "m3"}) {
        auto* marker = static_cast<BQModifier*>(
            createBasicInstance<SelfRemovingMarker>(target, ValueMap{{"id", Value(id)}}));
        target->addModifier(marker);
        scene->addShowAffected(marker);
    }
    // Whatever was noted while the markers were made and added is dropped here, so the journal
    // holds the removals alone.
    bqtest::journal().clear();
    scene->clearShowAffected();
    EXPECT_EQ(bqtest::journal(), (std::vector<std::string>{"m1.remove", "m2.remove", "m3.remove"}));
    EXPECT_TRUE(scene->getShowAffected().empty());
    EXPECT_TRUE(target->getModifiers().empty());
}

// Follows one menu from opening to closing: opening clears the indicators, a key narrows the
// items, and the loss of the owner closes it.
TEST_F(BQGameplaySceneServicesGLTest, TheQuickMenuHidesTheIndicatorsAndClosesWithItsOwner)
{
    BQGameObject* owner = object();
    auto* marker = static_cast<BQModifier*>(createBasicInstance<bqtest::TestModifier>(owner, ValueMap{{"id", Value("m")}}));
    owner->addModifier(marker);
    scene->addShowAffected(marker);
    // The items name their picture by frame, so the sheet is loaded into the frame cache before
    // the menu is shown.
    writeSheet("menu.plist", "menu.png", {{"icon.png", 20, 20}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menu.plist");
    const auto entry = [](const char* type, const char* key) {
        return Value(ValueMap{{"action_type", Value(type)}, {"action_key", Value(key)}, {"image", Value("icon.png")}});
    };
    scene->showQuickMenu(owner, Vec2(5, 6),
                         ValueMap{{"items", Value(ValueVector{entry("upgrade_skill", "aim"), entry("sell_tower", "sell")})}});
    EXPECT_TRUE(scene->getShowAffected().empty());
    EXPECT_EQ(scene->getQuickMenuOwner(), owner);
    BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
    EXPECT_EQ(menu->getPosition(), Vec2(5, 6));
    // The key names the item that stays, not the one that goes. The items are "aim" at index 0 and
    // "sell" at index 1, so passing "sell" hides index 0.
    scene->hideQuickMenuItem("sell");
    EXPECT_FALSE(menu->getItems().at(0)->isVisible());
    EXPECT_TRUE(menu->getItems().at(1)->isVisible()) << "only the item of the key stays";
    // The menu is not closed directly: the scene compares the removed object with the menu's owner
    // through the same notification that listeners get.
    scene->notifyTargetRemoved(owner);
    EXPECT_EQ(scene->getQuickMenuOwner(), nullptr);
}

// Four separate holders are filled first, the info panel, the touch target, the quick menu and the
// camera's touches, so that one deselectAll has something to empty in each.
TEST_F(BQGameplaySceneServicesGLTest, DeselectAllEmptiesTheInfoPanelTheQuickMenuAndTheTouchTarget)
{
    BQGameObject* selected = object();
    scene->selectObject(selected);
    EXPECT_EQ(scene->getGUILayer()->getSelectedObject(), selected);
    BQTouchTarget::getInstance()->set(BQTouchTarget::kPoint, selected, {});
    scene->showQuickMenu(selected, Vec2(), {});
    // A finger held on the map: the camera keeps its touch until told otherwise.
    const intptr_t id = 1;
    float x = 500.0f;
    float y = 400.0f;
    // The touch goes in through the view, the way a real finger would, so the camera receives it
    // by the normal route. The assert after it matters: without a held touch the last check would
    // pass even if deselectAll left the camera alone.
    engine::Director::getInstance()->getOpenGLView()->handleTouchesBegin(1, &id, &x, &y);
    ASSERT_EQ(scene->getCamera()->getTouches().size(), 1u);
    scene->deselectAll();
    EXPECT_EQ(scene->getGUILayer()->getSelectedObject(), nullptr);
    EXPECT_EQ(BQTouchTarget::getInstance()->getKind(), BQTouchTarget::kNone);
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), nullptr);
    EXPECT_EQ(scene->getQuickMenuOwner(), nullptr);
    EXPECT_TRUE(scene->getCamera()->getTouches().empty());
}

// Listeners may still need to ask whether the removed object was being aimed at, so they have to
// hear of it before the touch target lets go.
TEST_F(BQGameplaySceneServicesGLTest, TheRemovedObjectIsToldToListenersBeforeTheTouchTarget)
{
    // The listener is built by hand, so it needs its own init call and an autorelease in place of
    // a delete.
    auto* listener = new RemovalListener();
    listener->initEmpty();
    listener->autorelease();
    scene->addTargetListener(listener);
    BQGameObject* gone = object();
    BQTouchTarget::getInstance()->set(BQTouchTarget::kPoint, gone, {});
    scene->notifyTargetRemoved(gone);
    EXPECT_EQ(listener->heard, std::vector<BQGameObject*>{gone});
    EXPECT_EQ(listener->touchTargetStillSet, std::vector<bool>{true});
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), nullptr);
    scene->removeTargetListener(listener);
    // The same object is announced a second time after the listener has left. The count staying at
    // 1 shows that it is no longer told.
    scene->notifyTargetRemoved(gone);
    EXPECT_EQ(listener->heard.size(), 1u);
}

// Walks through the layer names a level object's settings may carry, then the cases with no name,
// an unknown name, and a caller that does the placing itself.
TEST_F(BQGameplaySceneServicesGLTest, LevelObjectsGoToTheLayersTheirSettingsName)
{
    struct Case {
        const char* layer;
        engine::Node* expected;
    };
    // "bullets" and "top" lead to the same layer, so seven names cover six different parents.
    const Case cases[] = {{"top", scene->getTopLayer()},         {"bullets", scene->getTopLayer()},
                          {"decals", scene->getDecalsLayer()},    {"entities", scene->getEntitiesLayer()},
                          {"gameplay", scene->getMapContentLayer()}, {"gui", scene->getGUILayer()},
                          {"background", scene->getBackgroundLayer()}};
    for (const Case& c : cases) {
        BQCommonObject* placed = scene->addCommonObject(ValueMap{{"layer", Value(c.layer)}}, Vec2(1, 2));
        ASSERT_NE(placed, nullptr) << c.layer;
        EXPECT_EQ(placed->getParent(), c.expected) << c.layer;
    }
    // The short form falls back to the entities layer when the settings name none.
    EXPECT_EQ(scene->addCommonObject(ValueMap{}, Vec2())->getParent(), scene->getEntitiesLayer());
    {
        bqtest::CaptureStdout capture;
        // An unknown name is different from a missing one: there is no fallback, the result is
        // null and an error is logged. Callers have to check for null before they use the object.
        EXPECT_EQ(scene->addCommonObject(ValueMap{{"layer", Value("nowhere")}}, Vec2()), nullptr);
        EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
    }
    // With a target and a unit the caller places an object whose settings name no layer.
    BQCommonObject* loose = scene->addCommonObject(ValueMap{}, Vec2(), nullptr, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getParent(), nullptr);
    // The longer form still obeys a layer that the settings do name; only a missing name leaves
    // the object without a parent.
    EXPECT_EQ(scene->addCommonObject(ValueMap{{"layer", Value("top")}}, Vec2(), nullptr, nullptr)->getParent(),
              scene->getTopLayer());

    // The string is a key into commons_settings.plist. That entry names no layer, so the parent
    // comes from the method called, top or decals, while the tint of 3 proves the entry's own
    // fields reached the object.
    BQCommonObject* top = scene->addCommonObjectToTop(Vec2(3, 4), "confirm_feedback");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getParent(), scene->getTopLayer());
    EXPECT_EQ(BQUtils::getValue(top->getSettings(), "tint").asInt(), 3);
    EXPECT_EQ(scene->addCommonObjectToDecals(Vec2(3, 4), "confirm_feedback")->getParent(), scene->getDecalsLayer());
}

// All forty objects start at (100, 100) with a spread of 8, so each axis can only give 100 - 8 =
// 92, 100 or 108. The sets drop repeats and must hold exactly those three values. If the three are
// equally likely, the chance that forty draws miss a given one is (2/3)^40, below one in ten
// million.
TEST_F(BQGameplaySceneServicesGLTest, ScatteredObjectsMoveByZeroOrTheSpread)
{
    std::vector<Vec2> positions(40, Vec2(100, 100));
    const engine::Vector<BQCommonObject*> objects =
        scene->addCommonObjectsScattered(ValueMap{{"layer", Value("decals")}}, positions, 8);
    ASSERT_EQ(objects.size(), 40);
    std::set<float> xs;
    std::set<float> ys;
    for (BQCommonObject* placed : objects) {
        xs.insert(placed->getPositionX());
        ys.insert(placed->getPositionY());
    }
    EXPECT_EQ(xs, (std::set<float>{92, 100, 108}));
    EXPECT_EQ(ys, (std::set<float>{92, 100, 108}));
}

TEST_F(BQGameplaySceneServicesGLTest, TheCoverLayerSwallowsUnderTheInterface)
{
    // A cover made on its own has opacity 179, about 70% of 255. The one the scene adds below
    // reads 0 right after the call, so the scene sets the opacity itself.
    SWCoverLayer* cover = SWCoverLayer::create();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getOpacity(), 179);
    EXPECT_EQ(cover->getContentSize().width, 4096.0f);
    EXPECT_EQ(cover->getContentSize().height, 4096.0f);
    scene->addCoverLayer();
    SWCoverLayer* kept = scene->getCoverLayer();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getParent(), scene->getGUILayer());
    EXPECT_EQ(kept->getOpacity(), 0);
    EXPECT_EQ(kept->getPosition(), Vec2());
    // A second call replaces the first cover and takes it off the GUI layer, so covers do not pile
    // up and one removeCoverLayer is enough.
    scene->addCoverLayer();
    EXPECT_EQ(kept->getParent(), nullptr) << "one cover at a time";
    scene->removeCoverLayer();
    EXPECT_EQ(scene->getCoverLayer(), nullptr);
}

TEST_F(BQGameplaySceneServicesGLTest, LevelValuesAndTargetsByHealth)
{
    EXPECT_EQ(scene->getLevelParams().at("level").asInt(), 1);
    scene->setGemsPerWave(4);
    EXPECT_EQ(scene->getGemsPerWave(), 4);
    // This scene is created but not entered, so its layers do not exist yet. The getters have to
    // answer with a zero size and a null layer.
    BQGameplayScene* unentered = BQGameplayScene::create(2, false);
    EXPECT_EQ(unentered->getBackgroundSize().width, 0.0f);
    EXPECT_EQ(unentered->getBackgroundSize().height, 0.0f);
    EXPECT_EQ(unentered->getLayerByName("entities"), nullptr);

    BQLayerEntities* layer = scene->getEntitiesLayer();
    BQUnit* small = layer->spawnUnit("small", 0, Vec2(), false, 0, "", 1);
    BQUnit* big = layer->spawnUnit("big", 0, Vec2(), false, 0, "", 1);
    // The middle target is a bare point without a unit. It ranks below any health used here:
    // descending gives 90, 10, none and ascending gives none, 10, 90. The starting order matches
    // neither, so both calls have to move something.
    engine::Vector<BQTarget*> targets{BQTarget::create(small), BQTarget::create(Vec2(), false), BQTarget::create(big)};
    BQGameplayScene::sortTargetsByMaxHealth(targets, false);
    EXPECT_EQ(targets.at(0)->getUnit(), big);
    EXPECT_EQ(targets.at(2)->getUnit(), nullptr);
    BQGameplayScene::sortTargetsByMaxHealth(targets, true);
    EXPECT_EQ(targets.at(0)->getUnit(), nullptr);
    EXPECT_EQ(targets.at(2)->getUnit(), big);
}

// A unit must register with the scene it is a child of. If it asked for the current gameplay scene
// instead, it would land in the list of the first one, which the director still shows.
TEST_F(BQGameplaySceneServicesGLTest, ObjectsJoinAndLeaveTheUpdateListsOfTheirOwnScene)
{
    // A second level scene that runs while the director still shows the first.
    bqtest::TestLevelScene* other = bqtest::TestLevelScene::create();
    // The director does not hold this scene, so the test keeps its own reference and enters and
    // exits it by hand. The release at the end balances this retain and comes after onExit.
    other->retain();
    other->onEnter();
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit("small", Vec2(), nullptr, 0, 0, 0, 1);
    ASSERT_NE(unit, nullptr);
    other->addChild(unit);
    EXPECT_TRUE(other->fixedList.contains(unit));
    EXPECT_FALSE(scene->getFixedUpdateObjects().contains(unit));
    // The unit is taken out while its scene is still entered, so leaving the list is the work of
    // the removal and not of the scene's exit.
    unit->removeFromParentAndCleanup(true);
    EXPECT_FALSE(other->fixedList.contains(unit));
    other->onExit();
    other->release();
}

} // namespace
