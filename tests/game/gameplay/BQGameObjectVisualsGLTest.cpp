/*
 * Checks how a game object builds, shows, mirrors and hit-tests its visual, whether that is a
 * plain sprite, a stack of layers or a skeleton. The fixture writes one sheet of coloured squares,
 * animation files that share it and a one-bone skeleton, then loads them into the engine and game
 * caches that the objects draw on. The tests build objects from small setting maps, drive actions
 * by hand and compare the outcome with cached animations, sheet positions, pixels or log text. The
 * sizes, colours and frame counts chosen in the fixture are what let a test tell one frame, layer
 * or animation from another, so changing one there can upset tests far below.
 */
#include "game/gameplay/BQGameObject.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQAnimateByLayers.h"
#include "game/gameplay/BQAnimateWithCallback.h"
#include "game/gameplay/BQExoSkeletonAnimate.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/gameplay/SkeletonFiles.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using namespace bqtest;

// The three "flash" frames carry these colours in this order, so a single pixel tells which frame
// is on screen.
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kGreen = rgba(0, 255, 0);
constexpr std::uint32_t kBlue = rgba(0, 0, 255);
// Length of the three "lay" strips and of the animations "march" and "a_walk". It has to differ
// from the 4 frames of "b_walk", since the frame count is how a test tells which of the two walks
// an object kept.
constexpr int kMarchFrames = 12;

// Pads the number to four digits, so ("flash", 2) gives "flash_0002.png". The sheet written in
// SetUp and the animation files both depend on this pattern. snprintf cuts a result that would
// pass 63 characters, so prefixes have to stay short.
std::string frameName(const std::string& prefix, int number)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%s_%04d.png", prefix.c_str(), number);
    return name;
}

// One animation description for a file. Both indices count: ("flash", 1, 3) stands for three
// frames, flash_0001 to flash_0003.
Value entry(const std::string& prefix, int from, int to)
{
    return Value(ValueMap{{"prefix", Value(prefix)}, {"fromIndex", Value(from)}, {"toIndex", Value(to)}});
}

// Adds the layer range 1 to 3, both ends included, to a plain entry. The layer number follows the
// prefix, so "lay" leads to the strips lay1, lay2 and lay3, and an animation "march" is cached as
// march1, march2 and march3. Layer numbers start at 1 here, while the layer indices used on
// objects start at 0.
Value layeredEntry(const std::string& prefix, int from, int to)
{
    ValueMap map = entry(prefix, from, to).asValueMap();
    map["layerStart"] = Value(1);
    map["layerEnd"] = Value(3);
    return Value(map);
}

// Stands in for the identity of a frame: two SpriteFrame objects cut from the same place in the
// sheet compare equal, even when one belongs to a copied animation. This works as long as the
// frames being compared lie at different x positions.
float sheetX(const engine::SpriteFrame* frame)
{
    return frame->getRect().origin.x;
}

// A touch that began at one point of the view (y down) and is now at another.
struct TestTouch {
    TestTouch(const Vec2& start, const Vec2& now)
    {
        // The order matters: the first call sets where the touch began and the second moves it on.
        // Passing the same point twice gives a tap without any drag.
        touch.setTouchInfo(0, start.x, start.y);
        touch.setTouchInfo(0, now.x, now.y);
    }
    // Held by value, so a pointer to it is good for as long as the TestTouch itself lives.
    engine::Touch touch;
};

// Shared ground for the tests: SetUp fills the caches, the make functions build one object of a
// chosen kind, and the remaining helpers read back what an object or a stored animation file
// holds.
class BQGameObjectVisualsGLTest : public LevelGLTest {
protected:
    // The steps build on each other: the scene and the unit settings come first, then the sheet
    // goes into the frame cache, then the animation files that refer to its frames are loaded, and
    // last the skeleton that draws "bone".
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // The touch tests convert view points through the director's GL view, exactly under a flat projection.
        runLevelScene();
        engine::Director::getInstance()->setProjection(engine::Director::Projection::TWO_D);
        // Read with the other settings files when the store starts.
        const ValueMap animated{{"health", Value(10)},
                                {"animations", Value(ValueMap{{"animations_file", Value("sprite_animations.plist")}})}};
        // "grunt" points at the sprite animation file and "archer" has no "animations" at all,
        // which gives the unit tests one unit of each sort.
        writeAssetPlist("units_settings.plist", {{"soldiers", Value(ValueMap{{"archer", Value(ValueMap{{"health", Value(10)}})},
                                                                             {"grunt", Value(animated)}})}});
        std::vector<SheetFrame> frames;
        const std::uint32_t flashColours[] = {kRed, kGreen, kBlue};
        // Frame numbers start at 1 and the array at 0, hence f - 1: frame 1 is red, 2 green and 3
        // blue.
        for (int f = 1; f <= 3; ++f) frames.push_back({frameName("flash", f), 16, 16, flashColours[f - 1]});
        for (int f = 1; f <= 2; ++f) frames.push_back({frameName("hurt", f), 16, 16, 0xFFFFFFFF});
        // The layers shrink from 20 to 10 to 4 points. Centred on one spot they reach 10, 5 and 2
        // points from it, so a touch 4 points off centre meets the two larger ones and a touch 8
        // points off meets just the largest.
        for (int f = 1; f <= kMarchFrames; ++f) {
            frames.push_back({frameName("lay1", f), 20, 20, kBlue});
            frames.push_back({frameName("lay2", f), 10, 10, kRed});
            frames.push_back({frameName("lay3", f), 4, 4, kGreen});
        }
        frames.push_back({"bone.png", 10, 10, kGreen});
        writeSheet("visuals.plist", "visuals.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("visuals.plist");

        // "hero_walk" and "other_walk" compete for the short name "walk", and "walkDamage1" is
        // what "walk" becomes under the suffix "Damage1". "flash" has no suffixed partner, so it
        // serves as the lookup that must fail once a suffix is set.
        writeAssetPlist("sprite_animations.plist",
                        {{"animations", Value(ValueMap{{"hero_walk", entry("flash", 1, 3)},
                                                       {"other_walk", entry("hurt", 1, 2)},
                                                       {"flash", entry("flash", 1, 3)},
                                                       {"walkDamage1", entry("hurt", 1, 2)}})}});
        // The two walks differ in length, 12 frames against 4, so the count shows which one won
        // the short name. "walkDamage1" has two frames, 3 and 4. The disabled touch layers are
        // indices from 0, so 0 and 2 switch off layers 1 and 3 and leave the middle one touchable.
        writeAssetPlist("layered_animations.plist",
                        {{"animations", Value(ValueMap{{"a_walk", layeredEntry("lay", 1, kMarchFrames)},
                                                       {"b_walk", layeredEntry("lay", 1, 4)},
                                                       {"march", layeredEntry("lay", 1, kMarchFrames)},
                                                       {"walkDamage1", layeredEntry("lay", 3, 4)}})},
                         {"disabledTouchLayers", Value(ValueVector{Value(0), Value(2)})}});
        BQUtils::loadAnimationFile("sprite_animations.plist");
        BQUtils::loadAnimationFile("layered_animations.plist");
        // The second frame of "walk" draws nothing on purpose: an empty list of parts then proves
        // that this very frame was chosen. "walkDamage1" gives the suffix test a skeletal
        // counterpart to the entries in both files.
        const ValueMap knight = skeleton({part("bone")}, {animation("walk", {frame(0.1f, {drawn("bone")}), frame(0.1f, {})}),
                                                           animation("idle", {frame(0.1f, {drawn("bone")})}),
                                                           animation("walkDamage1", {frame(0.2f, {drawn("bone")})})});
        // A failed assertion here is fatal, so googletest does not go on to run the test body
        // against a half-built fixture.
        ASSERT_TRUE(BQUtils::loadSkeletalAnimation(knight, "knight"));
    }

