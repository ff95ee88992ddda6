/*
 * Checks how the mega spawner controller turns a named event into batches for the spawn
 * controllers of a group, and at which step each batch arrives. Recording controllers stand in for
 * real ones and write into one shared journal, stamped through a pointer to the current step, so a
 * comparison of the journal checks order and timing together. The first fixture drives a
 * controller by hand in a recording scene. The second runs a real gameplay scene, where loading
 * the waves builds the controller and its objects and starting a wave triggers the events. In
 * both, an entry's delay begins with the next action step after the trigger, which is where the
 * extra 1 in the expected step numbers comes from.
 */
#include "game/gameplay/BQMegaGenericSpawnerController.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQGenericSpawnerController.h"
#include "game/gameplay/BQGenericSpawnerObject.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQSpawnerSkillProtocol.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/SkillBench.h"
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

constexpr float kStep = BQGameplayScene::kFixedStep;
using Journal = std::vector<std::string>;

// A controller that writes what it is asked into a journal as "<name>.<what>@<step>".
class RecordingController : public BQGenericSpawnerProtocol {
public:
    // The journal and the step counter are borrowed, not copied, and both are still used when the
    // controller is destroyed. The result is autoreleased, so something such as registerController
    // must hold it before the next frame drains the pool.
    static RecordingController* create(Journal* journal, const std::string& name, const int* step)
    {
        auto* controller = new RecordingController();
        controller->_journal = journal;
        controller->_name = name;
        controller->_step = step;
        controller->init();
        controller->autorelease();
        return controller;
    }
    // Makes the moment of destruction visible in the journal, so a test can tell that a replaced
    // controller was really let go.
    ~RecordingController() override { write("released"); }

    bool init() override { return true; }
    void update(float /*dt*/) override
    {
        // Off by default: an entry for each step would bury the spawns and clears that most tests
        // compare exactly.
        if (recordUpdates) write("update");
    }
    void addSpawns(ValueMap batch) override
    {
        batches.push_back(batch);
        write("spawns");
    }
    void clearSpawns() override { write("clear"); }

    bool recordUpdates = false;
    std::vector<ValueMap> batches;

private:
    // Reads the counter at the time of the call, so a batch that arrives during step 61 is written
    // as "first.spawns@61".
    void write(const std::string& what) { _journal->push_back(_name + "." + what + "@" + std::to_string(*_step)); }

    Journal* _journal = nullptr;
    std::string _name;
    const int* _step = nullptr;
};

// A unit's spawner skill as the controller sees it: its "spawner_key", and a batch it hands on when it acts.
class TestSpawnerSkill : public BQSkill, public BQSpawnerSkillProtocol {
public:
    std::string getSpawnerKey() const override { return BQUtils::getValue(getSettings(), "spawner_key").asString(); }
    // Keeps the trigger and batch for execAction and asks the owner to run the skill, so no units
    // are handed on at this point.
    void setSpawnTrigger(const Trigger& trigger, const ValueMap& batch) override
    {
        _trigger = trigger;
        _batch = batch;
        // Counts what the controller asks for, whether or not the owner starts the skill at once.
        ++requests;
        getOwner()->startOrQueueSkill(this);
    }
    void execAction() override
    {
        // Without a stored trigger the action does nothing. The trigger is not cleared afterwards,
        // so acting twice would hand on the same batch twice.
        if (_trigger) _trigger(_batch);
    }

    int requests = 0;

private:
    Trigger _trigger;
    ValueMap _batch;
};

// Builds a batch for path 1 with one spawn entry: cant units of the type, 0.5 s apart. Tests also
// call it again with the same arguments to get the expected value for sameMap.
ValueMap spawnsOf(const std::string& type, int cant)
{
    return {{"path", Value(1)},
            {"spawns", Value(ValueVector{Value(ValueMap{{"is_unit", Value(true)}, {"type", Value(type)},
                                                        {"cant", Value(cant)}, {"interval", Value(0.5f)}})})}};
}

