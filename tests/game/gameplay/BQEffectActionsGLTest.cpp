/*
 * Drives the visual effects by hand and checks them through node state, log lines and drawn
 * pixels. The fixture supplies three kinds of game object, namely a single sprite, a layered one
 * and a skeleton, since fades and brightness treat them differently. Actions are mostly started on
 * a target and given update(t), where t is the finished fraction; step and the action manager take
 * seconds instead. The shadow layer tests update in seconds too, and need the shader files copied
 * before the layer is created.
 */
#include "game/gameplay/BQActionBrightness.h"
#include "game/gameplay/BQActionNumberIncrement.h"
#include "game/gameplay/BQAnimateWithCallback.h"
#include "game/gameplay/BQFadeIn.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQRewardShake.h"
#include "game/gameplay/BQShake.h"
#include "game/gameplay/ShadowLayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "tests/game/gameplay/SkeletonFiles.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using namespace bqtest;

// Colours are packed with red in the top byte and alpha in the lowest, the order pixel() is
// compared in.
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kGreen = rgba(0, 255, 0);
constexpr std::uint32_t kWhite = rgba(255, 255, 255);

// Layers run from 1 to 3, which is where the one-based layer numbers of the fade tests come from.
Value layeredEntry(int to)
{
    return Value(ValueMap{{"prefix", Value("deco")},
                          {"fromIndex", Value(1)},
                          {"toIndex", Value(to)},
                          {"layerStart", Value(1)},
                          {"layerEnd", Value(3)}});
}