    // Builds an object with its visual in place. The two entries set here replace entries of the
    // same name in the settings passed in, so a test hands the description over as "animations"
    // and uses the settings for the rest, such as "anchor", "touch_offset", "units" or "skills".
    static BQGameObject* make(const ValueMap& animations, const Vec2& position = Vec2(), ValueMap settings = {})
    {
        settings["create_animations_on_init"] = Value(true);
        settings["animations"] = Value(animations);
        BQGameObject* object = BQGameObject::create(settings, position);
        // EXPECT and not ASSERT, because ASSERT macros need a function that returns void. After a
        // failure the null pointer still goes back to the test.
        EXPECT_NE(object, nullptr);
        return object;
    }
    static BQGameObject* spriteObject(ValueMap settings = {})
    {
        return make({{"animations_file", Value("sprite_animations.plist")}}, Vec2(), std::move(settings));
    }
    static BQGameObject* layeredObject(ValueMap settings = {})
    {
        return make({{"animations_file", Value("layered_animations.plist")}}, Vec2(), std::move(settings));
    }
    // "knight" has to match the key under which SetUp registers the skeleton.
    static BQGameObject* skeletonObject() { return make({{"exoskeleton_key", Value("knight")}}); }

    // The names of the file's "animations" in the order the game walks them.
    static std::vector<std::string> walkOrder(const std::string& file)
    {
        // The order is read from the stored map instead of being written into the tests, because
        // which of two walks comes first depends on how that map is walked and not on how the
        // entries are listed in SetUp.
        std::vector<std::string> names;
        const ValueMap& stored = BQGameSettings::getInstance()->animationFiles.at(file).asValueMap();
        for (const auto& entry : stored.at("animations").asValueMap()) names.push_back(entry.first);
        return names;
    }
    static std::vector<std::string> walkOrderEndingInWalk(const std::string& file)
    {
        std::vector<std::string> names;
        for (const std::string& name : walkOrder(file)) {
            // The size test keeps compare from starting before the beginning of a short name, and
            // it leaves out a bare "_walk", which has nothing ahead of the underscore. "hero_walk"
            // has 9 characters, so the comparison starts at 4 and matches.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, "_walk") == 0) names.push_back(name);
        }
        return names;
    }

    // Gives -1 for a null action as well as for an action of another kind, since dynamic_cast of a
    // null pointer is null. No set has that index, so a comparison with an expected index fails
    // cleanly.
    static int setIndexOf(engine::ActionInterval* action)
    {
        auto* layered = dynamic_cast<BQAnimateByLayers*>(action);
        return layered != nullptr ? layered->getSetIndex() : -1;
    }
    // The frames of the first layer of set s.
    static int firstLayerFrames(BQGameObject* object, int set)
    {
        return static_cast<int>(object->getLayeredNode()->getAnimationSets().at(set).front()->getFrames().size());
    }
    // Runs the animation from its start to progress t.
    static void playTo(engine::ActionInterval* action, engine::Node* target, float t)
    {
        action->startWithTarget(target);
        // t is a share of the duration from 0 to 1, not seconds. One call jumps straight there
        // without the steps between, so anything tied to a frame on the way has to be caught up
        // within this single update.
        action->update(t);
    }
};

// The kinds, as the numbers come out here: 0 is layered, 1 a sprite, 2 an object for which nothing
// was built, 3 one that asks for no animation and 4 a skeleton. The later tests use these numbers
// without naming them.
TEST_F(BQGameObjectVisualsGLTest, TheDescriptionChoosesTheKind)
{
    struct Case {
        const char* what;
        ValueMap description;
        int kind;
    };
    // Several rows hold two competing keys to fix which one wins: "without_animation" beats a
    // file, and "has_layers" beats a skeleton key. A file beats "has_layers" in both directions,
    // so a layered file stays layered under false and a sprite file stays a sprite under true.
    const Case cases[] = {
        {"without_animation wins", {{"without_animation", Value(true)}, {"animations_file", Value("sprite_animations.plist")}}, 3},
        {"sprite file", {{"animations_file", Value("sprite_animations.plist")}}, 1},
        {"layered file", {{"animations_file", Value("layered_animations.plist")}, {"has_layers", Value(false)}}, 0},
        {"file over layers", {{"animations_file", Value("sprite_animations.plist")}, {"has_layers", Value(true)}}, 1},
        {"layered items", {{"has_layers", Value(true)}, {"exoskeleton_key", Value("knight")}}, 0},
        {"sprite items", {{"items", Value(ValueVector{})}}, 1},
        {"skeleton", {{"exoskeleton_key", Value("knight")}}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make(c.description)->getAnimationKind(), c.kind) << c.what;
    }
    // Without "create_animations_on_init" nothing is built.
    BQGameObject* plain = BQGameObject::create({{"animations", Value(cases[1].description)}}, Vec2());
    // The description is the one from the sprite file row, which gives kind 1 above, so the absent
    // flag alone accounts for kind 2.
    EXPECT_EQ(plain->getAnimationKind(), 2);
    EXPECT_EQ(plain->getHolderNode(), nullptr);
}

// The short name is the part after the underscore, so "hero_walk" and "other_walk" both turn into
// "walk" and the one met later replaces the earlier. Layered files settle the same clash the other
// way round, as the next test shows.
TEST_F(BQGameObjectVisualsGLTest, SpriteFileGivesShortNamesAndTheLaterOfTwoWalksWins)
{
    BQGameObject* object = spriteObject();
    const std::vector<std::string> walks = walkOrderEndingInWalk("sprite_animations.plist");
    // With fewer than two walks there would be no clash, and back() would prove nothing about
    // which one wins.
    ASSERT_EQ(walks.size(), 2u);
    // Compares pointers: the object refers to the animation in the cache and does not hold a copy
    // of its own.
    EXPECT_EQ(object->getAnimation("walk"), engine::AnimationCache::getInstance()->getAnimation(walks.back()));
    // Names without an underscore are their own short names.
    EXPECT_TRUE(object->hasAnimation("flash"));
    EXPECT_TRUE(object->hasAnimation("walkDamage1"));
    // Once shortened, the full name from the file is no longer a key on the object, though the
    // cache still knows it.
    EXPECT_FALSE(object->hasAnimation("hero_walk"));
    EXPECT_EQ(object->getAnimation("idle"), nullptr);
    EXPECT_EQ(object->createAnimate("idle"), nullptr);
    auto* animate = dynamic_cast<engine::Animate*>(object->createAnimate("flash"));
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->getAnimation(), engine::AnimationCache::getInstance()->getAnimation("flash"));
    EXPECT_EQ(object->getHolderNode(), nullptr) << "the sprite draws itself";
}

