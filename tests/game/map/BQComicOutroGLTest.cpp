// The outro comic of a won level: the darkening before its first page, its end by the fade and the door to the
// map, or by the ending credits and the comic after them, and a level whose credits comic is missing.
#include "game/map/BQComicOutro.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQMenuEndGame.h"
#include "game/map/BQLoadingLayer.h"
#include "game/rooms/options/BQUIMapOptionsCredits.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// Each page has one frame with a delay of 0.1 s. Zero pages give an empty list, which some tests
// use as a comic that cannot be played.
ValueMap comic(int pages, bool showCredits)
{
    ValueVector list;
    for (int i = 0; i < pages; ++i) {
        list.push_back(Value(ValueMap{{"cant_frames", Value(1)}, {"frame_delay", Value(ValueVector{Value(0.1)})}}));
    }
    return ValueMap{{"animations_key", Value("no_such_comic")}, {"pages", Value(list)},
                    {"show_credits", Value(showCredits)}};
}

class BQComicOutroGLTest : public bqtest::LevelGLTest {
protected:
    // The level's comic entry, read by the scene as it is made.
    void runLevel(const ValueMap& entry)
    {
        // Must be written before the scene is made, and each call runs a new scene and installs a
        // new recorder, so pointers from an earlier call must not be used after it.
        writeAssetPlist("comics_settings.plist", ValueMap{{"level1", Value(entry)}});
        scene = runGameplayScene(1);
        sounds = bqtest::RecordingSoundEngine::install();
    }

    // Puts the comic on the scene directly, without a victory. Its settings are separate from the
    // entry given to runLevel, which is where the comic after the credits comes from.
    BQComicOutro* open(const ValueMap& settings)
    {
        BQComicOutro* made = BQComicOutro::create(settings);
        if (made != nullptr) scene->addChild(made, 10);
        return made;
    }

    // Looks at direct children only and keeps their order, on which the credits test relies to
    // tell the older comic from the newer.
    template <typename T>
    std::vector<T*> childrenOf() const
    {
        std::vector<T*> found;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
        }
        return found;
    }

    static void step(float seconds) { bqtest::runFrames(static_cast<int>(seconds * 60.0f + 0.5f), 1.0f / 60); }
    // Sends the event that marks the end of the credits, so a test need not wait for the whole
    // roll.
    static void postCreditsEnd()
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_credits_end");
    }

    BQGameplayScene* scene = nullptr;
    bqtest::RecordingSoundEngine* sounds = nullptr;
};

// Some node under the scene is of the kind.
template <typename T>
bool holds(engine::Node* node)
{
    // The node itself counts, and the search goes down through all levels, so the menu is found
    // however deep it sits under the scene.
    if (dynamic_cast<T*>(node) != nullptr) return true;
    for (engine::Node* child : node->getChildren()) {
        if (holds<T>(child)) return true;
    }
    return false;
}

// The second round is the counterpart: with no outro in the level's entry, the same victory must
// bring the menu and no comic.
TEST_F(BQComicOutroGLTest, AVictoryPlaysTheLevelsOutroInsteadOfTheVictoryMenu)
{
    for (bool withOutro : {true, false}) {
        SCOPED_TRACE(withOutro);
        runLevel(withOutro ? ValueMap{{"outro", Value(comic(2, false))}} : ValueMap{});
        scene->onVictory();
        step(0.2f);
        EXPECT_EQ(childrenOf<BQComicOutro>().size(), withOutro ? 1u : 0u);
        EXPECT_EQ(holds<BQMenuEndGame>(scene), !withOutro);
    }
}

// The checks fall at 0.5, 1.05, 1.45 and 1.55 s. Half of 255 is about 128, and the tolerance of 6
// covers one frame, in which the opacity moves by some 4.
TEST_F(BQComicOutroGLTest, TheLevelDarkensForASecondAndTheFirstPageComesAtOneAndAHalf)
{
    runLevel(ValueMap{});
    BQComicOutro* outro = open(comic(2, false));
    ASSERT_NE(outro, nullptr);
    EXPECT_EQ(scene->getComic(), outro);
    EXPECT_EQ(outro->getBlackBackground()->getOpacity(), 0);
    step(0.5f);
    EXPECT_NEAR(outro->getBlackBackground()->getOpacity(), 128, 6);
    step(0.55f);
    EXPECT_EQ(outro->getBlackBackground()->getOpacity(), 255);
    step(0.4f);
    EXPECT_EQ(outro->getComicObject(), nullptr);
    step(0.1f);
    EXPECT_NE(outro->getComicObject(), nullptr) << "the first page at 1.5 s";
}

// After endComic the three taps take 0.6 s, and the next steps lead to 0.95 and 1.05 s, on either
// side of the second at which the door appears.
TEST_F(BQComicOutroGLTest, WithoutCreditsTheDoorClosesASecondAfterTheEndAndTapsMeanwhileDoNothing)
{
    runLevel(ValueMap{});
    BQComicOutro* outro = open(comic(1, false));
    // The first page comes at 1.5 s, so this leaves a page on show for the ending to remove.
    step(1.6f);
    ASSERT_NE(outro->getComicObject(), nullptr);
    outro->endComic();
    EXPECT_TRUE(outro->isFinished());
    EXPECT_EQ(scene->getComic(), nullptr);
    const int page = outro->getPageIndex();
    for (int tap = 0; tap < 3; ++tap) {
        tapScreen(engine::Vec2(512, 384));
        step(0.2f);
    }
    EXPECT_EQ(outro->getPageIndex(), page) << "taps during the fade do nothing";
    EXPECT_TRUE(childrenOf<BQLoadingLayer>().empty());
    step(0.35f);
    EXPECT_TRUE(childrenOf<BQLoadingLayer>().empty()) << "not before a second";
    step(0.1f);
    const std::vector<BQLoadingLayer*> doors = childrenOf<BQLoadingLayer>();
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_EQ(doors[0]->getLocalZOrder(), 10);
    EXPECT_EQ(outro->getComicObject(), nullptr) << "the page is gone under the black";
    EXPECT_EQ(outro->getFadeOverlay()->getOpacity(), 255);
}

