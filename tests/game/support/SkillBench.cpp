/*
 * Starts a gameplay level on settings it writes itself, then lets a test place units, towers and
 * objects in it and read back what their skills did. SetUp writes the sheet and plists, installs
 * the sound recorder and the trace sink, starts the scene and adds the path and holders; the place
 * and spawn helpers work on that scene, so they need SetUp to have succeeded. Each stepped frame
 * may append entries to _trace, which the trace readers filter by skill id and event. Animations
 * are told apart by sheet frame: addAnimation hands out frames no other animation has, and
 * shownAnimation maps a displayed frame back to its name.
 */
#include "tests/game/support/SkillBench.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace bqtest {

namespace {

// The budget for all animations of one test together: addAnimation uses frames up and never gives
// them back.
constexpr int kSheetFrames = 160;
constexpr float kPathY = 384.0f;
constexpr float kSubPathOffset = 12.0f;
// With 100 nodes 7 points apart the path ends at x = 100 + 7 * 99 = 793.
constexpr float kPathStartX = 100.0f;

// Number 7 gives "bench_0007.png". The prefix and the four digits have to agree with the names
// createFrameSequenceAnimation looks up for "bench", or addAnimation finds no frames.
std::string skillFrame(int number)
{
    char name[32];
    std::snprintf(name, sizeof(name), "bench_%04d.png", number);
    return name;
}

ValueMap upgrade(const char* type)
{
    return ValueMap{{"upgrade_type", Value(type)}, {"cost", Value(1)}};
}

// The needed quantity is far above what a test counts, so progress can be read without the
// achievement being completed on the way.
ValueMap achievement(const char* id)
{
    return ValueMap{{"id", Value(id)}, {"quantity_needed", Value(100000)}, {"reward", Value(0)}};
}

} // namespace

const char* const SkillBench::kAchievementA = "BQ7_ACHIEVEMENT_BILBO_DOOR";
const char* const SkillBench::kAchievementB = "BQ7_ACHIEVEMENT_MOLE";

// --- The recording sound engine ---

RecordingSoundEngine* RecordingSoundEngine::install()
{
    // Ownership passes to the game's sound engine slot; the returned pointer is borrowed, and the
    // bench must not delete it.
    auto* engine = new RecordingSoundEngine();
    BQGameSoundEngine::setInstance(engine);
    return engine;
}

int RecordingSoundEngine::playSound(const std::string& name)
{
    // The id comes from a counter, not from the list: the first play returns 1, so id n belongs to
    // played[n - 1] until a test clears the list.
    played.push_back(name);
    return _nextId++;
}

void RecordingSoundEngine::stopSound(int audioID)
{
    stopped.push_back(audioID);
}

// --- The bench ---

void SkillBench::SetUp()
{
    LevelGLTest::SetUp();
    // Both sets of files must exist before runGameplayScene, because settings written later would
    // not be read.
    writeBenchData();
    writeLevelFiles();
    _sounds = RecordingSoundEngine::install();
    // The sink captures this, so it has to be removed before the fixture goes; TearDown does that.
    BQSkillTrace::setSink([this](const BQSkillTraceEntry& entry) { _trace.push_back(entry); });
    _scene = runGameplayScene(kLevel);
    // A failed assertion leaves SetUp here, before buildLevel would use the null scene; the test
    // body is then skipped, but TearDown still runs.
    ASSERT_NE(_scene, nullptr);
    buildLevel();
    // The scene's first frame of the bench fills its step accumulator; from then on every frame is one step.
    stepFrames(1);
    // Drops whatever was traced while the scene started and took its first frame, so a test sees
    // just its own events.
    _trace.clear();
    restartClock();
}

void SkillBench::TearDown()
{
    // Comes first so that nothing the base tear-down does can still write into _trace.
    BQSkillTrace::setSink(nullptr);
    LevelGLTest::TearDown();
}