// Follows a layered file through to the node tree, which runs from the object to the holder, then
// the layered node, then the layers. The anchor in the settings has to arrive at the layers, since
// they do the drawing.
TEST_F(BQGameObjectVisualsGLTest, LayeredFileKeepsTheFirstOfTwoWalksWithItsTouchLayersAndCascadingOpacity)
{
    BQGameObject* object = layeredObject({{"anchor", point(0.5f, 0.0f)}});
    ASSERT_EQ(object->getAnimationKind(), 0);
    const std::vector<std::string> order = walkOrder("layered_animations.plist");
    const std::vector<std::string> walks = walkOrderEndingInWalk("layered_animations.plist");
    ASSERT_EQ(walks.size(), 2u);
    // The position is taken among all names of the file, not just among the walks, because every
    // entry takes up a set index, even the walk that loses the short name. If the order were
    // march, b_walk, a_walk, walkDamage1, then "walk" would be set 1 with 4 frames.
    const int firstWalk = static_cast<int>(std::find(order.begin(), order.end(), walks.front()) - order.begin());
    const int walkSet = setIndexOf(object->createAnimate("walk"));
    EXPECT_EQ(walkSet, firstWalk) << "sets follow the file's order and the first walk keeps the name";
    EXPECT_EQ(firstLayerFrames(object, walkSet), walks.front() == "a_walk" ? kMarchFrames : 4);
    // Index 1 within a set is layer number 2, and the cache keeps each layer's animation under the
    // name followed by that number.
    EXPECT_EQ(object->getLayeredNode()->getAnimationSets().at(walkSet).at(1),
              engine::AnimationCache::getInstance()->getAnimation(walks.front() + "2"));

    EXPECT_EQ(object->getDisabledTouchLayers(), (std::vector<int>{0, 2}));
    engine::Node* holder = object->getHolderNode();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getParent(), object);
    EXPECT_EQ(object->getLayeredNode()->getParent(), holder);
    EXPECT_TRUE(holder->isCascadeOpacityEnabled());
    EXPECT_TRUE(object->getLayeredNode()->isCascadeOpacityEnabled());
    ASSERT_EQ(object->getLayeredNode()->getLayers().size(), 3);
    EXPECT_EQ(object->getLayeredNode()->getLayers().at(0)->getAnchorPoint(), Vec2(0.5f, 0.0f));
    // The opacity is set two levels above the layers. With everything below at full opacity, 100
    // reaches the layer unchanged as long as both nodes pass it on; a break at either one would
    // leave 255.
    holder->setOpacity(100);
    EXPECT_EQ(object->getLayeredNode()->getLayers().at(2)->getDisplayedOpacity(), 100);
}

// Here the description lists its items itself and uses names that SetUp has already put into the
// animation cache. The name picks the cached animation and the key is what the object answers to.
TEST_F(BQGameObjectVisualsGLTest, LayeredItemsDoNotCascadeOpacityAndSkipItemsWithoutNameOrKey)
{
    const ValueVector items{Value(ValueMap{{"name", Value("march")}, {"key", Value("go")}}),
                            Value(ValueMap{{"name", Value("march")}}), Value(ValueMap{{"key", Value("stop")}}),
                            Value(ValueMap{{"name", Value("walkDamage1")}, {"key", Value("hit")}})};
    // Capturing has to start before make, because the errors about skipped items are written while
    // the object is being built.
    CaptureStdout capture;
    BQGameObject* object =
        make({{"has_layers", Value(true)}, {"layers_init", Value(2)}, {"layers_end", Value(3)}, {"items", Value(items)}});
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQGameObject::loadLayeredItems"), std::string::npos) << log;
    ASSERT_EQ(object->getLayeredNode()->getAnimationSets().size(), 2u) << "two items skipped";
    // Skipped items use up no index: "hit" is fourth in the list but becomes set 1, right behind
    // "go" in set 0.
    EXPECT_EQ(setIndexOf(object->createAnimate("hit")), 1);
    EXPECT_FALSE(object->hasAnimation("stop"));
    // Layers 2 and 3 of each name.
    EXPECT_EQ(object->getLayeredNode()->getLayers().size(), 2);
    // With "layers_init" at 2, layer index 0 stands for layer number 2. The index counts from the
    // first layer loaded, not from layer 1.
    EXPECT_EQ(object->getLayeredNode()->getAnimationSets().at(0).at(0),
              engine::AnimationCache::getInstance()->getAnimation("march2"));
    object->getHolderNode()->setOpacity(100);
    // The holder is dimmed as in the file case, yet the layer still shows 255, since layers
    // described by items do not take on the opacity of the nodes above them.
    EXPECT_EQ(object->getLayeredNode()->getLayers().at(0)->getDisplayedOpacity(), 255);
}

// Items refer to animations by their full name in the cache, so "hero_walk" works here although an
// object built from the file would not answer to it. The key "go" appears twice and the second
// item takes it over; the third item has no key and is reported.
TEST_F(BQGameObjectVisualsGLTest, SpriteItemsMapKeysToCachedAnimationsAndSkipIncompleteItems)
{
    const ValueVector items{Value(ValueMap{{"key", Value("go")}, {"name", Value("hero_walk")}}),
                            Value(ValueMap{{"key", Value("go")}, {"name", Value("flash")}}),
                            Value(ValueMap{{"name", Value("flash")}})};
    CaptureStdout capture;
    BQGameObject* object = make({{"items", Value(items)}});
    EXPECT_NE(capture.finish().find("ERROR: BQGameObject::loadSpriteAnimationItems"), std::string::npos);
    EXPECT_EQ(object->getAnimation("go"), engine::AnimationCache::getInstance()->getAnimation("flash"))
        << "a later item replaces";
}

// A file that yields nothing is reported by name but still leaves a usable sprite object: the kind
// is 1, lookups come back false or null, and no holder or layer has to exist.
TEST_F(BQGameObjectVisualsGLTest, AFileNotLoadedOrWithoutAnimationsGivesKindOneWithNothing)
{
    writeAssetPlist("empty_animations.plist", {{"animations", Value(ValueMap{})}});
    BQUtils::loadAnimationFile("empty_animations.plist");
    for (const char* file : {"never_loaded.plist", "empty_animations.plist"}) {
        // A fresh capture for each file, so both have to produce their own error line.
        CaptureStdout capture;
        BQGameObject* object = make({{"animations_file", Value(file)}});
        const std::string log = capture.finish();
        EXPECT_NE(log.find(std::string("ERROR: BQGameObject::loadAnimations: ") + file), std::string::npos) << log;
        EXPECT_EQ(object->getAnimationKind(), 1);
        EXPECT_FALSE(object->hasAnimation("walk"));
        EXPECT_EQ(object->createAnimate("walk"), nullptr);
    }
}