TEST_F(BQComicOutroGLTest, CreditsRollAndTheirEndBringsTheCreditsComicOnce)
{
    // The level's credits comic has one page and the outro two, so the page count checked later
    // shows which of them was started.
    runLevel(ValueMap{{"outro", Value(comic(2, true))}, {"credits", Value(comic(1, false))}});
    // A line far enough down for the roll to go on for some seconds: the roll is as long as its texts.
    engine::ValueMap meta =
        engine::FileUtils::getInstance()->getValueMapFromFile(assetRoot() + "metagame_settings.plist");
    const ValueMap line{{"y_position", Value(300)}, {"text", Value("CREDITS_THANKS")}, {"font", Value("Comic_Book.ttf")},
                        {"font_size", Value(24)}};
    // The settings are read back, given this one entry and written whole, so the file's other
    // entries stay in place.
    meta["credits"] = Value(ValueMap{{"texts", Value(engine::ValueVector{Value(line)})}});
    writeAssetPlist("metagame_settings.plist", meta);
    BQComicOutro* outro = open(comic(2, true));
    step(1.6f);
    outro->endComic();
    EXPECT_EQ(outro->getComicObject(), nullptr) << "the page goes at once";
    const std::vector<BQUIMapOptionsCredits*> credits = childrenOf<BQUIMapOptionsCredits>();
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_TRUE(credits[0]->isEnding());
    EXPECT_EQ(credits[0]->getLocalZOrder(), 10);
    // Twice as long as an outro without credits takes to bring its door, so a door of its own
    // would be seen by now.
    step(2.0f);
    EXPECT_TRUE(childrenOf<BQLoadingLayer>().empty()) << "no door of the outro's own";
    EXPECT_EQ(childrenOf<BQComicOutro>().size(), 1u);
    postCreditsEnd();
    EXPECT_TRUE(childrenOf<BQUIMapOptionsCredits>().empty()) << "the ended credits go";
    // The first outro stays on the scene under the new comic, hence two. Both have z-order 10, so
    // the one added later comes second.
    std::vector<BQComicOutro*> comics = childrenOf<BQComicOutro>();
    ASSERT_EQ(comics.size(), 2u);
    BQComicOutro* next = comics[1];
    EXPECT_EQ(next->getPageCount(), 1);
    EXPECT_EQ(next->getLocalZOrder(), 10);
    EXPECT_EQ(scene->getComic(), next);
    // The same event again must find nobody waiting for it; otherwise a third comic would appear.
    postCreditsEnd();
    EXPECT_EQ(childrenOf<BQComicOutro>().size(), 2u) << "one comic for one end";
    // The new comic has its own 1.5 s before the first page, then ends without credits. The single
    // door counted at the end is therefore its own.
    step(1.6f);
    next->endComic();
    step(1.05f);
    EXPECT_EQ(childrenOf<BQLoadingLayer>().size(), 1u) << "the comic after the credits leaves for the map";
}

// Two ways of having nothing to play: no credits entry at all, and one whose page list is empty.
// Both must log the error, show no credits and leave by the door.
TEST_F(BQComicOutroGLTest, CreditsWithoutAPlayableCreditsComicEndLikeAnOutroWithoutThem)
{
    const struct {
        const char* name;
        ValueMap entry;
    } cases[] = {{"none", ValueMap{}}, {"no pages", ValueMap{{"credits", Value(comic(0, false))}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runLevel(c.entry);
        BQComicOutro* outro = open(comic(1, true));
        step(1.6f);
        // Only endComic runs while the output is captured, and the capture is finished before the
        // checks, so the log holds just what the ending printed.
        bqtest::CaptureStdout out;
        outro->endComic();
        const std::string log = out.finish();
        EXPECT_NE(log.find("ERROR: BQComicOutro: the level's comics have no playable \"credits\" comic"), std::string::npos)
            << log;
        EXPECT_TRUE(childrenOf<BQUIMapOptionsCredits>().empty());
        EXPECT_TRUE(outro->isFinished());
        step(1.05f);
        EXPECT_EQ(childrenOf<BQLoadingLayer>().size(), 1u) << "the fade and the door instead of a black screen";
    }
}

// The first check is at 1.45 s, before a first page would be due, and the second at 1.55 s, after
// it. The door needs another second, so it is looked for at 2.55 s.
TEST_F(BQComicOutroGLTest, AnOutroWithoutPagesEndsWhereItsFirstPageWouldCome)
{
    runLevel(ValueMap{});
    BQComicOutro* outro = open(comic(0, false));
    step(1.45f);
    EXPECT_FALSE(outro->isFinished());
    step(0.1f);
    EXPECT_TRUE(outro->isFinished());
    step(1.0f);
    EXPECT_EQ(childrenOf<BQLoadingLayer>().size(), 1u) << "the door back to the map";
}

} // namespace