// Near enough for blended colours: red, green and blue each within 2 (the alpha the blend leaves in the
// target is not shown).
::testing::AssertionResult closeColour(std::uint32_t actual, std::uint32_t expected)
{
    // Starting at bit 8 skips the alpha byte; the three steps look at blue, green and red in turn.
    for (int shift = 8; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2) {
            char text[64];
            std::snprintf(text, sizeof(text), "%08X is not near %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class BQEffectActionsGLTest : public LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // The level scene is running before any object is made, and the sheet and animation files
        // below are loaded before the objects that name them.
        runLevelScene();
        writeAssetPlist("units_settings.plist", {{"soldiers", Value(ValueMap{{"archer", Value(ValueMap{})}})}});
        std::vector<SheetFrame> frames{{"red.png", 16, 16, kRed}, {"bone.png", 10, 10, kGreen}};
        // Each frame has three layers of falling size, 20, 10 and 4, so that none of them
        // completely hides the larger ones beneath it.
        for (int f = 1; f <= 3; ++f) {
            const std::string number = "_000" + std::to_string(f) + ".png";
            frames.push_back({"deco1" + number, 20, 20, 0x0000FFFF});
            frames.push_back({"deco2" + number, 10, 10, kRed});
            frames.push_back({"deco3" + number, 4, 4, 0x00FF00FF});
        }
        writeSheet("effects.plist", "effects.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("effects.plist");
        writeAssetPlist("deco_animations.plist", {{"animations", Value(ValueMap{{"idle", layeredEntry(3)}})}});
        BQUtils::loadAnimationFile("deco_animations.plist");
        // The skeleton draws the "bone" part, whose green 10 by 10 image was put in the sheet
        // above. It is stored under "golem", the key skeletonObject asks for.
        ASSERT_TRUE(BQUtils::loadSkeletalAnimation(skeleton({part("bone")}, {animation("idle", {frame(0.1f, {drawn("bone")})})}),
                                                   "golem"));
    }

    // A centred game object at (32, 32) of the description, created with its animations.
    static BQGameObject* object(const ValueMap& animations, ValueMap settings = {})
    {
        // These keys are written over whatever the caller passed, so a test's settings can add to
        // the object but not change how it is set up or centred.
        settings["create_animations_on_init"] = Value(true);
        settings["animations"] = Value(animations);
        settings["anchor"] = point(0.5f, 0.5f);
        return BQGameObject::create(settings, Vec2(32, 32));
    }
    // A 16-point red square.
    static BQGameObject* spriteObject(ValueMap settings = {})
    {
        // An empty item list makes no animation, and the object shows just the frame set on the
        // next line.
        BQGameObject* made = object({{"items", Value(ValueVector{})}}, settings);
        made->setSpriteFrame("red.png");
        return made;
    }
    static BQGameObject* layeredObject(ValueMap settings = {})
    {
        BQGameObject* made = object({{"animations_file", Value("deco_animations.plist")}}, settings);
        // Puts the first frame on show so that the layers have content before a test reads or
        // draws them.
        made->setAnimationFrame("idle", 0);
        return made;
    }
    static BQGameObject* skeletonObject() { return object({{"exoskeleton_key", Value("golem")}}); }

    static std::vector<int> layerOpacities(BQGameObject* object)
    {
        std::vector<int> opacities;
        // Opacities come in layer order, so index 0 belongs to layer number 1.
        for (engine::Sprite* layer : object->getLayeredNode()->getLayers()) opacities.push_back(layer->getOpacity());
        return opacities;
    }

    // The value GL holds for a float uniform of the program.
    static float uniformValue(engine::GLProgram* program, const char* name)
    {
        // GL leaves the variable untouched when the query fails, so a failure shows as -1 instead
        // of a plausible amount.
        float value = -1.0f;
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), &value);
        return value;
    }

    // The spot shaders as the game ships them.
    void copyShipped(const std::string& relative)
    {
        const std::filesystem::path target = assetRoot() + relative;
        std::filesystem::create_directories(target.parent_path());
        // Overwriting lets a test copy the same file into the asset folder again without an
        // exception.
        std::filesystem::copy_file(std::string(BQ_SOURCE_ASSETS) + "/" + relative, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The spot shaders shipped, and a white 64 x 64 square to darken.
    engine::Node* spotScene()
    {
        // Both shaders have to be in place before a ShadowLayer is created, so tests call this
        // helper first.
        copyShipped("res/shaders/vertexShader.vert");
        copyShipped("res/shaders/fragmentShader.frag");
        engine::Node* scene = engine::Node::create();
        scene->addChild(engine::LayerColor::create(engine::RGBAByteColor(255, 255, 255, 255), 64, 64));
        return scene;
    }
};

// --- Shakes ---

TEST_F(BQEffectActionsGLTest, AShakeOfStrengthsFourAndZeroNeverMovesVerticallyAndEndsWhereTheTargetWouldBe)
{
    engine::Node* node = engine::Node::create();
    node->setPosition(100, 50);
    // Strength 4 horizontally and 0 vertically, for one second.
    BQShake* shake = BQShake::create(1.0f, 4.0f, 0.0f);
    shake->startWithTarget(node);
    // The two bounds start at the opposite ends, so the first offset replaces both of them.
    float lowest = 4.0f;
    float highest = -4.0f;
    for (int i = 0; i < 60; ++i) {
        shake->step(1.0f / 60);
        // Another action moves the target meanwhile.
        if (i == 30) node->setPosition(node->getPosition() + Vec2(5, 0));
        // The move by 5 happens after the step with i = 30, so the base is already 105 in that
        // round. The shake must add its offset to wherever the target is now and not write back a
        // stored position.
        const float base = i >= 30 ? 105.0f : 100.0f;
        EXPECT_EQ(node->getPosition().y, 50.0f);
        EXPECT_EQ(node->getPosition().x - shake->getLastOffset().x, base);
        lowest = std::min(lowest, shake->getLastOffset().x);
        highest = std::max(highest, shake->getLastOffset().x);
    }
    EXPECT_GE(lowest, -4.0f);
    // The range is half open: -4 can occur, 4 cannot.
    EXPECT_LT(highest, 4.0f);
    EXPECT_LT(lowest, -1.0f) << "the offsets spread over the strength";
    EXPECT_GT(highest, 1.0f);
    shake->stop();
    // Stopping takes the last offset off again, which leaves the 5 points of the other action in
    // place.
    EXPECT_EQ(node->getPosition(), Vec2(105, 50));
    // Run again, the offset already taken off is not taken off a second time.
    shake->startWithTarget(node);
    // Zero progress is enough to draw a fresh offset.
    shake->update(0.0f);
    EXPECT_EQ(node->getPosition().x - shake->getLastOffset().x, 105.0f);
    shake->stop();
    EXPECT_EQ(node->getPosition(), Vec2(105, 50));

    BQShake* copy = shake->copy();
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
    // clone gives null for this action, so code that needs a second one has to call copy, which
    // carries the duration and the strengths.
    EXPECT_EQ(copy->clone(), nullptr);
    copy->startWithTarget(node);
    copy->update(0.5f);
    EXPECT_EQ(node->getPosition().y, 50.0f) << "the copy keeps the strengths";
}

TEST_F(BQEffectActionsGLTest, ShakesDrawFromThePresentationStreamOnly)
{
    BQRandom::getInstance()->setSeed(kSeed);
    // Takes the first gameplay number after seeding, then seeds again. If the shake drew from that
    // stream, the number read after ten updates would be a later one.
    const std::uint32_t first = BQRandom::getInstance()->next(BQRandom::Stream::Gameplay);
    BQRandom::getInstance()->setSeed(kSeed);
    engine::Node* node = engine::Node::create();
    BQShake* shake = BQShake::create(1.0f, 3.0f);
    shake->startWithTarget(node);
    for (int i = 0; i < 10; ++i) shake->update(0.0f);
    EXPECT_EQ(BQRandom::getInstance()->next(BQRandom::Stream::Gameplay), first);
    EXPECT_NE(shake->getLastOffset().y, 0.0f) << "one strength for both axes";
}

TEST_F(BQEffectActionsGLTest, TheRewardShakeStepsThroughItsPatternAndEndsOnItsBase)
{
    engine::Node* node = engine::Node::create();
    node->setPosition(10, 10);
    BQRewardShake* shake = BQRewardShake::create(0.2f);
    shake->startWithTarget(node);
    std::vector<Vec2> taken;
    Vec2 last = node->getPosition();
    // Offsets come every other step of 1/60 s: the stepped clock reaches 0.033 s there.
    for (int step = 0; !shake->isDone(); ++step) {
        shake->step(1.0f / 60);
        // The first step leaves the clock at 0, so offsets fall on steps 2, 4 and so on up to 12,
        // where 0.2 s is reached. That gives six offsets, and the steps between must leave the
        // node still.
        if (step % 2 == 0 && step > 0) {
            taken.push_back(node->getPosition() - Vec2(10, 10));
        } else {
            EXPECT_EQ(node->getPosition(), last) << "step " << step;
        }
        last = node->getPosition();
    }
    // Measured from the base (10, 10), not from the previous position, so the entries do not add
    // up.
    const std::vector<Vec2> expected{{-1, 1}, {0, 0}, {-1, -2}, {-1, -1}, {0, 0}, {-1, 1}};
    EXPECT_EQ(taken, expected);
    shake->stop();
    // The last offset is (-1, 1), so the return to the base has to come from stop.
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
}

// --- Fades ---

TEST_F(BQEffectActionsGLTest, FadeOutBySpriteSkeletonLayersAndPlainNode)
{
    BQGameObject* sprite = spriteObject();
    sprite->setOpacity(200);
    BQFadeOut* fade = BQFadeOut::create(1.0f);
    fade->startWithTarget(sprite);
    fade->update(0.5f);
    // The fade scales the opacity found at the start: 200 * 0.5 = 100.
    EXPECT_EQ(sprite->getOpacity(), 100);
    fade->update(1.0f);
    EXPECT_EQ(sprite->getOpacity(), 0);

    BQGameObject* skeleton = skeletonObject();
    skeleton->setOpacity(40);
    fade = BQFadeOut::create(1.0f);
    fade->startWithTarget(skeleton);
    fade->update(0.5f);
    // A skeleton is faded through its own factor. The object's opacity of 40 is replaced by 255 *
    // 0.5 cut to 127, so a dim skeleton jumps up when its fade begins.
    EXPECT_FLOAT_EQ(skeleton->getExoSkeletonNode()->getOpacityFactor(), 0.5f);
    EXPECT_EQ(skeleton->getOpacity(), 127) << "from 255 whatever the opacity was";

    BQGameObject* layered = layeredObject();
    layered->setOpacity(200);
    fade = BQFadeOut::create(1.0f);
    fade->startWithTarget(layered);
    fade->update(0.25f);
    // The layers took over the object's 200, and a quarter of the fade leaves 200 * 0.75 = 150 in
    // each.
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{150, 150, 150}));
    EXPECT_EQ(layered->getOpacity(), 200) << "the object itself keeps its opacity";

    engine::Node* plain = engine::Node::create();
    plain->setOpacity(100);
    fade = BQFadeOut::create(2.0f);
    fade->startWithTarget(plain);
    // 0.3 is a fraction and not seconds, so the duration of 2 plays no part: 100 * 0.7 = 70.
    fade->update(0.3f);
    EXPECT_EQ(plain->getOpacity(), 70);
}