// Takes extra by value and adds to that copy, so optional keys such as "object" or "key_skill"
// pass through, while delay and group replace any of the same name.
Value eventEntry(float delay, const std::string& group, const ValueMap& config, ValueMap extra = {})
{
    extra["delay"] = Value(delay);
    extra["group"] = Value(group);
    // An empty config leaves the key out altogether, which is how a test gets an entry without a
    // batch.
    if (!config.empty()) extra["config"] = Value(config);
    return Value(extra);
}

// The controller in a recording level scene; each step runs one frame of the director (its actions) and then
// the controller's fixed step, as the level does.
class BQMegaGenericSpawnerControllerGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        scene = runLevelScene();
    }

    // The scene becomes the parent and so keeps the controller alive while the stepped frames
    // drain the autorelease pool.
    BQMegaGenericSpawnerController* make(const ValueMap& settings)
    {
        BQMegaGenericSpawnerController* controller = BQMegaGenericSpawnerController::create(settings);
        EXPECT_NE(controller, nullptr);
        scene->addChild(controller);
        return controller;
    }

    // The name given here is only the journal's label; the name the mega controller knows is the
    // one passed to registerController.
    RecordingController* recorder(const std::string& name)
    {
        return RecordingController::create(&journal, name, &scene->step);
    }

    void step(BQMegaGenericSpawnerController* controller, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Counted before the frame runs, so the first step's actions are written as @1, while
            // calls made between steps carry the number of the last finished step: stopAll after
            // 30 steps writes @30.
            ++scene->step;
            bqtest::runFrames(1, kStep);
            controller->fixedUpdate(kStep);
        }
    }

    bqtest::TestLevelScene* scene = nullptr;
    // One journal for all recorders of a test, so it also shows the order between different
    // controllers.
    Journal journal;
};

TEST_F(BQMegaGenericSpawnerControllerGLTest, ControllersAreSteppedInRegistrationOrderAndReplacedByName)
{
    BQMegaGenericSpawnerController* controller = make({{"events", Value(ValueMap{})}});
    EXPECT_TRUE(scene->fixedList.contains(controller)) << "it takes part in the fixed step";
    // The names are deliberately out of alphabetical order, so a container sorted by name would
    // fail the comparison below.
    for (const char* name : {"b", "a", "c"}) {
        RecordingController* recording = recorder(name);
        recording->recordUpdates = true;
        controller->registerController(name, recording);
    }
    // Called directly and not through step(), so the counter stays at 0 in these entries.
    controller->fixedUpdate(kStep);
    EXPECT_EQ(journal, (Journal{"b.update@0", "a.update@0", "c.update@0"}));

    journal.clear();
    // Labelled "A" but registered as "a", so the journal can tell the new controller from the one
    // it replaces.
    RecordingController* newA = recorder("A");
    newA->recordUpdates = true;
    controller->registerController("a", newA);
    // The old recorder still has its autorelease reference from create, so it can only die once a
    // frame drains the pool. The frame itself adds no update entry, which is why step() calls
    // fixedUpdate on its own.
    bqtest::runFrames(1, kStep);
    EXPECT_EQ(journal, (Journal{"a.released@0"})) << "the old one is released";
    EXPECT_EQ(controller->getController("a"), newA);
    journal.clear();
    controller->fixedUpdate(kStep);
    // A replacement does not take over the old place: "a" was second and now comes last.
    EXPECT_EQ(journal, (Journal{"b.update@0", "c.update@0", "A.update@0"}));
    EXPECT_EQ(controller->getController("d"), nullptr);
}