void SkillBench::writeBenchData() const
{
    // A sheet of plain frames for the bench's animations; the sound table only names the effects profile.
    std::vector<SheetFrame> frames;
    // Numbering starts at 1, like _nextSheetFrame, and ends at 160 inclusive.
    for (int f = 1; f <= kSheetFrames; ++f) frames.push_back({skillFrame(f), 4, 4, 0x40A0E0FF});
    writeSheet("skill_bench.plist", "skill_bench.png", frames);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("skill_bench.plist");
    writeAssetPlist("sounds.plist", {{"profiles", Value(ValueMap{{"fx", Value(ValueMap{{"max_instances", Value(8)}})}})}});
    // The units differ from entry to entry: the merchant's 0.1 is a fraction meaning 10 %, while
    // the war rations' 20.0 is already a percentage.
    writeAssetPlist("upgrades_settings.plist", {{"goblin_targeting_system_increase_range", Value(1.1f)},
                                                {"merchant_sale_percent", Value(0.1f)},
                                                {"shield_protection", Value(0.5f)},
                                                {"bigger_bombs_increase_range", Value(1.25f)},
                                                {"runes_of_powers_chance", Value(1.0f)},
                                                {"war_rations_increase_health", Value(20.0f)}});
    ValueVector flags;
    for (int level = 0; level < 10; ++level) flags.emplace_back(ValueMap{{"level_index", Value(level)}});
    const ValueVector upgrades{Value(upgrade("BQ7_UPGRADE_TACTICIAN_GOBLIN_TARGETING")),
                               Value(upgrade("BQ7_UPGRADE_TACTICIAN_MERCHANT")),
                               Value(upgrade("BQ7_UPGRADE_HEROES_SHIELD_PROTECTION")),
                               Value(upgrade("BQ7_UPGRADE_TACTICIAN_BRUTAL_MAGIC")),
                               Value(upgrade("BQ7_UPGRADE_TACTICIAN_WAR_RATIONS"))};
    // Built from the same constants the tests pass to achievementProgress, so the ids cannot drift
    // apart.
    const ValueVector achievements{Value(achievement(kAchievementA)), Value(achievement(kAchievementB))};
    writeAssetPlist("metagame_settings.plist",
                    {{"map", Value(ValueMap{{"flags", Value(flags)}})},
                     {"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})},
                     {"achievements", Value(ValueMap{{"data", Value(achievements)}})}});
}

void SkillBench::buildLevel()
{
    BQPath::Subpaths subpaths;
    // The count of three is tied to the three offsets in pathNode; a fourth sub-path needs a
    // fourth offset there.
    for (int s = 0; s < 3; ++s) {
        auto nodes = std::make_shared<BQPath::Nodes>();
        for (int n = 0; n < kPathNodes; ++n) nodes->push_back(pathNode(s, n));
        subpaths.push_back(nodes);
    }
    entities()->addPath(BQPath::create(subpaths));
    // Two holders lie 66 points above the path's middle and two 64 below. With placeTower's rally
    // offset, holder 0 rallies at (300, 390), almost on the path, but holder 2 at (300, 260), 124
    // points away from it.
    _holders = {Vec2(300.0f, 450.0f), Vec2(500.0f, 450.0f), Vec2(300.0f, 320.0f), Vec2(500.0f, 320.0f)};
    for (const Vec2& holder : _holders) entities()->addHolderCache(BQHolderCache::create(holder));
}

BQLayerEntities* SkillBench::entities() const
{
    return _scene->getEntitiesLayer();
}

// buildLevel takes its nodes from here, so a test gets the exact path points: pathNode(1, 10) is
// (170, 396). Neither index is checked: subPath must be 0 to 2, and a node of 100 or more gives a
// point beyond the path's end.
Vec2 SkillBench::pathNode(int subPath, int node) const
{
    const float offsets[] = {0.0f, kSubPathOffset, -kSubPathOffset};
    return Vec2(kPathStartX + kNodeSpacing * static_cast<float>(node), kPathY + offsets[subPath]);
}

void SkillBench::addAnimation(const std::string& name, int frames)
{
    // The last frame used is inclusive: ten frames from 151 end at 160 and still fit. On failure
    // the assertion leaves just this function, so the calling test goes on without the animation.
    ASSERT_LE(_nextSheetFrame + frames - 1, kSheetFrames) << "the bench sheet has " << kSheetFrames << " frames";
    engine::Animation* animation =
        BQUtils::createFrameSequenceAnimation("bench", _nextSheetFrame, _nextSheetFrame + frames - 1);
    _nextSheetFrame += frames;
    engine::AnimationCache::getInstance()->addAnimation(animation, name);
    // Remembers which name each frame belongs to. This works because the ranges don't overlap: ten
    // frames and then five take 1 to 10 and 11 to 15.
    for (engine::AnimationFrame* frame : animation->getFrames()) _animationOfFrame.emplace_back(frame->getSpriteFrame(), name);
}

std::string SkillBench::shownAnimation(BQGameObject* object) const
{
    for (const auto& frame : _animationOfFrame) {
        if (object->isFrameDisplayed(frame.first)) return frame.second;
    }
    return std::string();
}

// Looks after each step, so an animation shown and replaced within one step goes unseen. Frames
// that show no bench animation are skipped and don't break a run: walk, walk, nothing, walk,
// attack gives {walk, attack}.
std::vector<std::string> SkillBench::stepWatchingAnimations(BQGameObject* object, int frames)
{
    std::vector<std::string> shown;
    for (int frame = 0; frame < frames; ++frame) {
        stepFrames(1);
        const std::string name = shownAnimation(object);
        if (!name.empty() && (shown.empty() || shown.back() != name)) shown.push_back(name);
    }
    return shown;
}

// Works on a copy and replaces any "animations" entry already there. Key and name are the same, so
// settings can refer to an animation by the name it was cached under.
ValueMap SkillBench::withAnimations(ValueMap settings, const std::vector<std::string>& names)
{
    ValueVector items;
    for (const std::string& name : names) items.emplace_back(ValueMap{{"key", Value(name)}, {"name", Value(name)}});
    settings["create_animations_on_init"] = Value(true);
    settings["animations"] = Value(ValueMap{{"items", Value(items)}});
    return settings;
}

ValueMap SkillBench::withSkills(ValueMap settings, const ValueVector& skills)
{
    settings["skills"] = Value(skills);
    return settings;
}

// Returns null without a test failure when the unit cannot be made, unlike spawnUnit, so the
// caller has to check.
BQUnit* SkillBench::placeUnit(const ValueMap& settings, const Vec2& position, int level, BQTower* tower)
{
    BQUnit* unit = createBasicInstance<BQUnit>(settings, position, tower, level);
    if (unit == nullptr) return nullptr;
    entities()->addChild(unit);
    _scene->registerEntity(unit);
    return unit;
}

BQTower* SkillBench::placeTower(const ValueMap& settings, int holder)
{
    // The checked access throws on a holder index outside 0 to 3 instead of building somewhere
    // undefined.
    const Vec2 position = _holders.at(static_cast<std::size_t>(holder));
    const std::string type = BQUtils::hasValue(settings, "type") ? BQUtils::getValue(settings, "type").asString() : "bench_tower";
    BQTower* tower = BQTowerFactory::getInstance()->create(type, settings, 0, position, position + Vec2(0.0f, -60.0f), 1);
    if (tower == nullptr) return nullptr;
    entities()->addTower(tower);
    return tower;
}

BQCommonObject* SkillBench::placeObject(const ValueMap& settings, const Vec2& position)
{
    // The casts give the null arguments real pointer types, which a bare nullptr passed through
    // the template would not have.
    BQCommonObject* object = createBasicInstance<BenchLevelObject>(settings, position, static_cast<BQTarget*>(nullptr),
                                                                   static_cast<BQUnit*>(nullptr));
    if (object == nullptr) return nullptr;
    entities()->addChild(object);
    return object;
}

BQUnit* SkillBench::spawnUnit(const std::string& key, const Vec2& position, int army, int level)
{
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(key, position, nullptr, army, 0, 0, level);
    // An ASSERT needs a function that returns void, so the failure is recorded here and null goes
    // back to the caller.
    EXPECT_NE(unit, nullptr) << key;
    if (unit == nullptr) return nullptr;
    entities()->addChild(unit);
    _scene->registerEntity(unit);
    return unit;
}

// Looks at direct children alone and skips nodes that are not BQCommonObject. A layer that isn't
// found gives an empty list, not a failure.
std::vector<BQCommonObject*> SkillBench::markedObjects(const std::string& layer, const std::string& mark)
{
    std::vector<BQCommonObject*> found;
    engine::Node* node = BQUtils::getGameplayLayer(layer);
    if (node == nullptr) return found;
    for (engine::Node* child : node->getChildren()) {
        auto* object = dynamic_cast<BQCommonObject*>(child);
        if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) {
            found.push_back(object);
        }
    }
    return found;
}