TEST_F(BQEffectActionsGLTest, FadeInOfListedLayersStartsThemTransparentAndLeavesTheOthers)
{
    BQGameObject* layered = layeredObject();
    // 180 is neither end of a fade, so a layer that is wrongly touched shows at once.
    for (engine::Sprite* layer : layered->getLayeredNode()->getLayers()) layer->setOpacity(180);
    // Layer numbers count from one: number 2 is the middle entry of the list.
    BQFadeIn* fade = BQFadeIn::create({2}, 1.0f);
    fade->startWithTarget(layered);
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{180, 0, 180})) << "at once";
    fade->update(0.5f);
    // A listed layer goes from 0 to 255 and forgets its earlier 180; half way is 127.5, cut to
    // 127.
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{180, 127, 180}));
    fade->update(1.0f);
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{180, 255, 180}));
    EXPECT_EQ(layered->getOpacity(), 255);
}

TEST_F(BQEffectActionsGLTest, FadeInIgnoresLayerNumbersOutsideTheLayers)
{
    BQGameObject* layered = layeredObject();
    // The bad numbers are reported while the fade starts, so the capture covers just
    // startWithTarget.
    CaptureStdout capture;
    BQFadeIn* fade = BQFadeIn::create({0, 4, 3}, 1.0f);
    fade->startWithTarget(layered);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQFadeIn: layer 0 outside 1..3"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: BQFadeIn: layer 4 outside 1..3"), std::string::npos) << log;
    fade->update(0.2f);
    // The valid number 3 still fades next to two refused ones: 255 * 0.2 = 51.
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{255, 255, 51}));

    // With every number refused no layer changes.
    for (engine::Sprite* layer : layered->getLayeredNode()->getLayers()) layer->setOpacity(90);
    // A list whose numbers are all refused must not turn into an empty list, because an empty list
    // means all layers, as the next test shows.
    fade = BQFadeIn::create({7}, 1.0f);
    fade->startWithTarget(layered);
    fade->update(0.5f);
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{90, 90, 90}));
}

