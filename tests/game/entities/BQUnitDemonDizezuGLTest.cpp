/*
 * Checks a demon that walks the path with a progress bar, and the bar by itself. The demon's tests
 * cover its fixed level, which units it may engage, and how its steps reach the bar. The bar's
 * tests skip the demon and pass positions, health and the retreating flag straight to update(),
 * which moves the fill and the icon by the distance from the last position and plays a face when
 * health reaches a new low. The sprite sheet and the icon's animation file are written by the
 * fixture and have to be loaded before a bar is made.
 */
#include "game/entities/BQUnitDemonDizezu.h"

#include "engine/scene/ActionManager.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQProgressBarDemon.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const char* const kIconFile = "demon_progress_bar_icon_demon_animations.plist";

ValueMap frames(int first, int last)
{
    return ValueMap{{"prefix", Value("bench")}, {"fromIndex", Value(first)}, {"toIndex", Value(last)}};
}

// The demon on the skill bench's path, mega knights and soldiers to meet it, and its bar's frames: a 300-point
// fill and an icon with "idle" and three three-frame faces.
class BQUnitDemonDizezuGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The fill is 300 points wide, and the icon's travel is worked out from that width, so the
        // expected positions below change with it.
        writeSheet("demon_bar.plist", "demon_bar.png",
                   {{"demon_progress_bar_base.png", 360, 24}, {"demon_progress_bar_0001.png", 300, 10},
                    {"demon_progress_bar_0002.png", 310, 14}, {"demon_progress_bar_icon_castle.png", 20, 20}});
        writeIconFile(true);
        const ValueMap knight{{"health", Value(100)}, {"walk_type", Value(0)}};
        // Health and armor have one value per level. "plain_demon" uses the same settings, so
        // comparing it with "demon_dizezu" shows what the demon's own class does with the level.
        const ValueMap demon{{"health", Value(ValueVector{Value(500), Value(800), Value(1200)})},
                             {"armor", Value(ValueVector{Value(10), Value(20), Value(30)})},
                             {"block_range", Value(80)}, {"speed", Value(30)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"mega_knight", Value(knight)}, {"footman", Value(knight)},
                                                  {"demon_dizezu", Value(demon)}, {"plain_demon", Value(demon)}})}});
    }

    // Written with the faces by default. One test writes it again without them to see what the bar
    // does when there is none to play.
    void writeIconFile(bool withFaces)
    {
        ValueMap animations{{"demon_idle", Value(frames(40, 40))}};
        if (withFaces) {
            animations["demon_face1"] = Value(frames(41, 43));
            animations["demon_face2"] = Value(frames(44, 46));
            animations["demon_face3"] = Value(frames(47, 49));
        }
        writeAssetPlist(kIconFile, {{"animations", Value(animations)}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // The frames are loaded before the animations that belong to the same bar, and both before
        // any test creates one.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("demon_bar.plist");
        BQUtils::loadAnimationFile(kIconFile);
    }

    BQUnit* spawn(const std::string& key, int army, const Vec2& position, int level = 1)
    {
        return spawnUnit(key, position, army, level);
    }

    // Counts the actions running on one node, which shows whether a second face was started on top
    // of the first.
    static ssize_t actionsOn(engine::Node* node)
    {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node);
    }

    // Makes a bar without a demon. It starts at (100, 100) with the whole length still to go, so
    // the distances in the tests are measured from there.
    BQProgressBarDemon* bar(float total, int health = 500)
    {
        BQProgressBarDemon* made = BQProgressBarDemon::create(Vec2(512, 854), health, Vec2(100, 100), total, total);
        EXPECT_NE(made, nullptr);
        if (made != nullptr) entities()->addChild(made);
        return made;
    }
};

