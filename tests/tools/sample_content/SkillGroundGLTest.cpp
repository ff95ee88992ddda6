// Skill ground 1 (level 110) of the committed sample content, loaded and played: its banner flourishes every
// 5 s and when tapped, playing one of its two flourishes, its prebuilt altar charges once and then only when
// started, and the hero leaps when its level-up skill is started; no error on the way.
#include "engine/foundation/Director.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQGameAssets.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/skills/BQSkillSimpleAnimation.h"
#include "game/skills/BQSkillTowerIgnisAltarCharge.h"
#include "game/skills/BQSkillTrace.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/Taps.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/tools/sample_content/SampleContent.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs one level in fixed frames and judges it by three records: the console text, the skill trace
// and the sprite frames that watched objects showed. The fixture's set-up loads the assets and
// hooks the trace, start() builds the scene, and step() advances it while the records grow. The
// tests look up their actors after start(), since the lookups read the scene. They compare the
// trace with exact event lists, so they clear it before a new phase, while the log and the seen
// frames build up until the test ends.
constexpr int kGround = 110;
constexpr int kGroundSecond = 60;
const char* const kGroundGameList = "gameScene.common.assets.plist";

class SkillGroundGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::useSourceContent(false);
        loadGameAssetsFromFile("loadingScene.assets.plist", "common");
        loadGameAssetsFromFile(kGroundGameList, "common");
        // The group name follows the ground number, here "level_110", so a changed kGround also
        // changes what is loaded.
        loadGameAssetsFromFile(kGroundGameList, "level_" + std::to_string(kGround));
        loadGameAssetsGroupFromFile(kGroundGameList, "hero_knight", "races");
        // The sink holds a pointer to this fixture and copies each entry, so the trace stays
        // readable after the skill call returns.
        BQSkillTrace::setSink([this](const BQSkillTraceEntry& entry) { trace.push_back(entry); });
    }

    void TearDown() override
    {
        // Unhooked ahead of the base teardown, so nothing raised while the level goes down reaches
        // the trace, and no sink outlives the fixture it points to.
        BQSkillTrace::setSink(nullptr);
        LevelGLTest::TearDown();
    }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void start()
    {
        bqtest::CaptureStdout capture;
        scene = runGameplayScene(kGround);
        // Joined to the log before the checks, so a failed load prints its own output.
        log += capture.finish();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->getEntitiesLayer()->isLevelLoaded()) << log;
    }

    // Frames of one fixed step; the frames each object showed.
    void step(int frames, const std::vector<BQGameObject*>& watched = {})
    {
        bqtest::CaptureStdout capture;
        for (int frame = 0; frame < frames; ++frame) {
            // One frame per call, so that a picture shown for a single frame is still sampled;
            // running the whole count at once would leave only the last one to see.
            bqtest::runFrames(1, BQGameplayScene::kFixedStep);
            ++frameCount;
            for (BQGameObject* object : watched) shown[object].insert(object->getSpriteFrame());
        }
        log += capture.finish();
    }

    BQUnit* banner() const
    {
        // The layer's children are plain nodes of mixed types, so the cast filters out the
        // non-units before the name is read. Null means no such unit, which the test asserts
        // against.
        for (engine::Node* child : scene->getEntitiesLayer()->getChildren()) {
            auto* unit = dynamic_cast<BQUnit*>(child);
            if (unit != nullptr && unit->getName() == "sample_banner") return unit;
        }
        return nullptr;
    }

    BQTower* altar() const
    {
        for (BQTower* tower : scene->getEntitiesLayer()->getTowers()) {
            if (tower->getName() == "sample_altar") return tower;
        }
        return nullptr;
    }

    // "<owner> <skill> <event>" of the trace, in order, and the frames (from this test's start) of one kind.
    std::vector<std::string> events(const std::string& owner) const
    {
        std::vector<std::string> found;
        for (const BQSkillTraceEntry& entry : trace) {
            // The owner only selects entries and is left out of the text: a banner entry gives
            // "simple_animation start".
            if (entry.ownerType == owner) found.push_back(entry.skillId + " " + entry.event);
        }
        return found;
    }

    static std::set<engine::SpriteFrame*> framesOf(const std::string& animation)
    {
        std::set<engine::SpriteFrame*> frames;
        // An animation missing from the cache gives an empty set, so showedAnyOf() answers false
        // and the expectation fails without a crash.
        if (engine::Animation* cached = engine::AnimationCache::getInstance()->getAnimation(animation)) {
            for (engine::AnimationFrame* frame : cached->getFrames()) frames.insert(frame->getSpriteFrame());
        }
        return frames;
    }

    bool showedAnyOf(BQGameObject* object, const std::string& animation)
    {
        const std::set<engine::SpriteFrame*> frames = framesOf(animation);
        // Frames match by pointer, not by content. The lookup adds an empty set for an object that
        // was never watched, which is why this method is not const.
        for (engine::SpriteFrame* frame : shown[object]) {
            if (frames.count(frame) != 0) return true;
        }
        return false;
    }

    BQGameplayScene* scene = nullptr;
    std::string log;
    int frameCount = 0;
    std::vector<BQSkillTraceEntry> trace;
    // Filled only for objects passed to step(), and kept across phases; sets drop the repeats of a
    // frame held for several steps.
    std::map<BQGameObject*, std::set<engine::SpriteFrame*>> shown;
};