TEST_F(BQEffectActionsGLTest, FadeInOfEveryLayerSkeletonAndSprite)
{
    BQGameObject* layered = layeredObject();
    layered->setOpacity(55);
    // An empty list fades all layers from the object's opacity instead of from 0: 55 + 200 * 0.5 =
    // 155.
    BQFadeIn* fade = BQFadeIn::create({}, 1.0f);
    fade->startWithTarget(layered);
    fade->update(0.5f);
    EXPECT_EQ(layerOpacities(layered), (std::vector<int>{155, 155, 155})) << "from the object's opacity";

    BQGameObject* skeleton = skeletonObject();
    // The layer number is ignored for a skeleton. Its factor starts at 0, and the object's opacity
    // follows as 255 * 0.25 = 63.75, cut to 63.
    fade = BQFadeIn::create({1}, 1.0f);
    fade->startWithTarget(skeleton);
    fade->update(0.25f);
    EXPECT_FLOAT_EQ(skeleton->getExoSkeletonNode()->getOpacityFactor(), 0.25f);
    EXPECT_EQ(skeleton->getOpacity(), 63);

    BQGameObject* sprite = spriteObject();
    sprite->setOpacity(100);
    fade = BQFadeIn::create({2}, 1.0f);
    fade->startWithTarget(sprite);
    fade->update(0.5f);
    // 100 + 155 * 0.5 = 177.5, cut to 177.
    EXPECT_EQ(sprite->getOpacity(), 177) << "numbers mean nothing to a sprite";
}

// --- Brightness ---