TEST_F(BQMegaGenericSpawnerControllerGLTest, EventEntriesHandTheirBatchesToTheGroupAfterTheirDelay)
{
    // The delays all count from the trigger and are not chained: the bat entry is listed second
    // but arrives at step 1, long before the grunt entry at step 61. The entry without a config
    // would be due at step 31 and must leave no trace there.
    const ValueMap events{
        {"wave2", Value(ValueVector{eventEntry(1.0f, "both", spawnsOf("grunt", 2)),
                                    eventEntry(0.0f, "second", spawnsOf("bat", 1)),
                                    eventEntry(0.5f, "both", ValueMap{})})},
    };
    // "unknown" is never registered. It stands in the middle of the group to show that a missing
    // controller is passed over and "second" behind it is still served.
    BQMegaGenericSpawnerController* controller = make(
        {{"groups", Value(ValueMap{{"both", Value(ValueVector{Value("first"), Value("unknown"), Value("second")})},
                                   {"second", Value(ValueVector{Value("second")})}})},
         {"events", Value(events)}});
    RecordingController* first = recorder("first");
    RecordingController* second = recorder("second");
    controller->registerController("first", first);
    controller->registerController("second", second);

    // Asks to stop first, yet no clear is written: the queues are emptied only when the event
    // exists.
    controller->triggerEvent("missing", true);
    EXPECT_TRUE(journal.empty()) << "an unknown event drops nothing";
    controller->triggerEvent("wave2", false);
    step(controller, 120);
    // A delay of 0 hands over at the next action step, 1 s 60 steps after it; an empty config hands nothing.
    EXPECT_EQ(journal, (Journal{"second.spawns@1", "first.spawns@61", "second.spawns@61"}));
    ASSERT_EQ(first->batches.size(), 1u);
    EXPECT_TRUE(bqtest::sameMap(first->batches[0], spawnsOf("grunt", 2)));
}

TEST_F(BQMegaGenericSpawnerControllerGLTest, StopAllDropsPendingEntriesAndEmptiesTheQueues)
{
    const ValueMap events{{"wave1", Value(ValueVector{eventEntry(1.0f, "g", spawnsOf("grunt", 2))})},
                          {"wave2", Value(ValueVector{eventEntry(0.5f, "g", spawnsOf("bat", 2))})}};
    BQMegaGenericSpawnerController* controller =
        make({{"groups", Value(ValueMap{{"g", Value(ValueVector{Value("rec")})}})}, {"events", Value(events)}});
    controller->registerController("rec", recorder("rec"));
    controller->triggerEvent("wave1", true);
    EXPECT_EQ(journal, (Journal{"rec.clear@0"}));
    // The entry is due at step 61, so after 30 steps it is still pending when stopAll is called.
    // The 100 steps that follow reach step 130, well past that point.
    step(controller, 30);
    controller->stopAll();
    step(controller, 100);
    EXPECT_EQ(journal, (Journal{"rec.clear@0", "rec.clear@30"})) << "the pending entry never ran";

    // A new event with stopFirst drops the earlier one's pending entry; without, both run.
    journal.clear();
    // Triggered at step 130, so wave1 would be due at 191. The wave2 trigger at step 140 clears at
    // once and drops it, and its own entry comes at 140 + 1 + 30 = 171.
    controller->triggerEvent("wave1", false);
    step(controller, 10);
    controller->triggerEvent("wave2", true);
    step(controller, 100);
    EXPECT_EQ(journal, (Journal{"rec.clear@140", "rec.spawns@171"}));
    journal.clear();
    // Both are triggered at step 240 without stopping first: wave2 is due at 240 + 1 + 30 = 271
    // and wave1 at 240 + 1 + 60 = 301, so they arrive in the reverse of their trigger order.
    controller->triggerEvent("wave1", false);
    controller->triggerEvent("wave2", false);
    step(controller, 100);
    EXPECT_EQ(journal, (Journal{"rec.spawns@271", "rec.spawns@301"}));
}