void SkillBench::stepFrames(int frames)
{
    runFrames(frames, kFrame);
}

// Steps before it asks, so a condition that already holds returns 1, not 0. A limit of 0 steps
// nothing and returns -1.
int SkillBench::stepUntil(const std::function<bool()>& condition, int limit)
{
    for (int frame = 1; frame <= limit; ++frame) {
        stepFrames(1);
        if (condition()) return frame;
    }
    return -1;
}

std::vector<std::string> SkillBench::traceLines() const
{
    std::vector<std::string> lines;
    for (const BQSkillTraceEntry& entry : _trace) lines.push_back(BQSkillTrace::formatLine(entry));
    return lines;
}

std::vector<std::string> SkillBench::traceEvents(const std::string& skillId) const
{
    std::vector<std::string> events;
    for (const BQSkillTraceEntry& entry : _trace) {
        if (entry.skillId == skillId) events.push_back(entry.event);
    }
    return events;
}

void SkillBench::restartClock()
{
    _clockStart = engine::Director::getInstance()->getTotalFrames();
}

// Matches by prefix, so "start" also finds "started", whereas traceCount wants the whole event.
// With the clock started at frame 500, an event at 512 is listed as 12. restartClock leaves the
// trace alone, so earlier events stay listed until clearTrace.
std::vector<int> SkillBench::framesOf(const std::string& skillId, const std::string& event) const
{
    std::vector<int> frames;
    for (const BQSkillTraceEntry& entry : _trace) {
        if (entry.skillId == skillId && entry.event.compare(0, event.size(), event) == 0) {
            frames.push_back(static_cast<int>(entry.frame - _clockStart));
        }
    }
    return frames;
}

// The number of events must agree exactly; just their times have slack: {10, 21} is near {10, 20},
// {10, 22} is not.
bool nearFrames(const std::vector<int>& frames, const std::vector<int>& expected)
{
    if (frames.size() != expected.size()) return false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (std::abs(frames[i] - expected[i]) > 1) return false;
    }
    return true;
}

std::string showFrames(const std::vector<int>& frames)
{
    std::string text;
    for (int frame : frames) text += std::to_string(frame) + " ";
    return text;
}

// Compares the whole event text; an event that carries extra detail after its name is not counted.
int SkillBench::traceCount(const std::string& skillId, const std::string& event) const
{
    int found = 0;
    for (const BQSkillTraceEntry& entry : _trace) {
        if (entry.skillId == skillId && entry.event == event) ++found;
    }
    return found;
}

int SkillBench::achievementProgress(const std::string& id)
{
    BQGameAchievements* store = BQGameAchievements::getInstance();
    return store->getQuantityCurrent(store->getAchievementIndex(id));
}

void SkillBench::setUpgradeActive(int index, bool active)
{
    BQGameUpgrades::getInstance()->setUpgradeActive(index, active);
}

} // namespace bqtest