TEST_F(BQEffectActionsGLTest, ABrightnessOfOneDrawsASpriteWhiteAndStaysAtTheLastAmount)
{
    // Registers the colour mix program; without it the action logs an error and leaves the sprite
    // as it was.
    BQGameResources::getInstance()->loadShaders();
    BQGameObject* sprite = spriteObject();
    drawNode(sprite);
    EXPECT_EQ(pixel(32, 32), kRed);
    sprite->runAction(BQActionBrightness::create(0.0f, 1.0f, 0.5f));
    // The sprite is not part of the running scene, so it is entered by hand to let its action run.
    // The onExit at the end balances this.
    sprite->onEnter();
    engine::ActionManager* actions = sprite->getActionManager();
    // A first tick of zero length sets the starting amount without advancing the action.
    actions->update(0.0f);
    drawNode(sprite);
    EXPECT_TRUE(closeColour(pixel(32, 32), kRed)) << "amount 0 is the normal look";
    actions->update(0.25f);
    drawNode(sprite);
    // 0.25 s of 0.5 s is amount 0.5, which takes red half way to white: green and blue rise from 0
    // to about 128.
    EXPECT_TRUE(closeColour(pixel(32, 32), rgba(255, 128, 128)));
    // 0.55 s in total passes the end, so the action is finished and removed, yet the white look
    // must remain.
    actions->update(0.3f);
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(sprite), 0);
    drawNode(sprite);
    EXPECT_EQ(pixel(32, 32), kWhite);
    // The 16-point square centred on 32 ends at 40, so x = 45 shows the background.
    EXPECT_EQ(pixel(45, 32), rgba(0, 0, 0, 0)) << "a silhouette: the clear stays clear";
    engine::GLProgramState* state = sprite->getGLProgramState();
    EXPECT_EQ(state->getGLProgram(), engine::GLProgramCache::getInstance()->getGLProgram("bqShaderColorMix"));
    EXPECT_FLOAT_EQ(uniformValue(state->getGLProgram(), "amount"), 1.0f);
    sprite->onExit();
}

TEST_F(BQEffectActionsGLTest, BrightnessReachesLayersAndOwnedUnitsButNotASkeleton)
{
    BQGameResources::getInstance()->loadShaders();
    const ValueVector entries{Value(ValueMap{{"key", Value("archer")}, {"position", point(32, 0)}})};
    BQGameObject* tower = layeredObject({{"units", Value(ValueMap{{"units", Value(entries)}})}});
    // The owned units are made by this separate call, so it has to come before anything reads
    // getUnits.
    tower->createUnits();
    ASSERT_EQ(tower->getUnits().size(), 1);
    BQUnit* archer = tower->getUnits().at(0);
    archer->setSpriteFrame("red.png");
    archer->setAnchorPoint(Vec2(0, 0));
    // The tower's largest layer is 20 wide and ends at x = 30, so the pixel at (56, 24) can belong
    // to the archer alone.
    tower->setPosition(20, 20);
    BQActionBrightness* flash = BQActionBrightness::create(0.0f, 1.0f, 1.0f);
    flash->startWithTarget(tower);
    flash->update(1.0f);
    drawNode(tower);
    EXPECT_EQ(pixel(20, 20), kWhite) << "the layers";
    EXPECT_EQ(pixel(56, 24), kWhite) << "the owned unit";
    // Layers and units are given one shared program state, so a single amount drives the whole
    // group.
    EXPECT_EQ(archer->getGLProgramState(), tower->getLayeredNode()->getLayers().at(0)->getGLProgramState());

    BQGameObject* skeleton = skeletonObject();
    // The state is kept for comparison by pointer: the action must not even swap it for an equal
    // one.
    engine::GLProgramState* before = skeleton->getExoSkeletonNode()->getGLProgramState();
    flash = BQActionBrightness::create(0.0f, 1.0f, 1.0f);
    flash->startWithTarget(skeleton);
    flash->update(1.0f);
    EXPECT_EQ(skeleton->getExoSkeletonNode()->getGLProgramState(), before);
    drawNode(skeleton);
    EXPECT_EQ(pixel(32, 32), kGreen) << "a skeleton is not flashed";
}

