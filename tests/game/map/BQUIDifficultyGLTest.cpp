// The difficulty choice on the map: four portraits dropping in over the backdrop, a choice that sets the
// difficulty once and gives the opener its place back, the locked impossible portrait, and the first-time line.
#include "game/map/BQUIDifficulty.h"

#include "engine/foundation/EventListenerCustom.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameDifficulty.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using bqtest::TouchPhase;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// Adds the portrait sheet, a known starting difficulty and a counter of change events to the map
// fixture. The tests use the counter to tell a choice that was made once from one made twice or
// not at all.
class BQUIDifficultyGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        writeSheet("difficulty.plist", "difficulty.png",
                   {{"difficulty_portraits_background.png", 266, 300},
                    {"difficulty_portraits_background_selected.png", 266, 300},
                    {"difficulty_portraits_0001.png", 266, 300},
                    {"difficulty_portraits_0002.png", 266, 300},
                    {"difficulty_portraits_0003.png", 266, 300},
                    {"difficulty_portraits_0004.png", 266, 300},
                    {"difficulty_portraits_0005.png", 266, 300},
                    {"difficulty_portraits_info_icon.png", 30, 30}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("difficulty.plist");
        // Set before the listener is added, so this call cannot be counted and changes starts each
        // test at 0.
        BQGameDifficulty::getInstance()->setDifficulty(1);
        auto* heard = engine::EventListenerCustom::create("on_difficulty_change", [this](engine::EventCustom*) {
            ++changes;
        });
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(heard, 1);
    }

    // Opened over the map the way a flag or the briefing opens it, with a stand-in opener as the current menu.
    BQUIDifficulty* open(BQMapScene* map, bool showInfo)
    {
        // The map owns the opener once it is added, so the raw pointer stays good while the map
        // holds it. It must be the current menu before the dialog is created, since that is the
        // menu the dialog gives the place back to when it closes. A null dialog is returned as it
        // is, for the test's own assertion.
        opener = engine::Node::create();
        map->addChild(opener);
        map->setCurrentMenu(opener);
        BQUIDifficulty* dialog = BQUIDifficulty::create(showInfo);
        if (dialog != nullptr) map->addChildToUILayer(dialog, 4);
        return dialog;
    }

    engine::Node* opener = nullptr;
    // Number of "on_difficulty_change" events heard since SetUp.
    int changes = 0;
};

// Watches the portraits drop in, then makes a choice with two taps and follows the dialog until it
// is gone.
TEST_F(BQUIDifficultyGLTest, ChoosingHardSetsItOnceAndGivesTheOpenerItsPlaceBack)
{
    BQMapScene* map = runMap();
    BQUIDifficulty* dialog = open(map, false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(map->getCurrentMenu(), dialog);
    ASSERT_EQ(dialog->getItems().size(), 4u);
    EXPECT_EQ(dialog->getInfoLabel(), nullptr) << "only the first-time prompt";
    EXPECT_EQ(dialog->getInfoIcon(), nullptr);
    // Portrait 4 starts 0.2664 s after opening and settles 80 points lower.
    bqtest::stepSeconds(0.26f);
    // At 0.26 s the fourth portrait is still at its start, 185 + 80 = 265, while the first is
    // already on its way down. That shows the portraits start one after another.
    EXPECT_EQ(dialog->getItems().at(3)->getPosition(), Vec2(750.0f, 265.0f));
    EXPECT_LT(dialog->getItems().at(0)->getPosition().y, 265.0f);
    bqtest::stepSeconds(0.3f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(dialog->getItems().at(k)->getPosition().y, 185.0f, 0.01f) << k;
        EXPECT_EQ(dialog->getItems().at(k)->getOpacity(), 255) << k;
    }
    EXPECT_EQ(dialog->getTitleLabel()->getOpacity(), 255);
    EXPECT_FALSE(map->isMenuOpen()) << "the opener's state is left alone";

    // A tap outside the portraits does nothing.
    bqtest::tapScreenPoint(Vec2(512, 700));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(map->getCurrentMenu(), dialog);

    // The spot is worked out once and both taps follow with no time step between them, so the
    // second arrives while the dialog is already closing. It may bounce the portrait but must not
    // post a second change.
    const Vec2 hard = middleOf(dialog->getItems().at(2)->getFrame());
    bqtest::tapScreenPoint(hard);
    bqtest::tapScreenPoint(hard);
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), 2);
    EXPECT_EQ(changes, 1) << "two quick taps choose once";
    EXPECT_EQ(std::count(sounds->played.begin(), sounds->played.end(), "generic_button"), 2) << "both taps bounce";
    EXPECT_TRUE(dialog->isClosing());
    // Closing takes the dialog out of its parent, which could free it. The reference keeps it
    // valid for the getParent() check and is released at the end.
    dialog->retain();
    bqtest::stepSeconds(0.5f);
    EXPECT_EQ(dialog->getParent(), nullptr) << "gone once the backdrop has faded";
    EXPECT_EQ(map->getCurrentMenu(), opener);
    dialog->release();
}