// Asks for level 3 and must get level 1.
TEST_F(BQUnitDemonDizezuGLTest, TheDemonIsAlwaysLevelOne)
{
    auto* demon = dynamic_cast<BQUnitDemonDizezu*>(spawn("demon_dizezu", 0, Vec2(300, 300), 3));
    ASSERT_NE(demon, nullptr);
    EXPECT_EQ(demon->getLevel(), 1);
    BQUnit* levelOne = spawn("plain_demon", 0, Vec2(300, 300), 1);
    BQUnit* levelThree = spawn("plain_demon", 0, Vec2(300, 300), 3);
    ASSERT_TRUE(levelOne && levelThree);
    // Makes sure that the level matters at all in these settings. Without this, equal health below
    // would prove nothing.
    ASSERT_NE(levelOne->getMaxHealth(), levelThree->getMaxHealth()) << "the settings differ by level";
    EXPECT_EQ(demon->getMaxHealth(), levelOne->getMaxHealth());
    // The first of 10, 20 and 30, so armor follows level 1 as health does.
    EXPECT_EQ(demon->getArmor(), 10);
    EXPECT_FALSE(demon->isRetreating());
    EXPECT_EQ(demon->getProgressBar(), nullptr);
}

// Sets the demon among a knight in range, one out of range and a nearer footman, and checks each
// refusal and the one match.
TEST_F(BQUnitDemonDizezuGLTest, ItEngagesOnlyMegaKnightsAndTakesThemFromOthers)
{
    auto* demon = dynamic_cast<BQUnitDemonDizezu*>(spawn("demon_dizezu", 0, Vec2(300, 300)));
    ASSERT_NE(demon, nullptr);
    BQUnit* knight = spawn("mega_knight", 1, Vec2(330, 300));
    BQUnit* footman = spawn("footman", 1, Vec2(320, 300));
    BQUnit* far = spawn("mega_knight", 1, Vec2(600, 300));
    BQUnit* grunt = spawn("footman", 0, Vec2(335, 300));
    ASSERT_TRUE(knight && footman && far && grunt);
    demon->setMoveTarget(demon->getPosition());
    // The knight is busy with another enemy first.
    knight->startBlocking(grunt);
    ASSERT_EQ(knight->getOpponent(), grunt);
    // The footman stands 20 points away and the knight 30, so it is refused for its kind and not
    // for its distance.
    EXPECT_FALSE(demon->canBlockUnit(footman)) << "only mega knights";
    EXPECT_FALSE(demon->canBlockUnit(far)) << "out of block range";
    // The far knight is free to be blocked, so only its 300 points against a block range of 80 can
    // have ruled it out.
    EXPECT_TRUE(far->canBeBlocked());
    // This question has an effect: a yes also takes the knight out of its fight with the grunt, so
    // it must not be asked just to look.
    EXPECT_TRUE(demon->canBlockUnit(knight));
    EXPECT_EQ(knight->getOpponent(), nullptr) << "it left its fight";
    EXPECT_FALSE(knight->canBeBlocked());
    knight->kill(false, false, nullptr);
    EXPECT_FALSE(demon->canBlockUnit(knight)) << "a dead knight";
}