TEST_F(BQEffectActionsGLTest, BrightnessOnAPlainSpriteAndWithoutTheShader)
{
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("red.png");
    sprite->setPosition(32, 32);
    engine::GLProgramState* original = sprite->getGLProgramState();
    // The case without the shader comes first, because loadShaders registers the program for the
    // rest of the test.
    CaptureStdout capture;
    BQActionBrightness* flash = BQActionBrightness::create(0.0f, 1.0f, 1.0f);
    flash->startWithTarget(sprite);
    flash->update(1.0f);
    EXPECT_NE(capture.finish().find("ERROR: BQActionBrightness: shader bqShaderColorMix is not registered"),
              std::string::npos);
    // A missing program must leave the sprite drawable, with its first state still set.
    EXPECT_EQ(sprite->getGLProgramState(), original) << "nothing changed";
    drawNode(sprite);
    EXPECT_EQ(pixel(32, 32), kRed);

    BQGameResources::getInstance()->loadShaders();
    flash = BQActionBrightness::create(0.0f, 1.0f, 1.0f);
    // The same sprite can be flashed once the shader exists, so the failed try left nothing
    // behind.
    flash->startWithTarget(sprite);
    flash->update(0.5f);
    drawNode(sprite);
    EXPECT_TRUE(closeColour(pixel(32, 32), rgba(255, 128, 128)));
}

// --- Number increment ---

TEST_F(BQEffectActionsGLTest, NumberIncrementCountsTruncatingTowardsZero)
{
    struct Case {
        int from, to;
        float t;
        const char* shown;
    };
    // 3.5 is shown as 3 and -3.5 as -3; rounding down would give -4. Counting down and a range of
    // equal ends are covered too.
    const Case cases[] = {{0, 7, 0.5f, "3"}, {0, 7, 1.0f, "7"}, {10, 0, 0.5f, "5"}, {0, -7, 0.5f, "-3"}, {3, 3, 0.7f, "3"}};
    for (const Case& c : cases) {
        engine::Label* label = engine::Label::create();
        BQActionNumberIncrement* count = BQActionNumberIncrement::create(c.from, c.to, 1.0f);
        count->startWithTarget(label);
        count->update(c.t);
        EXPECT_EQ(label->getString(), c.shown) << c.from << " to " << c.to << " at " << c.t;
    }
    CaptureStdout capture;
    // A plain node has no text to set, so the action must log the problem and carry on without a
    // crash.
    engine::Node* node = engine::Node::create();
    BQActionNumberIncrement* count = BQActionNumberIncrement::create(0, 7, 1.0f);
    count->startWithTarget(node);
    count->update(0.5f);
    EXPECT_NE(capture.finish().find("ERROR: BQActionNumberIncrement: the target is not a label"), std::string::npos);
}

// --- Frame callbacks ---

TEST_F(BQEffectActionsGLTest, AnimateWithCallbackCallsAfterEachShownFrameInEveryLoop)
{
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    engine::Animation* animation = engine::Animation::create();
    for (const char* name : {"deco1_0001.png", "deco2_0001.png", "deco3_0001.png"}) {
        animation->addSpriteFrame(frames->getSpriteFrameByName(name));
    }
    animation->setDelayPerUnit(0.1f);
    animation->setLoops(2);
    // Just the third frame carries user info, which makes the engine send its displayed event for
    // that frame and not for the others.
    animation->getFrames().at(2)->setUserInfo({{"id", Value("thud")}});
    engine::Sprite* sprite = engine::Sprite::create();
    std::vector<std::string> seen;
    // The events are written to the same list as the callbacks, which makes their order relative
    // to each other testable.
    engine::EventListenerCustom* listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        engine::Animate::FRAME_DISPLAYED_EVENT, [&seen](engine::EventCustom*) { seen.push_back("event"); });
    const auto callback = [&seen, sprite, animation](engine::Node* target, int frame) {
        EXPECT_EQ(target, sprite);
        EXPECT_EQ(sprite->getSpriteFrame(), animation->getFrames().at(frame)->getSpriteFrame()) << "after the frame shows";
        seen.push_back("frame " + std::to_string(frame));
    };
    // Frame 1 has no callback, so it must pass without an entry in the list.
    BQAnimateWithCallback* animate = BQAnimateWithCallback::create(animation, {{0, callback}, {2, callback}});
    ASSERT_NE(animate, nullptr);
    // Three frames of 0.1 s, played twice.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    animate->startWithTarget(sprite);
    // Each of the six frame showings lasts 1/6 of the whole, so steps of 1/12 visit it about
    // twice. A callback fired per update instead of per shown frame would appear more often than
    // expected.
    for (int step = 0; step <= 12; ++step) animate->update(static_cast<float>(step) / 12.0f);
    // The listener holds a reference to the local list, so it has to go before the test ends.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    // For frame 2 the engine's event comes before the callback, and the second loop calls both
    // again.
    EXPECT_EQ(seen, (std::vector<std::string>{"frame 0", "event", "frame 2", "frame 0", "event", "frame 2"}));

    // Copies and reverses are the engine's own, without the callbacks.
    EXPECT_EQ(dynamic_cast<BQAnimateWithCallback*>(animate->clone()), nullptr);
    // The clone exists but is of the engine's type: code that clones this action loses its
    // callbacks silently.
    EXPECT_NE(animate->clone(), nullptr);
    EXPECT_EQ(dynamic_cast<BQAnimateWithCallback*>(animate->reverse()), nullptr);
    EXPECT_EQ(BQAnimateWithCallback::create(nullptr, {}), nullptr);
}