// Two ways to end up without a choice: a tap on a locked portrait, which leaves the dialog open,
// and the back key, which closes it. Both must leave the difficulty at the 1 set in SetUp.
TEST_F(BQUIDifficultyGLTest, TheBackKeyClosesItWithoutAChoiceAndTheLockedImpossibleOnlyBounces)
{
    BQMapScene* map = runMap();
    BQUIDifficulty* dialog = open(map, false);
    ASSERT_NE(dialog, nullptr);
    bqtest::stepSeconds(0.6f);
    // Items are in order of difficulty, counted from 0, so index 3 is the impossible one. It is
    // locked here because no save data has enabled it.
    BQUIDifficultyItem* impossible = dialog->getItems().at(3);
    EXPECT_FALSE(impossible->isEnabled());
    bqtest::tapScreenPoint(middleOf(impossible->getFrame()));
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(dialog->isClosing());
    EXPECT_EQ(std::count(sounds->played.begin(), sounds->played.end(), "generic_button"), 1) << "the press feedback";

    map->onBackKey();
    EXPECT_TRUE(dialog->isClosing());
    bqtest::stepSeconds(0.5f);
    // The opener gets its place back after the back key just as it does after a choice.
    EXPECT_EQ(map->getCurrentMenu(), opener);
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), 1);
    EXPECT_EQ(changes, 0);
}

TEST_F(BQUIDifficultyGLTest, TheFirstTimePromptsLineHasItsIconFiftyPointsLeftOfTheTextAndTheUnlockedImpossible)
{
    // Loaded before the dialog is opened, so that the fourth portrait is built unlocked and
    // difficulty 3 is already in use.
    BQGameDifficulty::getInstance()->loadSaveData({{"difficulty", Value(3)}, {"impossible_difficulty_enabled", Value(true)}});
    BQMapScene* map = runMap();
    BQUIDifficulty* dialog = open(map, true);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getInfoLabel(), nullptr);
    ASSERT_NE(dialog->getInfoIcon(), nullptr);
    const float width = dialog->getInfoLabel()->getBoundingBox().size.width;
    EXPECT_GT(width, 0.0f);
    // The text is centred at 512, so its left edge is 512 - width / 2 and the icon stands 50
    // further left, at 462 - width / 2. A text 200 wide would start at 412 with the icon at 362.
    EXPECT_FLOAT_EQ(dialog->getInfoIcon()->getPosition().x, 462.0f - width / 2.0f);
    EXPECT_FLOAT_EQ(dialog->getInfoLabel()->getBoundingBox().getMinX() - dialog->getInfoIcon()->getPosition().x, 50.0f);
    BQUIDifficultyItem* impossible = dialog->getItems().at(3);
    EXPECT_TRUE(impossible->isEnabled());
    bqtest::stepSeconds(0.6f);
    bqtest::tapScreenPoint(middleOf(impossible->getFrame()));
    // Choosing the value already in use still posts the change event, so a listener cannot take
    // the event as proof that the value differs.
    EXPECT_EQ(changes, 1) << "the difficulty in use is chosen again";
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), 3);
}

} // namespace