// Uses a bar of 200 points. Half the way covered scales the fill to 0.5 and moves the icon left by
// half of 300.
TEST_F(BQUnitDemonDizezuGLTest, TheFillAndIconFollowTheDistanceCovered)
{
    BQProgressBarDemon* progress = bar(200.0f);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->getAnchorPoint(), Vec2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(progress->getFill()->getScaleX(), 0.0f);
    EXPECT_EQ(progress->getIcon()->getPosition(), Vec2(353, 12));
    // From (100, 100) to (200, 100) is 100 of 200 points. The icon goes from 353 to 203.
    progress->update(Vec2(200, 100), 500, false);
    EXPECT_FLOAT_EQ(progress->getFill()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(progress->getFill()->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(progress->getIcon()->getPositionX(), 353.0f - 0.5f * 300.0f);
    // Retreating gives the distance back.
    progress->update(Vec2(150, 100), 500, true);
    // The 50 points back raise the remaining length from 100 to 150, so the fill is 1 - 150 / 200
    // = 0.25.
    EXPECT_FLOAT_EQ(progress->getRemainingLength(), 150.0f);
    EXPECT_FLOAT_EQ(progress->getFill()->getScaleX(), 0.25f);
    // Beyond the end the bar stays where it was.
    progress->update(Vec2(150, 400), 500, false);
    // That move was 300 points with only 150 left, and it is ignored rather than cut down to the
    // end.
    EXPECT_FLOAT_EQ(progress->getFill()->getScaleX(), 0.25f);
    // A bar with no length to cover never moves.
    BQProgressBarDemon* empty = bar(0.0f);
    // With a total of zero there is no share to work out, and the fill has to stay at zero.
    empty->update(Vec2(180, 100), 500, false);
    EXPECT_FLOAT_EQ(empty->getFill()->getScaleX(), 0.0f);
}

// Keeps the position fixed and changes only the health, so whatever happens comes from the faces.
TEST_F(BQUnitDemonDizezuGLTest, OneFaceAtATimeAtEachNewLowestHealth)
{
    BQProgressBarDemon* progress = bar(200.0f);
    ASSERT_NE(progress, nullptr);
    progress->update(Vec2(100, 100), 450, false);
    EXPECT_TRUE(progress->isFacePlaying());
    progress->update(Vec2(100, 100), 400, false);
    EXPECT_EQ(progress->getLowestHealth(), 400) << "it follows the second hit";
    // The second hit came while the first face was still playing. It lowers the lowest health but
    // starts no second face.
    EXPECT_EQ(actionsOn(progress->getIcon()), 1) << "one face";
    // Twenty frames are enough for a three-frame face to end and let the next one start.
    stepFrames(20);
    EXPECT_FALSE(progress->isFacePlaying());
    // A heal and a fall that stays above the lowest health make no face.
    progress->update(Vec2(100, 100), 480, false);
    progress->update(Vec2(100, 100), 420, false);
    EXPECT_FALSE(progress->isFacePlaying());
    EXPECT_EQ(progress->getLowestHealth(), 400);
    // 300 is below the lowest so far, 400, so a face plays again.
    progress->update(Vec2(100, 100), 300, false);
    EXPECT_TRUE(progress->isFacePlaying());
}

// Without faces the hit must still lower the lowest health and the step must still move the fill.
TEST_F(BQUnitDemonDizezuGLTest, AnIconWithoutFacesMakesNone)
{
    writeIconFile(false);
    // The animations were already loaded with faces in SetUp, so the rewritten file has to be
    // loaded again before the bar is made.
    BQUtils::loadAnimationFile(kIconFile);
    BQProgressBarDemon* progress = bar(200.0f);
    ASSERT_NE(progress, nullptr);
    progress->update(Vec2(200, 100), 300, false);
    EXPECT_FALSE(progress->isFacePlaying());
    EXPECT_EQ(progress->getLowestHealth(), 300);
    EXPECT_EQ(actionsOn(progress->getIcon()), 0);
    EXPECT_FLOAT_EQ(progress->getFill()->getScaleX(), 0.5f);
}

// Joins the demon and its bar: the length comes from its place on the path, and each frame passes
// the demon's new position on.
TEST_F(BQUnitDemonDizezuGLTest, TheDemonsBarCoversItsPathAndMovesEvenWhileItIsStunned)
{
    auto* demon = dynamic_cast<BQUnitDemonDizezu*>(spawn("demon_dizezu", 0, pathNode(0, 10)));
    ASSERT_NE(demon, nullptr);
    // The path data has to name the same node as the position, since the length of the bar is
    // counted from it: ten node spacings from node 10.
    demon->setPositionwithData(bqDataPath{0, 0, 10});
    demon->createProgressBar(0);
    BQProgressBarDemon* progress = demon->getProgressBar();
    ASSERT_NE(progress, nullptr);
    EXPECT_FLOAT_EQ(progress->getTotalLength(), 10 * kNodeSpacing);
    EXPECT_NE(progress->getParent(), nullptr) << "handed to the level as its boss bar";
    demon->setStunCount(1);
    // Seven points are one node spacing, so the remaining length goes from ten spacings to nine.
    // The test moves the demon itself, because the stun is there to show that the bar is still
    // updated.
    demon->setPosition(demon->getPosition() + Vec2(-7, 0));
    stepFrames(1);
    EXPECT_FLOAT_EQ(progress->getRemainingLength(), 9 * kNodeSpacing);
    // The same step back while retreating is added to the remaining length, which returns to ten
    // spacings.
    demon->setRetreating(true);
    demon->setPosition(demon->getPosition() + Vec2(7, 0));
    stepFrames(1);
    EXPECT_FLOAT_EQ(progress->getRemainingLength(), 10 * kNodeSpacing);
}

} // namespace