// --- Spot overlay ---

TEST_F(BQEffectActionsGLTest, TheShadowLayerOpensClosesAndRemovesItself)
{
    copyShipped("res/shaders/vertexShader.vert");
    copyShipped("res/shaders/fragmentShader.frag");
    // Position, final light size 100, final darkness 0.6 and one second to open.
    ShadowLayer* shadow = ShadowLayer::create(Vec2(200, 100), 100.0f, 0.6f, 1.0f);
    ASSERT_NE(shadow, nullptr);
    engine::Node* parent = engine::Node::create();
    parent->addChild(shadow);
    // The light starts at one and a half times its final size and shrinks while the darkness grows
    // from 0.
    EXPECT_FLOAT_EQ(shadow->getLightSize(), 150.0f);
    EXPECT_FLOAT_EQ(shadow->getDarkness(), 0.0f);
    EXPECT_EQ(shadow->getSpotPosition(), Vec2(200, 100)) << "a 1024-pixel frame: one pixel per point";
    EXPECT_EQ(shadow->getContentSize().width, 1024);
    EXPECT_EQ(shadow->getContentSize().height, 768);
    EXPECT_EQ(shadow->getDisplayedOpacity(), 180);
    shadow->update(0.5f);
    // Half way between 150 and 100 is 125, and half of 0.6 is 0.3.
    EXPECT_FLOAT_EQ(shadow->getLightSize(), 125.0f);
    EXPECT_FLOAT_EQ(shadow->getDarkness(), 0.3f);
    // The updates add up to 1.1 s, past the end. The values must stop at the targets and not
    // overshoot.
    shadow->update(0.3f);
    shadow->update(0.3f);
    EXPECT_FLOAT_EQ(shadow->getLightSize(), 100.0f) << "the end values are exact";
    EXPECT_FLOAT_EQ(shadow->getDarkness(), 0.6f);
    EXPECT_TRUE(shadow->isDone());
    shadow->update(1.0f);
    EXPECT_FLOAT_EQ(shadow->getLightSize(), 100.0f) << "held until closed";

    // The layer takes itself off its parent when closing ends, and this reference keeps it
    // readable after that.
    shadow->retain();
    // Closing has its own duration: 0.25 s of 0.5 s is half way back, and the second 0.25 s
    // completes it.
    shadow->close(0.5f);
    shadow->update(0.25f);
    EXPECT_FLOAT_EQ(shadow->getLightSize(), 125.0f);
    EXPECT_FLOAT_EQ(shadow->getDarkness(), 0.3f);
    EXPECT_EQ(shadow->getParent(), parent);
    shadow->update(0.25f);
    EXPECT_FLOAT_EQ(shadow->getLightSize(), 150.0f);
    EXPECT_FLOAT_EQ(shadow->getDarkness(), 0.0f);
    EXPECT_EQ(shadow->getParent(), nullptr);
    shadow->release();
}