TEST_F(BQMegaGenericSpawnerControllerGLTest, ALaterWaveEventDropsTheUnitsStillQueuedByAnEarlierOne)
{
    // Both passes ask for wave4 with stopFirst set; they differ only in whether that event exists,
    // which decides if the queued grunts are dropped.
    for (bool withWave4 : {true, false}) {
        SCOPED_TRACE(withWave4 ? "wave4 has an event" : "wave4 has none");
        // The scene is shared by the two passes, so the spawns of the first must not count in the
        // second.
        scene->spawns.clear();
        ValueMap events{{"wave3", Value(ValueVector{eventEntry(0.0f, "raiders", spawnsOf("grunt", 10))})}};
        if (withWave4) events["wave4"] = Value(ValueVector{eventEntry(5.0f, "raiders", spawnsOf("bat", 1))});
        BQMegaGenericSpawnerController* controller =
            make({{"groups", Value(ValueMap{{"raiders", Value(ValueVector{Value("group1")})}})}, {"events", Value(events)}});
        // A real spawner controller here, because the test is about units waiting in its queue,
        // which a recording one does not have.
        controller->registerController("group1", BQGenericSpawnerController::create());
        controller->triggerEvent("wave3", true);
        // The batch arrives at step 1 and units follow at about steps 2, 32, 62 and 92; the fifth
        // would come near step 122, so six of the ten grunts are still queued.
        step(controller, 120);
        const std::size_t before = scene->spawns.size();
        EXPECT_EQ(before, 4u) << "one every 0.5 s from the step after the hand-over";
        controller->triggerEvent("wave4", true);
        // The six remaining grunts need about 180 steps, so 600 are enough for them to appear if
        // they were not dropped.
        step(controller, 600);
        std::size_t grunts = 0;
        // Counted by key because wave4's own bat, due after 5 s or 300 steps, also falls within
        // this time.
        for (const auto& spawn : scene->spawns) grunts += spawn.key == "grunt" ? 1 : 0;
        EXPECT_EQ(grunts, withWave4 ? before : 10u);
        // Takes this pass's controller out of the shared scene before the next pass adds its own.
        controller->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQMegaGenericSpawnerControllerGLTest, BrokenEntriesAreSkippedWithAnError)
{
    // The bad_object entry names the valid group "g", so if it were let through it would show up
    // as a second "rec.spawns@1". These settings have no "objects" list, so index 3 finds nothing.
    const ValueMap events{{"bad_object", Value(ValueVector{eventEntry(0.0f, "g", spawnsOf("grunt", 1),
                                                                      {{"object", Value(3)}})})},
                          {"bad_group", Value(ValueVector{eventEntry(0.0f, "nobody", spawnsOf("grunt", 1))})},
                          {"good", Value(ValueVector{eventEntry(0.0f, "g", spawnsOf("grunt", 1))})}};
    BQMegaGenericSpawnerController* controller =
        make({{"groups", Value(ValueMap{{"g", Value(ValueVector{Value("rec")})}})}, {"events", Value(events)}});
    controller->registerController("rec", recorder("rec"));
    // Has no "events" key at all, unlike the first controller, whose events merely lack some
    // names.
    BQMegaGenericSpawnerController* withoutEvents = make({});

    // The capture spans both the triggers and the steps, so an error is caught whether it is
    // written at the trigger or when the entry runs.
    bqtest::CaptureStdout out;
    controller->triggerEvent("bad_object", false);
    controller->triggerEvent("bad_group", false);
    withoutEvents->triggerEvent("wave1", true);
    controller->triggerEvent("good", false);
    step(controller, 5);
    const std::string log = out.finish();
    EXPECT_EQ(journal, (Journal{"rec.spawns@1"}));
    for (const char* line : {"ERROR: BQMegaGenericSpawnerController: no object 3 for group g",
                             "ERROR: BQMegaGenericSpawnerController: no group nobody",
                             "ERROR: BQMegaGenericSpawnerController: no events for wave1"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(BQMegaGenericSpawnerControllerGLTest, AKeySkillEntryGoesToTheSpawnerSkillsOfThatKey)
{
    const ValueMap events{{"boss", Value(ValueVector{eventEntry(0.0f, "g", spawnsOf("grunt", 3),
                                                                {{"key_skill", Value("summon")}})})}};
    BQMegaGenericSpawnerController* controller = make(
        {{"groups", Value(ValueMap{{"g", Value(ValueVector{Value("first"), Value("second")})}})}, {"events", Value(events)}});
    RecordingController* first = recorder("first");
    controller->registerController("first", first);
    RecordingController* second = recorder("second");
    controller->registerController("second", second);

    // Held: the stepped frames drain the autorelease pool, and the test asks after its owner to the end.
    BQGameObject* owner = BQGameObject::create();
    owner->retain();
    // Both skills get the same "key" and differ only in "spawner_key", so a match on the skill's
    // own key would wrongly serve the two of them.
    auto makeSkill = [owner](const std::string& key) {
        return static_cast<TestSpawnerSkill*>(createBasicInstance<TestSpawnerSkill>(
            owner, ValueMap{{"key", Value("run_spawner")}, {"spawner_key", Value(key)}}));
    };
    TestSpawnerSkill* summoner = makeSkill("summon");
    TestSpawnerSkill* other = makeSkill("other");
    controller->addSkill(summoner);
    controller->addSkill(other);
    {
        bqtest::CaptureStdout out;
        BQSkill* plain = static_cast<BQSkill*>(createBasicInstance<BQSkill>(owner, ValueMap{{"key", Value("melee")}}));
        // Lacks the spawner skill protocol, so it is refused with an error and the count below
        // stays at 2.
        controller->addSkill(plain);
        EXPECT_NE(out.finish().find("ERROR: BQMegaGenericSpawnerController: skill melee is no spawner skill"),
                  std::string::npos);
    }
    EXPECT_EQ(controller->getSkills().size(), 2u);

    controller->triggerEvent("boss", true);
    // With a delay of 0 the entry runs in the first of these steps. It goes to the matching skill
    // in place of the controllers, which get no batch yet.
    step(controller, 3);
    EXPECT_EQ(summoner->requests, 1) << "served once: the first controller of the group only";
    EXPECT_EQ(other->requests, 0);
    EXPECT_EQ(owner->getCurrentSkill(), summoner) << "its owner starts it";
    EXPECT_TRUE(first->batches.empty()) << "nothing until the skill acts";
    // Called by hand in place of the running skill. It fires the stored trigger, which passes the
    // batch to "first" and not to "second".
    summoner->execAction();
    ASSERT_EQ(first->batches.size(), 1u);
    EXPECT_TRUE(bqtest::sameMap(first->batches[0], spawnsOf("grunt", 3)));
    EXPECT_TRUE(second->batches.empty());

    // Its unit gone, the skill has nobody to act for: a later entry passes it by and lets it go.
    summoner->retain();
    summoner->detachFromOwner();
    controller->triggerEvent("boss", true);
    step(controller, 3);
    EXPECT_EQ(summoner->requests, 1);
    EXPECT_EQ(controller->getSkills().size(), 1u);
    EXPECT_FALSE(controller->getSkills().contains(summoner));
    summoner->release();
    owner->release();
}

// The controller, its objects and the spawner object in a running level.
class BQMegaGenericSpawnerLevelGLTest : public bqtest::LevelGLTest {
protected:
    // Loads a small sprite sheet and two animations, then installs the recording sound engine
    // before the scene starts. The animation entries refer to frames by prefix and index range:
    // "cave_run" from 1 to 2 means cave_run_0001.png and cave_run_0002.png, so the names in the
    // sheet must match.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames{{"cave_idle_0001.png", 8, 8}, {"cave_run_0001.png", 8, 8},
                                              {"cave_run_0002.png", 8, 8}, {"cave_shut.png", 8, 8}};
        writeSheet("cave.plist", "cave.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("cave.plist");
        auto entry = [](int to) { return Value(ValueMap{{"fromIndex", Value(1)}, {"toIndex", Value(to)}}); };
        ValueMap idle = entry(1).asValueMap();
        idle["prefix"] = Value("cave_idle");
        ValueMap run = entry(2).asValueMap();
        run["prefix"] = Value("cave_run");
        writeAssetPlist("cave_anim.plist", {{"animations", Value(ValueMap{{"cave_idle", Value(idle)}, {"cave_run", Value(run)}})}});
        BQUtils::loadAnimationFile("cave_anim.plist");

        sounds = bqtest::RecordingSoundEngine::install();
        scene = runGameplayScene(1);
        entities = scene->getEntitiesLayer();
        // Two paths of three parallel lines each, with 40 nodes 10 apart. Path 1 has its lines at
        // y = 100, 110 and 120.
        for (int i = 0; i < 2; ++i) {
            BQPath::Subpaths lines;
            for (int s = 0; s < 3; ++s) {
                auto nodes = std::make_shared<BQPath::Nodes>();
                for (int n = 0; n < 40; ++n) nodes->push_back(Vec2(10.0f * n, 100.0f * i + 10.0f * s));
                lines.push_back(nodes);
            }
            entities->addPath(BQPath::create(lines));
        }
        // Path 1 starts inactive so that the tests can see the spawner object open it.
        entities->deactivatePaths({Value(1)});
    }

    // Settings for a spawner object that opens path 1 after 0.5 s, or 30 steps, of an opening that
    // lasts 1.5 s, or 90 steps. The two times differ so that opening the path and releasing the
    // units can be told apart. The keys set here replace any of the same name in extra.
    static ValueMap cave(ValueMap extra = {})
    {
        extra["key"] = Value("spawner");
        extra["animations"] = Value(ValueMap{{"animations_file", Value("cave_anim.plist")}});
        extra["play_sounds"] = Value(ValueVector{Value(ValueMap{{"id", Value("cave_open_sound")}})});
        extra["activate_paths"] = Value(ValueVector{Value(1)});
        extra["activate_paths_delay"] = Value(0.5f);
        extra["action_time"] = Value(1.5f);
        extra["position"] = bqtest::point(200, 300);
        return extra;
    }

    // Frames of one fixed step each: the scene runs its fixed step and the actions.
    int frame = 0;
    void step(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++frame;
            // Slightly more than one fixed step, so rounding cannot leave a frame just short of
            // it. The surplus would add up to a whole extra step only after 10,000 frames, far
            // more than these tests run.
            bqtest::runFrames(1, kStep * 1.0001f);
        }
    }

    BQGameplayScene* scene = nullptr;
    BQLayerEntities* entities = nullptr;
    bqtest::RecordingSoundEngine* sounds = nullptr;
    // Outlives the scene: its recording controllers write into it until the tear-down releases them.
    Journal journal;
};

TEST_F(BQMegaGenericSpawnerLevelGLTest, TheSpawnerObjectIdlesThenRunsSoundsAndOpensItsPathsOnce)
{
    BQCommonObject* made = BQCommonObjectFactory::getInstance()->create(cave(), Vec2(200, 300), nullptr, nullptr);
    auto* object = dynamic_cast<BQGenericSpawnerObject*>(made);
    ASSERT_NE(object, nullptr) << "the \"spawner\" key makes a spawner object";
    entities->addChild(object);
    auto* cache = engine::SpriteFrameCache::getInstance();
    step(1);
    EXPECT_EQ(object->getSpriteFrame(), cache->getSpriteFrameByName("cave_idle_0001.png"));

    // Returns the configured action_time, which is how long a caller has to wait before letting
    // units out.
    EXPECT_FLOAT_EQ(object->playOnce({}), 1.5f);
    step(1);
    EXPECT_EQ(object->getSpriteFrame(), cache->getSpriteFrameByName("cave_run_0001.png")) << "its opening runs";
    EXPECT_EQ(sounds->played, std::vector<std::string>{"cave_open_sound"});
    // The step before began the opening, so these 29 end one step short of its 0.5 s and the path
    // must still be shut; the next step completes the 30.
    step(29);
    EXPECT_FALSE(entities->getPath(1)->isActive());
    step(1);
    EXPECT_TRUE(entities->getPath(1)->isActive()) << "0.5 s after the action step that began it";

    // Never added to the scene: its frame and the absence of running actions are already settled
    // by creation.
    BQCommonObject* shut = BQCommonObjectFactory::getInstance()->create(
        cave({{"single_frame", Value("cave_shut.png")}}), Vec2(), nullptr, nullptr);
    ASSERT_NE(shut, nullptr);
    EXPECT_EQ(shut->getSpriteFrame(), cache->getSpriteFrameByName("cave_shut.png"));
    EXPECT_EQ(shut->getActionManager()->getNumberOfRunningActionsInTarget(shut), 0) << "a single frame does not idle";
}

TEST_F(BQMegaGenericSpawnerLevelGLTest, AWaveEventWaitsItsDelayAndTheObjectsOpeningBeforeTheUnits)
{
    // "object" is an index into the objects list and counts from 0, so 1 means the second cave,
    // the one on the decals layer.
    const ValueMap events{
        {"wave3", Value(ValueVector{eventEntry(2.0f, "raiders", spawnsOf("grunt", 4), {{"object", Value(1)}})})}};
    // The first object names a layer that does not exist, so it is not built. Its slot stays as
    // null; if it were dropped, index 1 would no longer find the second object.
    const ValueVector objects{Value(cave({{"layer", Value("nowhere")}})), Value(cave({{"layer", Value("decals")}}))};
    const ValueMap customSpawners{{"objects", Value(objects)},
                                  {"groups", Value(ValueMap{{"raiders", Value(ValueVector{Value("group1")})}})},
                                  {"events", Value(events)}};
    const Value single(ValueMap{{"enemy", Value("grunt")}, {"cant", Value(1)}, {"interval", Value(0)}});
    const Value oneWave(ValueMap{{"interval", Value(600)}, {"flagDelay", Value(30)},
                                 {"subwaves", Value(ValueVector{Value(ValueMap{{"path_index", Value(0)},
                                                                               {"spawns", Value(ValueVector{single})}})})}});
    bqtest::CaptureStdout out;
    entities->loadWaves({oneWave, oneWave, oneWave, oneWave}, customSpawners);
    EXPECT_NE(out.finish().find("ERROR: BQMegaGenericSpawnerController: no layer for the level object \"spawner\" (layer \"nowhere\")"), std::string::npos);

    BQMegaGenericSpawnerController* controller = entities->getCustomSpawnerController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getParent(), entities);
    ASSERT_EQ(controller->getObjects().size(), 2u);
    EXPECT_EQ(controller->getObjects()[0], nullptr) << "kept in place for the indices";
    ASSERT_NE(controller->getObjects()[1], nullptr);
    EXPECT_EQ(controller->getObjects()[1]->getParent(), scene->getDecalsLayer());
    ASSERT_NE(dynamic_cast<BQGenericSpawnerController*>(controller->getController("group1")), nullptr);

    // The group's controller is watched through a recording one under the same name.
    controller->registerController("group1", RecordingController::create(&journal, "group1", &frame));
    for (int wave = 1; wave <= 2; ++wave) scene->startNextWave();
    EXPECT_EQ(scene->getCurrentWaveNumber(), 2);
    // A wave3 start within these steps would already write a clear, so the empty journal also
    // shows that the next wave did not begin by itself.
    step(400);
    EXPECT_TRUE(journal.empty()) << "no events for waves 1 and 2 but the drops of their starts";

    scene->startNextWave();
    // Saved before more steps run, because the clear is written at once by the start of the wave,
    // while the batch is timed from this frame. Here it is 400, which puts the batch at 400 + 1 +
    // 120 + 90 = 611, within the 300 steps that follow.
    const int launched = frame;
    EXPECT_EQ(journal, (Journal{"group1.clear@" + std::to_string(launched)}));
    step(300);
    ASSERT_EQ(journal.size(), 2u);
    // From the next action step, 2 s of delay (120 steps) and then 1.5 s of opening (90 steps).
    EXPECT_EQ(journal[1], "group1.spawns@" + std::to_string(launched + 1 + 120 + 90));
    EXPECT_TRUE(entities->getPath(1)->isActive()) << "opened 0.5 s into the opening";
}

} // namespace