// With the suffix "Damage1" a request for "walk" is answered by "walkDamage1". There is no falling
// back: the sprite object owns "flash", yet finds nothing because "flashDamage1" does not exist.
TEST_F(BQGameObjectVisualsGLTest, TheSuffixIsAppendedToEveryLookupOfEveryKind)
{
    struct Case {
        const char* what;
        BQGameObject* object;
    };
    const Case cases[] = {{"sprite", spriteObject()}, {"layered", layeredObject()}, {"skeleton", skeletonObject()}};
    for (const Case& c : cases) {
        BQGameObject* object = c.object;
        // Taken before the suffix is set, so this is "walkDamage1" asked for by its full name. The
        // skeletal branch compares its animation index with the one reached through the suffix.
        engine::ActionInterval* plain = object->createAnimate("walkDamage1");
        ASSERT_NE(plain, nullptr) << c.what;
        object->setAnimationSuffix("Damage1");
        EXPECT_TRUE(object->hasAnimation("walk")) << c.what;
        EXPECT_FALSE(object->hasAnimation("flash")) << c.what << ": no flashDamage1";
        EXPECT_EQ(object->createAnimate("flash"), nullptr) << c.what;
        // There are three ways to obtain an action, and each has to apply the suffix for itself.
        for (engine::ActionInterval* action : {object->createAnimate("walk"), object->createAnimateWithCallbacks("walk", {}),
                                               object->createShiftedAnimate("walk", 1)}) {
            ASSERT_NE(action, nullptr) << c.what;
            // The action's class decides what can be compared. "walkDamage1" has two frames in the
            // sprite file and two in the layered file, so the same number is expected in both
            // branches.
            if (auto* sprite = dynamic_cast<engine::Animate*>(action)) {
                EXPECT_EQ(sprite->getAnimation()->getFrames().size(), 2) << c.what;
            } else if (auto* skeletal = dynamic_cast<BQExoSkeletonAnimate*>(action)) {
                EXPECT_EQ(skeletal->getAnimationIndex(), dynamic_cast<BQExoSkeletonAnimate*>(plain)->getAnimationIndex());
            } else {
                // An action that is neither sprite nor skeletal has to be layered. Were it
                // anything else, setIndexOf would return -1 and there would be no such set to look
                // at.
                EXPECT_EQ(firstLayerFrames(object, setIndexOf(action)), 2) << c.what;
            }
        }
    }
    BQGameObject* sprite = cases[0].object;
    // The frame count alone cannot settle this for the sprite, because "other_walk" has two frames
    // as well. Comparing the pointer with the cached animation does.
    EXPECT_EQ(sprite->getAnimation("walk"), engine::AnimationCache::getInstance()->getAnimation("walkDamage1"));
    // Showing a single frame goes through the suffix too: index 1 is the second frame of
    // "walkDamage1".
    sprite->setAnimationFrame("walk", 1);
    EXPECT_EQ(sheetX(sprite->getSpriteFrame()),
              sheetX(engine::AnimationCache::getInstance()->getAnimation("walkDamage1")->getFrames().at(1)->getSpriteFrame()));
    // The shifted layered set is stored under the suffixed name.
    BQGameObject* layered = cases[1].object;
    // The suffix is cleared first so that the stored name can be asked for as it is. With
    // "Damage1" still set, the lookup would go for "walkDamage1ShiftedDamage1".
    layered->setAnimationSuffix("");
    EXPECT_TRUE(layered->hasAnimation("walkDamage1Shifted"));
}

// The layers of one figure have to stay in step, so a shifted animation must move all three by the
// same amount. A start of 0 asks for a drawn frame, while any other value used here names the
// frame itself.
TEST_F(BQGameObjectVisualsGLTest, AShiftedLayeredAnimationStartsEveryLayerOnOneSeededFrame)
{
    BQGameObject* object = layeredObject();
    // Works out the start frame of each layer: it takes the sheet position of the layer's first
    // frame and looks for it in the unshifted animation of that layer. If the rotated "march2"
    // begins with lay2_0006, the entry for layer index 1 is 5.
    const auto startsOf = [&](engine::ActionInterval* action) {
        const auto& sets = object->getLayeredNode()->getAnimationSets();
        const int set = setIndexOf(action);
        std::vector<int> starts;
        for (std::size_t l = 0; l < 3; ++l) {
            const float x = sheetX(sets.at(set).at(l)->getFrames().at(0)->getSpriteFrame());
            const auto& original = engine::AnimationCache::getInstance()->getAnimation("march" + std::to_string(l + 1))->getFrames();
            for (ssize_t f = 0; f < original.size(); ++f) {
                if (sheetX(original.at(f)->getSpriteFrame()) == x) starts.push_back(static_cast<int>(f));
            }
        }
        return starts;
    };
    std::vector<int> firstStarts;
    bool differed = false;
    for (int run = 0; run < 6; ++run) {
        // Asking again under the same name has to give a fresh set each time, otherwise the first
        // drawn start would be repeated on all later runs.
        engine::ActionInterval* shifted = object->createShiftedAnimate("march", 0);
        const std::vector<int> starts = startsOf(shifted);
        // Three entries mean that one match was found per layer. This has to hold before the lines
        // below index into the vector, hence ASSERT.
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_EQ(starts[1], starts[0]);
        EXPECT_EQ(starts[2], starts[0]);
        EXPECT_GE(starts[0], 0);
        EXPECT_LT(starts[0], kMarchFrames);
        if (run == 0) firstStarts = starts;
        // Run 0 is compared with itself and adds nothing; the five runs after it decide. If the
        // twelve starts are drawn evenly, all five repeat the first with a chance of 1 in 12 to
        // the fifth power, about 1 in 249,000.
        differed = differed || starts != firstStarts;
    }
    EXPECT_TRUE(differed) << "start 0 draws a new frame each time";
    // 5 is an index from 0, so the layers begin with their sixth frame, and nothing is drawn at
    // random.
    EXPECT_EQ(startsOf(object->createShiftedAnimate("march", 5)), (std::vector<int>{5, 5, 5}));
    // The first shifted set keeps the name.
    const int stored = setIndexOf(object->createAnimate("marchShifted"));
    // The file fills sets 0 to 3, so the first shifted set is number 4. Seven shifted sets have
    // been made by now, and the name still leads to the first.
    EXPECT_EQ(stored, 4) << "the four sets of the file come first";

    // The same seed gives the same start.
    const auto seededStart = [&] {
        BQRandom::getInstance()->setSeed(kSeed);
        return startsOf(layeredObject()->createShiftedAnimate("march", 0));
    };
    EXPECT_EQ(seededStart(), seededStart());
}

// A start of 2 on the three frames of "flash" puts the third one in front. For a skeleton the
// shift travels with the action instead of producing a reordered animation.
TEST_F(BQGameObjectVisualsGLTest, ShiftedSpriteAndSkeletonAnimates)
{
    BQGameObject* sprite = spriteObject();
    auto* animate = dynamic_cast<engine::Animate*>(sprite->createShiftedAnimate("flash", 2));
    ASSERT_NE(animate, nullptr);
    engine::Animation* flash = engine::AnimationCache::getInstance()->getAnimation("flash");
    // The rotation must not touch the cached animation, because other objects that use "flash"
    // share it.
    EXPECT_NE(animate->getAnimation(), flash) << "a rotated copy";
    EXPECT_EQ(sheetX(animate->getAnimation()->getFrames().at(0)->getSpriteFrame()),
              sheetX(flash->getFrames().at(2)->getSpriteFrame()));
    EXPECT_EQ(sprite->createShiftedAnimate("idle", 1), nullptr);

    auto* skeletal = dynamic_cast<BQExoSkeletonAnimate*>(skeletonObject()->createShiftedAnimate("walk", 3));
    ASSERT_NE(skeletal, nullptr);
    // The shift is kept as given, even though "walk" has just two frames.
    EXPECT_EQ(skeletal->getShift(), 3);
}