TEST_F(BQEffectActionsGLTest, TheShadowLayerDarkensOutsideItsLightSpot)
{
    engine::Node* scene = spotScene();
    ShadowLayer* shadow = ShadowLayer::create(Vec2(24, 32), 10.0f, 0.6f, 0.5f);
    ASSERT_NE(shadow, nullptr);
    scene->addChild(shadow);
    // A single update of the full opening time puts size and darkness at their final values.
    shadow->update(0.5f);
    drawNode(scene);
    EXPECT_EQ(pixel(24, 32), kWhite) << "the spot's centre";
    EXPECT_EQ(pixel(30, 32), kWhite) << "well inside the radius";
    // 12 pixels from the centre is beyond the radius of 10, and 0.6 darkness leaves 255 * 0.4 =
    // 102 of white.
    EXPECT_TRUE(closeColour(pixel(36, 32), rgba(102, 102, 102))) << "outside: 0.6 darker";
    EXPECT_TRUE(closeColour(pixel(60, 60), rgba(102, 102, 102)));
    // 11 pixels upwards is outside as well, so the spot is checked in both directions.
    EXPECT_TRUE(closeColour(pixel(24, 43), rgba(102, 102, 102)));
    // In the soft rim, 9.5 pixels from the centre.
    EXPECT_LT(pixel(33, 32) >> 24, 200u);

    shadow->close(1.0f);
    // Half closed, the size is 12.5 and the darkness 0.3: white falls to 255 * 0.7 = 178.5. The
    // pixel that was in the rim, 9.5 from the centre, now lies well inside and is white.
    shadow->update(0.5f);
    drawNode(scene);
    EXPECT_TRUE(closeColour(pixel(60, 60), rgba(178, 178, 178))) << "half the darkness while closing";
    EXPECT_EQ(pixel(33, 32), kWhite) << "the spot widens";
}

// Every spot draws with the one program of the cache; each layer puts its own spot into it just before its
// square is drawn, after every layer's visit, so two at once each keep theirs.
TEST_F(BQEffectActionsGLTest, TwoShadowLayersShareTheCachedProgramAndEachKeepsItsSpot)
{
    engine::Node* scene = spotScene();
    ShadowLayer* left = ShadowLayer::create(Vec2(16, 32), 8.0f, 0.5f, 0.5f);
    ShadowLayer* right = ShadowLayer::create(Vec2(48, 32), 8.0f, 0.5f, 0.5f);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Sharing one program means its uniforms are shared too. If a spot were set during the visit,
    // the layer visited last would decide it for both.
    EXPECT_EQ(left->getGLProgram(), right->getGLProgram());
    EXPECT_EQ(left->getGLProgram(), engine::GLProgramCache::getInstance()->getGLProgram(ShadowLayer::kProgramKey));
    // A further call returns the cached program instead of compiling again.
    EXPECT_EQ(ShadowLayer::prepareProgram(), left->getGLProgram()) << "built once";
    scene->addChild(left);
    scene->addChild(right);
    left->update(0.5f);
    right->update(0.5f);
    drawNode(scene);
    // Each spot's centre is lit by its own layer and darkened by the other's alone; elsewhere both darken.
    EXPECT_TRUE(closeColour(pixel(16, 32), rgba(128, 128, 128))) << "the left spot";
    // One layer darkens this point by half, 255 * 0.5 or about 128. With the spots mixed up, one
    // centre would be darkened twice and the other not at all.
    EXPECT_TRUE(closeColour(pixel(48, 32), rgba(128, 128, 128))) << "the right spot";
    // Both layers apply here, one after the other: 255 * 0.5 * 0.5 is about 64.
    EXPECT_TRUE(closeColour(pixel(32, 60), rgba(64, 64, 64))) << "outside both";
}

TEST_F(BQEffectActionsGLTest, NoShadowLayerWithoutItsShaderFiles)
{
    CaptureStdout capture;
    // No shader files are copied in this test, so creation fails as a whole and gives null.
    // Callers must be ready for that and cannot assume an overlay.
    EXPECT_EQ(ShadowLayer::create(Vec2(), 10.0f, 0.5f, 1.0f), nullptr);
    EXPECT_NE(capture.finish().find("ERROR: ShadowLayer: the shaders"), std::string::npos);
}

} // namespace
