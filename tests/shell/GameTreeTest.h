// Fixture of the shell's tests: a small game under the asset root, as a launch finds it. Its asset lists
// hold empty groups but for the HUD's sheet in "common" and the stage picture in "level_1", so a picture
// shows whether the road loaded them; level 1 has one short path and one wave; sprites are SD.
#pragma once

#include "tests/game/support/GameGLTest.h"

#include <cstdint>
#include <string>

namespace bqtest {

class GameTreeTest : public GameGLTest {
protected:
    static constexpr std::uint32_t kHudColor = 0xC020A0FF;
    static constexpr std::uint32_t kStageColor = 0x2080C0FF;
    static constexpr const char* kLevelList = "BQ7/Scenes/gameScene.common.assets.plist";
    static constexpr const char* kLoadingList = "BQ7/Scenes/loadingScene.assets.plist";

    void SetUp() override;

    // The level's asset list, with or without its "level_1" group.
    void writeLevelList(bool withLevelGroup) const;
    void removeAsset(const std::string& relative) const;
};

} // namespace bqtest