// An object made without settings is kind 2 and one that asks for no animation is kind 3. Callers
// need not check the kind first: requests for actions return null, and setting a frame or starting
// to levitate does nothing.
TEST_F(BQGameObjectVisualsGLTest, KindsTwoAndThreeHaveNoAnimationAndCarryChildrenThemselves)
{
    for (BQGameObject* object : {BQGameObject::create(), make({{"without_animation", Value(true)}})}) {
        EXPECT_EQ(object->createAnimate("walk"), nullptr);
        EXPECT_EQ(object->createAnimateWithCallbacks("walk", {}), nullptr);
        EXPECT_EQ(object->createShiftedAnimate("walk", 0), nullptr);
        EXPECT_FALSE(object->hasAnimation("walk"));
        object->setAnimationFrame("walk", 0);
        object->startLevitation(Vec2(0, 5), Vec2(0, -5), 1.0f);
        // The count is read from the object itself. Without a layered node there is nothing to
        // bob, and the object must not be moved in its place.
        EXPECT_EQ(object->getActionManager()->getNumberOfRunningActionsInTarget(object), 0);
        engine::Node* child = engine::Node::create();
        object->addChildToAnimation(child);
        // With no visual node in between, the child hangs directly on the object.
        EXPECT_EQ(child->getParent(), object);
    }
}

// A child added this way has to follow the visual when it is mirrored or bobs, so it goes into the
// layered or skeleton node. A sprite object draws itself and is therefore its own carrier.
TEST_F(BQGameObjectVisualsGLTest, ChildrenGoIntoTheNodeThatCarriesTheVisual)
{
    BQGameObject* layered = layeredObject();
    BQGameObject* skeleton = skeletonObject();
    BQGameObject* sprite = spriteObject();
    const std::pair<BQGameObject*, engine::Node*> cases[] = {
        {layered, layered->getLayeredNode()}, {skeleton, skeleton->getExoSkeletonNode()}, {sprite, sprite}};
    for (const auto& c : cases) {
        engine::Node* child = engine::Node::create();
        c.first->addChildToAnimation(child);
        EXPECT_EQ(child->getParent(), c.second);
    }
    EXPECT_EQ(skeleton->getExoSkeletonNode()->getParent(), skeleton->getHolderNode());
    EXPECT_TRUE(skeleton->getHolderNode()->isCascadeOpacityEnabled());
}

// Picking a frame by index works without any running action. The index starts at 0, so 7 is the
// frame lay2_0008 on the second layer.
TEST_F(BQGameObjectVisualsGLTest, AnimationFramesOfEachKind)
{
    BQGameObject* layered = layeredObject();
    layered->setAnimationFrame("march", 7);
    engine::Animation* march2 = engine::AnimationCache::getInstance()->getAnimation("march2");
    EXPECT_EQ(sheetX(layered->getLayeredNode()->getLayers().at(1)->getSpriteFrame()),
              sheetX(march2->getFrames().at(7)->getSpriteFrame()));

    BQGameObject* skeleton = skeletonObject();
    skeleton->setAnimationFrame("walk", 1);
    EXPECT_TRUE(skeleton->getExoSkeletonNode()->getData()->getPartIndices().empty()) << "walk's second frame draws nothing";
    // Changing to "idle" brings the bone back, which shows that the part list is rebuilt for the
    // new frame rather than left over from "walk".
    skeleton->setAnimationFrame("idle", 0);
    EXPECT_EQ(skeleton->getExoSkeletonNode()->getData()->getPartIndices().size(), 1u);
    CaptureStdout capture;
    // The knight has no animation called "fly"; the request is logged as an error and the caller
    // gets no other sign.
    skeleton->setAnimationFrame("fly", 0);
    EXPECT_NE(capture.finish().find("ERROR: BQGameObject::setAnimationFrame"), std::string::npos);
}

// Drives the animation by hand and reads the screen. Three equal frames divide progress at 1/3 and
// 2/3, so 0.0, 0.4 and 0.7 fall into the red, green and blue frame in turn.
TEST_F(BQGameObjectVisualsGLTest, ASpriteObjectShowsItsAnimationFramesInTurn)
{
    BQGameObject* object = spriteObject();
    object->setPosition(32, 32);
    object->setAnchorPoint(Vec2(0.5f, 0.5f));
    engine::ActionInterval* animate = object->createAnimate("flash");
    animate->startWithTarget(object);
    const std::pair<float, std::uint32_t> steps[] = {{0.0f, kRed}, {0.4f, kGreen}, {0.7f, kBlue}};
    for (const auto& step : steps) {
        animate->update(step.first);
        drawNode(object);
        EXPECT_EQ(pixel(32, 32), step.second) << "t = " << step.first;
        // The centred square covers 24 to 40, so x = 50 lies outside it and has to stay empty. A
        // frame drawn too large or in the wrong place would colour it.
        EXPECT_EQ(pixel(50, 32), rgba(0, 0, 0, 0)) << "a 16-point square";
    }
}

// The callback is keyed by frame index 1, and progress jumps from the start to 1.0 in one step. It
// still has to fire exactly once, with its own frame number, even for "march", where ten more
// frames are passed in the same step.
TEST_F(BQGameObjectVisualsGLTest, CallbacksFollowTheirFramesForEveryKind)
{
    for (BQGameObject* object : {spriteObject(), layeredObject(), skeletonObject()}) {
        std::vector<int> shown;
        const BQGameObject::FrameCallbacks callbacks{
            {1, [&shown, object](engine::Node* target, int frame) {
                 // The callback receives the game object for all three kinds, not the layered or
                 // skeleton node that does the drawing.
                 EXPECT_EQ(target, object);
                 shown.push_back(frame);
             }}};
        const std::string name = object->getAnimationKind() == 0 ? "march" : "walk";
        engine::ActionInterval* action = object->createAnimateWithCallbacks(name, callbacks);
        ASSERT_NE(action, nullptr);
        if (object->getAnimationKind() == 1) {
            EXPECT_NE(dynamic_cast<BQAnimateWithCallback*>(action), nullptr);
        }
        playTo(action, object, 1.0f);
        EXPECT_EQ(shown, std::vector<int>{1}) << "kind " << object->getAnimationKind();
    }
}

