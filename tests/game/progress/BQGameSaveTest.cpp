#include "game/progress/BQGameSave.h"

#include "engine/foundation/FileUtils.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using engine::Value;

namespace {

class BQGameSaveTest : public bqtest::GameTest {};

TEST_F(BQGameSaveTest, ANewStoreStartsInEnglishWithProfileTwoAndNoFlags)
{
    BQGameSave* save = BQGameSave::getInstance();
    EXPECT_EQ(save->getLanguage(), 0);
    EXPECT_EQ(save->getProfile(), 2);
    EXPECT_FALSE(save->isSaveRequested());
    EXPECT_FALSE(save->isTutorialViewed());
    EXPECT_FALSE(save->getUnlockTowerShowed());
    EXPECT_FALSE(save->isMusicMuted());
    EXPECT_FALSE(save->isFxMuted());
    EXPECT_EQ(save->getGlobalConfigurationValue("victory_count").getType(), Value::Type::NONE);
}

TEST_F(BQGameSaveTest, ARequestedSaveHappensOnceAndClearsTheRequest)
{
    BQGameSave* save = BQGameSave::getInstance();
    {
        bqtest::CaptureStdout out;
        save->save();
        EXPECT_EQ(out.finish(), "");
    }
    save->setSaveRequested(true);
    {
        bqtest::CaptureStdout out;
        save->save();
        EXPECT_NE(out.finish().find("BQGameSave: save requested"), std::string::npos);
    }
    EXPECT_FALSE(save->isSaveRequested());
}

TEST_F(BQGameSaveTest, GlobalConfigurationIsWrittenToItsOwnFileOnEveryChange)
{
    BQGameSave* save = BQGameSave::getInstance();
    save->setGlobalConfigurationValue("defeat_count", Value(1));
    EXPECT_EQ(save->getGlobalConfigurationValue("defeat_count").asInt(), 1);
    const engine::ValueMap file = engine::FileUtils::getInstance()->getValueMapFromFile(
        writablePath() + "globalConfiguration.plist");
    EXPECT_TRUE(bqtest::sameMap(file, {{"profile", Value(2)}, {"defeat_count", Value(1)}}));
}

TEST_F(BQGameSaveTest, ChangingTheLanguageReloadsTheTexts)
{
    engine::FileUtils::getInstance()->addSearchPath("BQ7/Localization");
    writeAsset("BQ7/Localization/Localized_en", "\"PLAY\" = \"Play\";\n");
    writeAsset("BQ7/Localization/Localized_fr", "\"PLAY\" = \"Jouer\";\n");
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Play");

    // Setting the same language again keeps the table.
    writeAsset("BQ7/Localization/Localized_en", "\"PLAY\" = \"Start\";\n");
    BQGameSave::getInstance()->setLanguage(0);
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Play");

    BQGameSave::getInstance()->setLanguage(3);
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Jouer");
    BQGameSave::getInstance()->setLanguage(0);
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Start");
}

} // namespace
