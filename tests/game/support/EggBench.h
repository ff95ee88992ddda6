// The easter-egg bench: the level-object bench with a few more things the stage's touchable objects use: the
// achievements they count on by their fixed places in the store, three paths (the third 600 points up), the
// unit "draugr", and short animations of their own ("egg_a" to "egg_e" 0.2 s each, "egg_f" 0.3 s).
#pragma once

#include "engine/foundation/FileUtils.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "tests/game/support/ObjectBench.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bqtest {

class EggBench : public ObjectBench {
protected:
    static constexpr float kThirdPathY = 600.0f;

    void SetUp() override
    {
        ObjectBench::SetUp();
        for (float y : {250.0f, kThirdPathY}) {
            BQPath::Subpaths subpaths;
            for (float offset : {0.0f, 12.0f, -12.0f}) {
                auto nodes = std::make_shared<BQPath::Nodes>();
                for (int n = 0; n < kPathNodes; ++n) nodes->emplace_back(100.0f + kNodeSpacing * n, y + offset);
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
        for (const char* name : {"egg_a", "egg_b", "egg_c", "egg_d", "egg_e"}) addAnimation(name, 6);
        addAnimation("egg_f", 9);
    }

    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        engine::ValueMap meta = files->getValueMapFromFile(assetRoot() + "metagame_settings.plist");
        engine::ValueMap achievements = meta["achievements"].asValueMap();
        engine::ValueVector data = achievements["data"].asValueVector();
        for (const auto& [id, needed] : eggAchievements()) {
            data.emplace_back(engine::ValueMap{{"id", engine::Value(id)},
                                               {"quantity_needed", engine::Value(needed)},
                                               {"reward", engine::Value(0)}});
        }
        achievements["data"] = engine::Value(data);
        meta["achievements"] = engine::Value(achievements);
        writeAssetPlist("metagame_settings.plist", meta);
        engine::ValueMap units = files->getValueMapFromFile(assetRoot() + "units_settings.plist");
        engine::ValueMap kinds = units["units"].asValueMap();
        kinds["draugr"] = engine::Value(engine::ValueMap{{"health", engine::Value(10)}, {"speed", engine::Value(1.0f)}});
        units["units"] = engine::Value(kinds);
        writeAssetPlist("units_settings.plist", units);
    }

    // Identifier and needed quantity: the hold-the-door 40, the bones 41, the dancer 50, the bear doors 51,
    // the lantern 52, and the character grounds'.
    static std::vector<std::pair<std::string, int>> eggAchievements()
    {
        return {{"BQ7_ACHIEVEMENT_HODOR", 3},           {"BQ7_ACHIEVEMENT_BONEHART", 3},
                {"BQ7_ACHIEVEMENT_GROOT", 5},           {"BQ7_ACHIEVEMENT_GUMMY_BEARS", 100},
                {"BQ7_ACHIEVEMENT_DARK_SIDE", 5},       {"BQ7_ACHIEVEMENT_THE_GILLMAN", 5},
                {"BQ7_ACHIEVEMENT_KERMIT", 10},         {"BQ7_ACHIEVEMENT_THE_THING", 5},
                {"BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR", 5},  {"BQ7_ACHIEVEMENT_GOLLUM", 5},
                {"BQ7_ACHIEVEMENT_GLYPTODON", 3},       {"BQ7_ACHIEVEMENT_OLAF", 5},
                {"BQ7_ACHIEVEMENT_MADAGASCAR", 5},      {"BQ7_ACHIEVEMENT_HORN", 5}};
    }
};

} // namespace bqtest