// Mirroring is done differently per kind: layers are flipped one by one, while a skeleton node
// gets a horizontal scale of -1. isFlippedX on the object reports the state of the visual in both
// cases.
TEST_F(BQGameObjectVisualsGLTest, MirroringReachesTheLayersOrTheSkeleton)
{
    BQGameObject* layered = layeredObject();
    layered->flipX(true);
    EXPECT_TRUE(layered->isFlippedX());
    for (engine::Sprite* layer : layered->getLayeredNode()->getLayers()) EXPECT_TRUE(layer->isFlippedX());
    // The qualified call reaches the sprite's own flag past the object's override. The object's
    // sprite is not what draws here, so the flag is left alone.
    EXPECT_FALSE(layered->engine::Sprite::isFlippedX()) << "the object's own sprite stays";

    BQGameObject* skeleton = skeletonObject();
    skeleton->flipX(true);
    EXPECT_TRUE(skeleton->isFlippedX());
    EXPECT_EQ(skeleton->getExoSkeletonNode()->getScaleX(), -1.0f);
    skeleton->flipX(false);
    EXPECT_EQ(skeleton->getExoSkeletonNode()->getScaleX(), 1.0f);

    BQGameObject* without = make({{"without_animation", Value(true)}});
    without->flipX(true);
    EXPECT_FALSE(without->isFlippedX()) << "nothing to mirror";
}

// An owned unit has one position for each direction, here x = -10 normally and x = 10 when
// mirrored. It is placed when the direction really changes, not on every call to flipX.
TEST_F(BQGameObjectVisualsGLTest, FlippingAMirroredLayeredObjectMovesNoOwnedUnit)
{
    const ValueVector entries{Value(ValueMap{{"key", Value("archer")}, {"position", point(-10, 30)},
                                             {"position_flipped", point(10, 30)}})};
    BQGameObject* tower = layeredObject({{"units", Value(ValueMap{{"units", Value(entries)}})}});
    // The units described in the settings come into being with this call, not when the object is
    // built.
    tower->createUnits();
    ASSERT_EQ(tower->getUnits().size(), 1);
    BQUnit* archer = tower->getUnits().at(0);
    EXPECT_EQ(archer->getParent(), tower->getLayeredNode());
    tower->flipX(true);
    EXPECT_EQ(archer->getPosition(), Vec2(10, 30));
    EXPECT_TRUE(archer->isFlippedX());
    // Moves the archer to a spot that is neither of its two positions. If a second flipX(true)
    // placed it again, the move would be undone and the check below would fail.
    archer->setPosition(Vec2(1, 2));
    tower->flipX(true);
    EXPECT_EQ(archer->getPosition(), Vec2(1, 2)) << "already mirrored";
    EXPECT_TRUE(archer->isFlippedX());
    tower->flipX(false);
    EXPECT_EQ(archer->getPosition(), Vec2(-10, 30));
    EXPECT_FALSE(archer->isFlippedX());
}

// Layers are addressed by index from 0. The list form changes just the layers it names, so the
// middle one stays visible.
TEST_F(BQGameObjectVisualsGLTest, LayerVisibilityByIndexAndList)
{
    BQGameObject* object = layeredObject();
    const auto& layers = object->getLayeredNode()->getLayers();
    object->setLayersVisible({Value(0), Value(2)}, false);
    EXPECT_FALSE(layers.at(0)->isVisible());
    EXPECT_TRUE(layers.at(1)->isVisible());
    EXPECT_FALSE(layers.at(2)->isVisible());
    object->setLayerVisible(2, true);
    EXPECT_TRUE(layers.at(2)->isVisible());
    CaptureStdout capture;
    // Three layers have the indices 0 to 2, so 3 is the first one out of range. It is logged and
    // otherwise ignored.
    object->setLayerVisible(3, false);
    EXPECT_NE(capture.finish().find("ERROR: BQGameObject::setLayerVisible"), std::string::npos);
}

