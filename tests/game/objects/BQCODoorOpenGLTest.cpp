/*
 * Follows a door through its opening cutscene: a pause, a straining with skew and squeeze, a burst
 * that swaps the door for an open frame, wings and puffs, the end of the cutscene and the door's
 * removal. SetUp() supplies the frames and animations a door needs, and door() makes one with or
 * without its skill. The tests step frames and read the result from the layers, counting children
 * by the animation or frame they show. One door is opened through its skill and one directly.
 */
#include "game/objects/BQCODoorOpen.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQSkillDoorOpen.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The door's fixed times in steps of 1/60 s: 2 s to the straining, 1.1666 s of it, 2 s to the end, 1 s more.
constexpr int kToOpen = 120;
// 120 + 70 + 120 = 310 steps, where 70 is the straining of 1.1666 s.
constexpr int kToEnd = kToOpen + 70 + 120;
constexpr int kToRemoval = kToEnd + 60;

class BQCODoorOpenGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        writeSheet("door_bench.plist", "door_bench.png",
                   {{"Stage1_door.png", 16, 16, 0x806040FF}, {"Stage1_doorOpen.png", 16, 16, 0x302010FF},
                    {"Stage1_portalMask.png", 16, 16, 0x505050FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("door_bench.plist");
        // The animations have to be registered before a door is made, under the file names it
        // looks for.
        animationFile("stage1_chains_animations.plist", {{"chains_loop", 4}, {"chains_left", 10}, {"chains_right", 10}});
        animationFile("stage1_fire_deco_animations.plist", {{"fire_run", 4}, {"fire_off", 6}});
        animationFile("stage1_bridge_dirt_animations.plist", {{"dirt_run", 8}});
        animationFile("stage1_bridge_smoke_animations.plist", {{"smoke_run", 8}});
    }

    // The file's animations, each of that many frames, as a loaded animation file.
    void animationFile(const std::string& file, const std::vector<std::pair<std::string, int>>& animations)
    {
        ValueMap entries;
        for (const auto& animation : animations) {
            addAnimation(animation.first, animation.second);
            // An empty map will do: the entry makes the name known to the file, while the frames
            // come from addAnimation().
            entries[animation.first] = Value(ValueMap{});
        }
        BQGameSettings::getInstance()->animationFiles[file] = Value(ValueMap{{"animations", Value(entries)}});
    }

    BQCODoorOpen* door(bool withSkill)
    {
        ValueMap settings{{"key", Value("door_open")}, {"layer", Value("entities")}};
        // The skill is what ties the door to the cutscene; without this entry the door has to be
        // opened by calling it.
        if (withSkill) settings["skills"] = Value(engine::ValueVector{Value(ValueMap{{"key", Value("door_open")}})});
        auto* made = dynamic_cast<BQCODoorOpen*>(place(settings, Vec2(900, 300)));
        EXPECT_NE(made, nullptr);
        return made;
    }

    // The children of the layer that show a frame of the animation.
    int showing(engine::Node* layer, const std::string& animation) const
    {
        int count = 0;
        for (engine::Node* child : layer->getChildren()) {
            // Children that are no game objects are skipped; for the others the comparison adds 1
            // or 0.
            if (auto* object = dynamic_cast<BQGameObject*>(child)) count += shownAnimation(object) == animation;
        }
        return count;
    }
    int showingFrame(engine::Node* layer, const std::string& name) const
    {
        int count = 0;
        for (engine::Node* child : layer->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            // Compares the frame itself, for sprites that show a single picture and have no
            // animation to ask for.
            count += sprite != nullptr && sprite->getSpriteFrame() == frame(name);
        }
        return count;
    }
};

TEST_F(BQCODoorOpenGLTest, TheRegistryGivesTheDoorsCutsceneSkill)
{
    BQGameObject* owner = BQGameObject::create({}, Vec2());
    ValueMap settings{{"key", Value("door_open")}};
    BQSkill* skill = BQSkillFactory::getInstance()->create(owner, settings);
    ASSERT_NE(skill, nullptr);
    // Compares the exact class, so neither a base class nor a derived one would pass.
    EXPECT_EQ(typeid(*skill), typeid(BQSkillDoorOpen));
    EXPECT_TRUE(skill->canExecute());
}

TEST_F(BQCODoorOpenGLTest, TheDoorStrainsBurstsEndsItsCutsceneAndGoesLeavingItsWingsAndOpenDoor)
{
    BQCODoorOpen* object = door(true);
    // The door leaves its layer during the test, which would free it; this reference keeps it
    // readable until the release at the end.
    object->retain();
    EXPECT_EQ(object->getSpriteFrame(), frame("Stage1_door.png"));
    EXPECT_EQ(object->getAnchorPoint(), Vec2(1, 0));
    EXPECT_EQ(object->getFire(0)->getHeight(), 100.0f);
    EXPECT_EQ(object->getPortalMask()->getPosition(), Vec2(928.5f, 441.0f));
    stepFrames(2);
    EXPECT_EQ(showing(scene()->getEntitiesLayer(), "fire_run"), 2);

    object->getSkill("door_open")->start();
    // The cover layer is there as long as the cutscene runs, so the tests take its disappearance
    // as the end.
    EXPECT_NE(scene()->getCoverLayer(), nullptr);
    // 119 steps, one short of the 2 s pause; the next two go just past it.
    stepFrames(kToOpen - 1);
    EXPECT_FALSE(object->isOpening());
    stepFrames(2);
    ASSERT_TRUE(object->isOpening());
    ASSERT_NE(object->getChains(), nullptr);
    EXPECT_EQ(object->getChains()->getParent(), object->getPortalMask());
    // Half of the 70 steps of straining. The skew is then half of -12 and the width has lost half
    // of 0.065, which gives 0.9675.
    stepFrames(35);
    EXPECT_NEAR(object->getSkewX(), -6.0f, 0.6f) << "halfway through the straining";
    EXPECT_NEAR(object->getScaleX(), 1.0f - 0.065f / 2, 0.01f);
    // 35 + 37 = 72 steps, two past the end of the straining, so the burst has happened.
    stepFrames(37);
    // The burst: the fires go out, the chains go, the door hides behind its open frame and the wings.
    EXPECT_FALSE(object->isVisible());
    EXPECT_EQ(object->getChains(), nullptr);
    EXPECT_EQ(showingFrame(scene()->getDecalsLayer(), "Stage1_doorOpen.png"), 1);
    EXPECT_EQ(showing(scene()->getEntitiesLayer(), "fire_off"), 2);
    // Dirt and smoke are added up, so the check holds for the total of 13 puffs, however it is
    // divided between the two.
    EXPECT_EQ(showing(scene()->getEntitiesLayer(), "dirt_run") + showing(scene()->getEntitiesLayer(), "smoke_run"), 13);

    const int end = stepUntil([&] { return scene()->getCoverLayer() == nullptr; }, 200);
    // The sum retraces the steps made so far: 1 + 72 after the pause, so about 117 remain of the
    // 310. The 2 on both sides stands for the steps before the start and cancels out.
    EXPECT_NEAR(2 + kToOpen + 1 + 72 + end, 2 + kToEnd, 3) << "the cutscene ends 2 s after the burst";
    // The end of the cutscene and the removal are separate moments: the door is still in its layer
    // here, though hidden.
    EXPECT_EQ(object->getParent(), scene()->getEntitiesLayer());
    const int gone = stepUntil([&] { return object->getParent() == nullptr; }, 100);
    EXPECT_NEAR(gone, 60, 2) << "1 s after the cutscene";
    // The puffs and fires played once and went; the wings and the open door stay.
    EXPECT_EQ(showing(scene()->getEntitiesLayer(), "dirt_run") + showing(scene()->getEntitiesLayer(), "smoke_run"), 0);
    EXPECT_EQ(showing(scene()->getEntitiesLayer(), "fire_off") + showing(scene()->getEntitiesLayer(), "fire_run"), 0);
    // The wings lie in different layers, the left one among the decals and the right one among the
    // entities.
    EXPECT_EQ(showing(scene()->getDecalsLayer(), "chains_left"), 1);
    EXPECT_EQ(showing(scene()->getEntitiesLayer(), "chains_right"), 1);
    EXPECT_EQ(showingFrame(scene()->getDecalsLayer(), "Stage1_doorOpen.png"), 1);
    // The mask must not go with the door; it is reached through the door's own pointer, which the
    // reference taken above keeps valid.
    EXPECT_NE(object->getPortalMask()->getParent(), nullptr);
    object->release();
}

TEST_F(BQCODoorOpenGLTest, ADoorWithoutItsSkillStillOpensAndGoes)
{
    BQCODoorOpen* object = door(false);
    object->retain();
    bqtest::CaptureStdout capture;
    object->openDoor();
    // The second call must not begin another opening; a repeated one would leave two left wings,
    // which the count at the end would show.
    object->openDoor();
    const int gone = stepUntil([&] { return object->getParent() == nullptr; }, 400);
    const std::string log = capture.finish();
    // Opening directly skips the pause of 120 steps, so 370 - 120 = 250 steps remain until the
    // removal.
    EXPECT_NEAR(gone, kToRemoval - kToOpen, 3) << "4.1666 s after the opening began";
    // The missing skill is reported, but it does not hold up the removal.
    EXPECT_NE(log.find("ERROR: BQCODoorOpen: no skill \"door_open\""), std::string::npos) << log;
    EXPECT_EQ(showing(scene()->getDecalsLayer(), "chains_left"), 1) << "opened once";
    object->release();
}

} // namespace
