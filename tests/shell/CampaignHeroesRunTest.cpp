// The campaign as a player plays it with each hero of the hero room taken into battle: in one save folder per
// hero, level 0 with its tutorial's taps, then levels 1 and 2 with their towers, then level 1 again as the heroic
// and the iron challenge. Every level is won, and no run logs an error. Three heroes' campaigns run side by side
// in each of five suites.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// One level of the campaign: its number, game mode and the fixture script a player's taps and builds follow.
struct Step {
    const char* level;
    const char* mode;
    const char* script;
};

const Step kCampaign[] = {
    {"0", "campaign", "level0_first_try.txt"}, {"1", "campaign", "level1_defended.txt"},
    {"2", "campaign", "level2_defended.txt"},  {"1", "heroic", "level1_defended.txt"},
    {"1", "iron", "level1_defended.txt"},
};

// Heroes a suite, their campaigns at once.
constexpr std::size_t kHeroesPerSuite = 3;

// The hero units the sample content's hero room lists.
std::vector<std::string> roomHeroes()
{
    const ValueMap metagame = engine::FileUtils::getInstance()->getValueMapFromFile(
        std::string(BQ_SOURCE_ASSETS) + "BQ7/Settings/metagame_settings.plist");
    std::vector<std::string> units;
    for (const Value& character : at(at(metagame, "heroes").asValueMap(), "characters").asValueVector()) {
        units.push_back(at(character.asValueMap(), "unit").asString());
    }
    return units;
}

// The suite's parameter: the index of its first hero in the room's list.
class CampaignHeroesRunTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // Plays the campaign with the hero; what went wrong, one line each.
    std::vector<std::string> playCampaign(const std::string& hero)
    {
        std::vector<std::string> faults;
        const std::string save = _dir.file(hero + "_save");
        int index = 0;
        for (const Step& step : kCampaign) {
            const std::string name = hero + "_" + std::to_string(index++);
            const std::string what = hero + " on level " + step.level + " (" + step.mode + "): ";
            const int status = bqtest::runGame(
                {"--headless", "--level", step.level, "--mode", step.mode, "--seed", "7", "--hero", hero,
                 "--save-dir", save, "--script", std::string(BQ_SOURCE_DIR "/tests/fixtures/levels/") + step.script,
                 "--report", _dir.file(name + ".plist")},
                _dir.file(name + "_output.txt"));
            const std::string output = bqtest::TempDir::read(_dir.file(name + "_output.txt"));
            if (status != 0) faults.push_back(what + "exit " + std::to_string(status) + "\n" + output);
            const std::size_t error = output.find("ERROR");
            if (error != std::string::npos) faults.push_back(what + output.substr(error, output.find('\n', error) - error));
            const ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
            if (at(report, "errors").asInt() != 0) faults.push_back(what + "errors in the report");
            if (at(report, "outcome").asString() != "victory") {
                faults.push_back(what + "ended " + at(report, "outcome").asString());
                break;
            }
        }
        return faults;
    }

    bqtest::TempDir _dir;
};

TEST_P(CampaignHeroesRunTest, EachHeroWinsTheCampaignAndItsChallengesWithoutAnError)
{
    const std::vector<std::string> all = roomHeroes();
    ASSERT_EQ(all.size(), 5 * kHeroesPerSuite);
    const std::vector<std::string> heroes(all.begin() + static_cast<std::ptrdiff_t>(GetParam()),
                                          all.begin() + static_cast<std::ptrdiff_t>(GetParam() + kHeroesPerSuite));
    std::vector<std::vector<std::string>> faults(heroes.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        threads.emplace_back([&, i] { faults[i] = playCampaign(heroes[i]); });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        SCOPED_TRACE(heroes[i]);
        for (const std::string& fault : faults[i]) ADD_FAILURE() << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(First, CampaignHeroesRunTest, ::testing::Values(0 * kHeroesPerSuite));
INSTANTIATE_TEST_SUITE_P(Second, CampaignHeroesRunTest, ::testing::Values(1 * kHeroesPerSuite));
INSTANTIATE_TEST_SUITE_P(Third, CampaignHeroesRunTest, ::testing::Values(2 * kHeroesPerSuite));
INSTANTIATE_TEST_SUITE_P(Fourth, CampaignHeroesRunTest, ::testing::Values(3 * kHeroesPerSuite));
INSTANTIATE_TEST_SUITE_P(Fifth, CampaignHeroesRunTest, ::testing::Values(4 * kHeroesPerSuite));

} // namespace