// The state goes to what draws the figure: the layers of a layered object, the units it owns, or
// the object itself when it is a sprite. A skeletal object passes the call over, leaving both
// itself and its node as they were.
TEST_F(BQGameObjectVisualsGLTest, ProgramStateGoesToTheDrawnSpritesAndOwnedUnits)
{
    const ValueVector entries{Value(ValueMap{{"key", Value("archer")}, {"position", point(0, 0)}})};
    BQGameObject* layered = layeredObject({{"units", Value(ValueMap{{"units", Value(entries)}})}});
    layered->createUnits();
    BQGameObject* skeleton = skeletonObject();
    // Both states are noted before the change, since "keeps its state" can be proved only against
    // the earlier pointer.
    engine::GLProgramState* ownState = layered->getGLProgramState();
    engine::GLProgramState* skeletonState = skeleton->getExoSkeletonNode()->getGLProgramState();

    // A state created for this test is shared with no other node, so finding the same pointer on a
    // node proves that it was handed there.
    engine::GLProgramState* state = engine::GLProgramState::create(
        engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    layered->setAnimationProgramState(state);
    skeleton->setAnimationProgramState(state);
    for (engine::Sprite* layer : layered->getLayeredNode()->getLayers()) EXPECT_EQ(layer->getGLProgramState(), state);
    EXPECT_EQ(layered->getGLProgramState(), ownState) << "a layered object's own sprite keeps its state";
    EXPECT_EQ(layered->getUnits().at(0)->getGLProgramState(), state);
    EXPECT_NE(skeleton->getGLProgramState(), state);
    EXPECT_EQ(skeleton->getExoSkeletonNode()->getGLProgramState(), skeletonState);

    BQGameObject* sprite = spriteObject();
    sprite->setAnimationProgramState(state);
    EXPECT_EQ(sprite->getGLProgramState(), state);
}

// The bobbing runs on the layered node and leaves the object's own position free for movement. It
// goes from rest to the first offset, then swings between the two offsets without end, each leg
// taking the given duration.
TEST_F(BQGameObjectVisualsGLTest, LevitationBobsTheLayeredNodeForEver)
{
    BQGameObject* object = layeredObject();
    object->startLevitation(Vec2(0, 10), Vec2(0, -10), 0.5f);
    BQNodeAnimatedByLayers* node = object->getLayeredNode();
    engine::ActionManager* actions = node->getActionManager();
    ASSERT_EQ(actions->getNumberOfRunningActionsInTarget(node), 1);
    // The actions of a node wait until it enters a running scene. This object is in none, so the
    // test calls onEnter by hand and pairs it with onExit at the end.
    object->onEnter();
    // The first step only starts the clock.
    for (int i = 0; i < 31; ++i) actions->update(1.0f / 60);
    EXPECT_NEAR(node->getPosition().y, 10.0f, 0.01f) << "at A after one duration";
    // Thirty steps of 1/60 s make 0.5 s, one whole leg from +10 to -10. The next thirty lead back,
    // which shows that the movement repeats.
    for (int i = 0; i < 30; ++i) actions->update(1.0f / 60);
    EXPECT_NEAR(node->getPosition().y, -10.0f, 0.01f);
    for (int i = 0; i < 30; ++i) actions->update(1.0f / 60);
    EXPECT_NEAR(node->getPosition().y, 10.0f, 0.01f) << "and again";
    object->onExit();
}

// The distance between the start of the touch and its present point decides: 30 points count as a
// drag and 29.9 still as a tap. The limit applies when the caller asks for drags to be refused, as
// the last row shows.
TEST_F(BQGameObjectVisualsGLTest, ADragOfThirtyPointsIsRefusedAndLessIsATap)
{
    // The wide offset keeps all the end points well inside the touch area, so a refusal can come
    // from the drag distance alone.
    BQGameObject* object = spriteObject({{"touch_offset", Value(200)}});
    object->setPosition(300, 300);
    object->setAnimationFrame("flash", 0);
    // View points count down from the top, so y = 468 is 768 - 468 = 300 in the scene, right at
    // the object's position.
    const Vec2 start(300, 468);
    struct Case {
        Vec2 now;
        bool refuseDrags;
        bool inside;
    };
    const Case cases[] = {
        {start + Vec2(30, 0), true, false},  {start + Vec2(29.9f, 0), true, true},
        {start + Vec2(0, -30), true, false}, {start + Vec2(30, 0), false, true},
    };
    for (const Case& c : cases) {
        TestTouch touch(start, c.now);
        EXPECT_EQ(object->isTouchInside(&touch.touch, nullptr, false, c.refuseDrags, 0), c.inside)
            << c.now.x << ", " << c.now.y << (c.refuseDrags ? " refusing drags" : "");
    }
}

TEST_F(BQGameObjectVisualsGLTest, ASpriteIsTouchedInsideItsQuadWidenedByInsetsAndMargin)
{
    // The 16-point quad of a centred object at (100, 100) spans 92..108 in both directions.
    ValueMap insets{{"width", Value(ValueMap{{"left", Value(4)}, {"right", Value(0)}})},
                    {"height", Value(ValueMap{{"up", Value(2)}, {"down", Value(0)}})}};
    BQGameObject* object = spriteObject({{"touch_offset", Value(insets)}, {"anchor", point(0.5f, 0.5f)}});
    object->setPosition(100, 100);
    object->setAnimationFrame("flash", 0);
    struct Case {
        Vec2 at;
        float margin;
        bool inside;
    };
    // The insets of 4 on the left and 2 at the top widen the quad to x 88..108 and y 92..110. The
    // edges themselves still count as inside. A margin is added on all sides on top of that: with
    // 2 the right edge moves to 110, and with 3 the lower one to 89.
    const Case cases[] = {
        {{88, 100}, 0, true},  {{87.9f, 100}, 0, false}, {{108, 100}, 0, true},  {{108.1f, 100}, 0, false},
        {{100, 110}, 0, true}, {{100, 110.2f}, 0, false}, {{100, 92}, 0, true},  {{100, 91.8f}, 0, false},
        {{110, 100}, 2, true}, {{110.2f, 100}, 2, false}, {{100, 89}, 3, true},
    };
    for (const Case& c : cases) {
        // View points: y runs down from the top of the 768-point design height.
        TestTouch touch(Vec2(c.at.x, 768 - c.at.y), Vec2(c.at.x, 768 - c.at.y));
        EXPECT_EQ(object->isTouchInside(&touch.touch, nullptr, false, false, c.margin), c.inside)
            << c.at.x << ", " << c.at.y << " margin " << c.margin;
    }
}

// Decides by layer and not by the outline of the whole figure: a point counts when it lies on a
// layer that is not disabled.
TEST_F(BQGameObjectVisualsGLTest, ALayeredObjectIsTouchedOnItsTouchableLayersOnly)
{
    // Layer 1 is the 20-point square, 2 the 10-point one, 3 the 4-point one; the file disables 0 and 2.
    BQGameObject* object = layeredObject({{"anchor", point(0.5f, 0.5f)}});
    object->setPosition(200, 200);
    object->setAnimationFrame("march", 0);
    const auto touchAt = [&](float x, float y) {
        TestTouch touch(Vec2(x, 768 - y), Vec2(x, 768 - y));
        return object->isTouchInside(&touch.touch, nullptr, false, false, 0);
    };
    // 4 points from the centre is within the 5-point reach of the middle layer and beyond the
    // 2-point reach of the top one. At 208 the distance is 8, which just the bottom layer covers.
    EXPECT_TRUE(touchAt(204, 200)) << "on the middle layer";
    EXPECT_FALSE(touchAt(208, 200)) << "only the disabled bottom layer is there";

    writeAssetPlist("untouchable_animations.plist",
                    {{"animations", Value(ValueMap{{"march", layeredEntry("lay", 1, 2)}})},
                     {"disabledTouchLayers", Value(ValueVector{Value(0), Value(1), Value(2)})}});
    BQUtils::loadAnimationFile("untouchable_animations.plist");
    // The huge offset and the margin of 100 below widen the touch area far beyond the figure. With
    // no touchable layer there must be nothing for them to widen, so even the centre is refused.
    BQGameObject* untouchable = make({{"animations_file", Value("untouchable_animations.plist")}}, Vec2(200, 200),
                                     {{"anchor", point(0.5f, 0.5f)}, {"touch_offset", Value(500)}});
    untouchable->setAnimationFrame("march", 0);
    for (const Vec2& at : {Vec2(200, 200), Vec2(0, 0), Vec2(205, 195)}) {
        TestTouch touch(Vec2(at.x, 768 - at.y), Vec2(at.x, 768 - at.y));
        EXPECT_FALSE(untouchable->isTouchInside(&touch.touch, nullptr, true, false, 100)) << "every layer disabled";
    }
}

// The touch area comes from the mesh of the frame shown, and a flipped skeleton has to be hit
// where it is drawn, not where it stood before.
TEST_F(BQGameObjectVisualsGLTest, ASkeletonIsTouchedInsideItsMeshEvenMirrored)
{
    BQGameObject* object = skeletonObject();
    object->setPosition(300, 300);
    object->setAnimationFrame("idle", 0);
    BQExoSkeletonNode* node = object->getExoSkeletonNode();
    // Builds the mesh for the frame just set, since nothing has been drawn yet that would have
    // done so. The box read below depends on it.
    node->updateMesh();
    const engine::Rect box = node->getMeshBox();
    ASSERT_GT(box.size.width, 0);
    // The box is relative to the node, so the object's position is added. For a box from 0 to 10
    // in x, the inner point would lie at 305 and its mirror image at 295.
    const Vec2 inside(300 + box.getMidX(), 300 + box.getMidY());
    const Vec2 mirrored(300 - box.getMidX(), 300 + box.getMidY());
    const auto touchAt = [&](const Vec2& at) {
        TestTouch touch(Vec2(at.x, 768 - at.y), Vec2(at.x, 768 - at.y));
        return object->isTouchInside(&touch.touch, nullptr, false, false, 0);
    };
    EXPECT_TRUE(touchAt(inside));
    EXPECT_FALSE(touchAt(Vec2(300 + box.getMaxX() + 1, 300 + box.getMidY())));
    // A box centred on x = 0 would make the two points coincide, and the mirrored one would then
    // rightly be a hit.
    if (box.getMidX() != 0) {
        EXPECT_FALSE(touchAt(mirrored));
    }
    object->flipX(true);
    EXPECT_TRUE(touchAt(mirrored));
}

// A hit is passed to the skills in the order of their description. The third argument decides
// whether the event is stopped as well, and a miss does neither, even when stopping is asked for.
TEST_F(BQGameObjectVisualsGLTest, AHitTellsEverySkillAndMayStopTheEvent)
{
    registerTestSkill({"watch"});
    const ValueVector skills{Value(ValueMap{{"key", Value("watch")}, {"id", Value("a")}}),
                             Value(ValueMap{{"key", Value("watch")}, {"id", Value("b")}})};
    BQGameObject* object = spriteObject({{"skills", Value(skills)}, {"touch_offset", Value(10)}});
    object->setPosition(100, 100);
    object->setAnimationFrame("flash", 0);
    // Drops whatever was noted while the object was being built, so that the journal holds nothing
    // but touches.
    journal().clear();
    engine::EventTouch event;
    TestTouch miss(Vec2(500, 100), Vec2(500, 100));
    EXPECT_FALSE(object->isTouchInside(&miss.touch, &event, true, true, 0));
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(event.isStopped());
    // y = 660 in the view is 108 in the scene, so the touch lies a few points from the object's
    // position at (100, 100).
    TestTouch hit(Vec2(105, 660), Vec2(105, 660));
    EXPECT_TRUE(object->isTouchInside(&hit.touch, &event, false, true, 0));
    EXPECT_EQ(journal(), (Journal{"a.touched", "b.touched"}));
    EXPECT_FALSE(event.isStopped());
    EXPECT_TRUE(object->isTouchInside(&hit.touch, &event, true, true, 0));
    EXPECT_TRUE(event.isStopped());
}

// initAnimations may be called again on a living object, with the same sort of visual or another
// one. It takes the description directly, without the flag that creation asks for.
TEST_F(BQGameObjectVisualsGLTest, BuildingAgainReplacesTheVisual)
{
    BQGameObject* object = layeredObject();
    engine::Node* firstHolder = object->getHolderNode();
    object->initAnimations({{"animations_file", Value("layered_animations.plist")}});
    EXPECT_EQ(firstHolder->getParent(), nullptr) << "no second stack of layers";
    EXPECT_EQ(object->getHolderNode()->getParent(), object);
    // Going from layers to a sprite has to clear the holder, the layered node and the disabled
    // touch layers along with the old animations. Left behind, they would still describe a visual
    // that is gone.
    object->initAnimations({{"animations_file", Value("sprite_animations.plist")}});
    EXPECT_EQ(object->getAnimationKind(), 1);
    EXPECT_EQ(object->getHolderNode(), nullptr);
    EXPECT_EQ(object->getLayeredNode(), nullptr);
    EXPECT_TRUE(object->getDisabledTouchLayers().empty());
    EXPECT_TRUE(object->hasAnimation("flash"));
}

// A name without an animation is reported and left out, and the rest of the sequence is still
// built: the total is "flash" plus "walk", with no gap for "idle".
TEST_F(BQGameObjectVisualsGLTest, AnimationSequenceWithCallbackPlaysTheNamesInTurnThenCalls)
{
    BQGameObject* object = spriteObject();
    int calls = 0;
    CaptureStdout capture;
    engine::Sequence* sequence = BQUtils::animationSequenceWithCallback(
        {Value("flash"), Value("idle"), Value("walk")}, [&calls] { ++calls; }, object);
    EXPECT_NE(capture.finish().find("ERROR: animationSequenceWithCallback"), std::string::npos) << "idle is missing";
    ASSERT_NE(sequence, nullptr);
    const float flash = engine::AnimationCache::getInstance()->getAnimation("flash")->getDuration();
    const float walk = object->getAnimation("walk")->getDuration();
    EXPECT_FLOAT_EQ(sequence->getDuration(), flash + walk);
    object->runAction(sequence);
    object->onEnter();
    engine::ActionManager* actions = object->getActionManager();
    // The first update just starts the clock, so the time given to the following ones counts in
    // full. They stop 0.01 s short of the end and then pass it by 0.01 s, which pins the callback
    // to the end of the last animation.
    actions->update(0.0f);
    actions->update(flash + walk - 0.01f);
    EXPECT_EQ(calls, 0);
    actions->update(0.02f);
    EXPECT_EQ(calls, 1);
    object->onExit();
}

// Units are built from units_settings.plist through the factory and use the same animation code.
// Unlike a plain object without a description, which is kind 2, a unit without "animations" is
// kind 1 with nothing in it.
TEST_F(BQGameObjectVisualsGLTest, UnitsDrawWhatTheirAnimationsDescribe)
{
    BQUnit* grunt = BQUnitFactory::getInstance()->createUnit("grunt", Vec2(100, 100), nullptr, 0, 0, 0, 1);
    ASSERT_NE(grunt, nullptr);
    EXPECT_EQ(grunt->getAnimationKind(), 1);
    EXPECT_TRUE(grunt->hasAnimation("walk"));
    EXPECT_NE(grunt->createAnimate("flash"), nullptr);
    // Without "animations" a unit has sprite animations, none of them.
    BQUnit* archer = BQUnitFactory::getInstance()->createUnit("archer", Vec2(100, 100), nullptr, 1, 0, 0, 1);
    EXPECT_EQ(archer->getAnimationKind(), 1);
    EXPECT_FALSE(archer->hasAnimation("walk"));
}

// A level object may carry decorations that are game objects with visuals of their own, here one
// layered and one skeletal. They hang on the layered node of their owner and so move with its
// visual.
TEST_F(BQGameObjectVisualsGLTest, LevelObjectsAndTheirDecorationsDrawWhatTheyDescribe)
{
    const ValueMap layered{{"animations_file", Value("layered_animations.plist")}};
    const ValueMap skeletal{{"exoskeleton_key", Value("knight")}};
    const ValueMap decos{
        {"banner", Value(ValueMap{{"position", point(0, 20)}, {"create_animations_on_init", Value(true)},
                                  {"animations", Value(layered)}})},
        {"guard", Value(ValueMap{{"position", point(5, 0)}, {"create_animations_on_init", Value(true)},
                                 {"animations", Value(skeletal)}})},
    };
    BQCommonObject* object = BQCommonObject::create({{"create_animations_on_init", Value(true)},
                                                     {"animations", Value(layered)},
                                                     {"flipped_x", Value(true)},
                                                     {"decos", Value(decos)}},
                                                    Vec2(50, 50), nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getAnimationKind(), 0);
    EXPECT_TRUE(object->getLayeredNode()->getLayers().at(1)->isFlippedX()) << "\"flipped_x\" mirrors the layers";
    // Decorations are made by this separate call after the object exists, because they need its
    // layered node as their parent.
    object->createDecos();
    int found = 0;
    for (engine::Node* child : object->getLayeredNode()->getChildren()) {
        auto* deco = dynamic_cast<BQGameObject*>(child);
        // The layered node may hold children other than decorations; those are not game objects
        // and are passed over.
        if (deco == nullptr) continue;
        ++found;
        EXPECT_EQ(child->getLocalZOrder(), 10);
        EXPECT_TRUE(deco->getAnimationKind() == 0 || deco->getAnimationKind() == 4);
        if (deco->getAnimationKind() == 4) {
            EXPECT_TRUE(deco->hasAnimation("idle"));
        }
    }
    // The checks in the loop run just for decorations that were found, so without this count an
    // empty node would pass unnoticed.
    EXPECT_EQ(found, 2) << "decorations ride on the layered node";
}

} // namespace