TEST_F(SkillGroundGLTest, TheBannerFlourishesEveryFiveSecondsAndWhenTapped)
{
    start();
    BQUnit* flag = banner();
    ASSERT_NE(flag, nullptr) << "the banner stands on the ground";
    auto* flourish = dynamic_cast<BQSkillSimpleAnimation*>(flag->getSkillByKey("simple_animation"));
    ASSERT_NE(flourish, nullptr);
    EXPECT_FALSE(flag->isDead()) << "nothing can kill it";

    // 660 frames: starts at frames 300 and 600 fit, the second has 60 frames left to finish, and a
    // third at 900 stays outside.
    step(11 * kGroundSecond, {flag});
    EXPECT_EQ(events("sample_banner"), (std::vector<std::string>{"simple_animation start", "simple_animation finish",
                                                                  "simple_animation start", "simple_animation finish"}))
        << "at 5 s and at 10 s";
    // Either one will do, because both plays may pick the same flourish.
    EXPECT_TRUE(showedAnyOf(flag, "sample_banner_flutter") || showedAnyOf(flag, "sample_banner_fold"))
        << "one of its flourishes played";

    trace.clear();
    bqtest::tapAnchor(flag);
    // Checked before another frame runs, so the tap itself must have started the skill.
    ASSERT_EQ(flag->getCurrentSkill(), flourish) << "the tap starts it at once, cooldown or not";
    // Ends 13 s into play, short of the next regular flourish at 15 s, so the single pair of
    // events belongs to the tap.
    step(2 * kGroundSecond);
    EXPECT_EQ(events("sample_banner"), (std::vector<std::string>{"simple_animation start", "simple_animation finish"}));
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
}

TEST_F(SkillGroundGLTest, TheAltarChargesOnceAndThenOnlyWhenStartedAndTheHeroLeapsWhenStarted)
{
    start();
    BQTower* tower = altar();
    ASSERT_NE(tower, nullptr) << "prebuilt on its holder";
    auto* charge = dynamic_cast<BQSkillTowerIgnisAltarCharge*>(tower->getSkillByKey("ignis_altar_charge"));
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->getCost(), 100) << "the second level's price";
    BQUnit* hero = scene->getHero();
    ASSERT_NE(hero, nullptr);
    BQSkill* levelUp = hero->getSkillByKey("level_up");
    ASSERT_NE(dynamic_cast<BQSkillSimpleAnimation*>(levelUp), nullptr);

    step(8 * kGroundSecond, {tower, hero});
    EXPECT_EQ(events("sample_altar"), (std::vector<std::string>{"ignis_altar_charge start", "ignis_altar_charge finish"}));
    // Read after the first charge has finished; the exact event list above shows that no second
    // one began within the 8 s.
    EXPECT_EQ(charge->getType(), BQSkill::kManualOnly);
    EXPECT_TRUE(showedAnyOf(tower, "sample_altar_charge"));
    EXPECT_TRUE(events("hero_knight").empty()) << "the hero's leap waits to be started";

    trace.clear();
    // Both requests go in before the next frame and share the same 120 frames. True may mean
    // started or merely queued, so the events below prove that each skill really ran to its end.
    EXPECT_TRUE(tower->startOrQueueSkill(charge));
    EXPECT_TRUE(hero->startOrQueueSkill(levelUp));
    step(2 * kGroundSecond, {hero});
    EXPECT_EQ(events("sample_altar"), (std::vector<std::string>{"ignis_altar_charge start", "ignis_altar_charge finish"}));
    EXPECT_EQ(events("hero_knight"), (std::vector<std::string>{"level_up start", "level_up finish"}));
    EXPECT_TRUE(showedAnyOf(hero, "hero_knight_levelUp"));
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
}

} // namespace
