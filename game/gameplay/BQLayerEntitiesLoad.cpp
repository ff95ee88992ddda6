// BQLayerEntities: loading a level from its data file and the mode file of the game mode.
#include "game/gameplay/BQLayerEntities.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerTop.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLevelDataCheck.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCODeathRayCoils.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/skills/BQSkillTowerBuild.h"

#include <climits>
#include <cmath>
#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Handed to BQUtils::isInRange with the holder's position, and tested against the centre node of a
// path only.
constexpr int kHolderCacheRange = 350;
// Index of the upgrade that decides in loadDefenseFlags where the settings of a defense flag come
// from. It is looked up once per loadObjects call and passed down.
constexpr int kDeathRayCoilsUpgrade = 6;

// An empty list passes too: it counts as present, so the callers report only a value that is no
// list.
bool isList(const Value& value)
{
    return value.getType() == Value::Type::VECTOR;
}

bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

// The level's files and required keys are data errors when missing: logged, and the element left out.
void dataError(int level, const char* what)
{
    engine::log("ERROR: BQLayerEntities::loadLevel: level %d: %s", level, what);
}

// An empty map is the single sign of failure, whether the name was empty, the file was not found
// or it held no map. The empty name returns without a message because loadLevel has already logged
// the bad game mode.
ValueMap readLevelFile(const std::string& name)
{
    if (name.empty()) return ValueMap();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    if (path.empty()) {
        engine::log("ERROR: BQLayerEntities::loadLevel: no file %s", name.c_str());
        return ValueMap();
    }
    ValueMap map = files->getValueMapFromFile(path);
    if (map.empty()) engine::log("ERROR: BQLayerEntities::loadLevel: %s holds no map", name.c_str());
    return map;
}

// A point entry {"x", "y"}; false (logged) when the map lacks it.
bool readPoint(const ValueMap& map, const char* key, const char* owner, Vec2& point)
{
    const Value& value = BQUtils::getValue(map, key);
    if (!isMap(value)) {
        engine::log("ERROR: BQLayerEntities::loadLevel: %s without \"%s\"", owner, key);
        return false;
    }
    // The output is written only on success. loadHolders relies on this for "rally_point": it
    // ignores the result and goes on with the default point it passed in.
    point = BQUtils::getVec2(value.asValueMap());
    return true;
}

// The kinds of value an "inherited_config" may carry into a unit's settings.
bool isInheritable(Value::Type type)
{
    switch (type) {
        case Value::Type::INTEGER:
        case Value::Type::UNSIGNED:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
        case Value::Type::BOOLEAN:
        case Value::Type::STRING:
        case Value::Type::VECTOR:
        case Value::Type::MAP:
            return true;
        // A value without content ends here, so loadUnitObject keeps the unit's own setting
        // instead of blanking it.
        default:
            return false;
    }
}

// The level's colour entries give three channels, so the alpha is fixed at 255.
engine::RGBAByteColor opaque(const ValueMap& color)
{
    return engine::RGBAByteColor(BQUtils::getColor3B(color), 255);
}

} // namespace

// Level 12 gives "level12_data.plist".
std::string BQLayerEntities::getLevelDataFileName(int level)
{
    return "level" + std::to_string(level) + "_data.plist";
}

// The game mode is the index into the suffix table, so the order of the table must follow the mode
// numbers 0 to 2. Level 7 in mode 1 gives "level7_heroic.plist".
std::string BQLayerEntities::getLevelModeFileName(int level, int gameMode)
{
    static const char* const kSuffixes[] = {"_campaign.plist", "_heroic.plist", "_iron.plist"};
    // The bounds are tested before the table is read. The empty name makes readLevelFile return an
    // empty map, which in turn stops loadLevel.
    if (gameMode < 0 || gameMode > 2) return std::string();
    return "level" + std::to_string(level) + kSuffixes[gameMode];
}

// Spreads the level's gems over its waves in whole numbers. With 103 gems, a multiplier of 1.5 and
// 7 waves the product 154.5 becomes 154, is cut to 150, and each wave gets 21; the remaining 3 are
// dropped.
int BQLayerEntities::getGemsPerWave(int gems, float multiplier, int waves)
{
    // Guards the division below; a level whose waves were all refused gives no gems.
    if (waves <= 0) return 0;
    // A multiplier that is NaN, infinite, zero or negative counts as 1, so a bad remote value
    // cannot take the level's gems away.
    if (!std::isfinite(multiplier) || multiplier <= 0.0f) multiplier = 1.0f;
    // INT_MAX as a float rounds up to 2147483648, which no int holds, hence the >= below. The next
    // smaller float, 2147483520, still converts.
    const float product = static_cast<float>(gems) * multiplier;
    // Beyond the integers the product saturates rather than wrapping.
    const int total = product >= static_cast<float>(INT_MAX) ? INT_MAX
                      : product <= static_cast<float>(INT_MIN) ? INT_MIN
                                                               : static_cast<int>(product);
    // Evaluated from left to right: the first integer division cuts the total to a multiple of 5,
    // and only then is it shared among the waves. Regrouping the factors changes the result.
    return total / 5 * 5 / waves;
}

// Reads both files, refuses the level as a whole if its basic parts are absent, and then fills the
// layer and the scene step by step. Past that point a bad element is logged and left out while the
// rest still loads. Paths come first because holder caches, scales and inactive paths refer to
// them.
void BQLayerEntities::loadLevel(int level)
{
    // The loading steps append to what the layer holds, so a second run would add the paths and
    // towers again.
    if (_levelLoaded) {
        engine::log("ERROR: BQLayerEntities::loadLevel: a level is loaded already");
        return;
    }
    const int gameMode = BQGameProgress::getInstance()->getGameMode();
    const std::string modeName = getLevelModeFileName(level, gameMode);
    // No return is needed here: the empty name yields an empty mode map, and the common test below
    // ends the load.
    if (modeName.empty()) {
        engine::log("ERROR: BQLayerEntities::loadLevel: no mode file for game mode %d", gameMode);
    }
    const std::string dataName = getLevelDataFileName(level);
    const ValueMap data = readLevelFile(dataName);
    const ValueMap mode = readLevelFile(modeName);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without these nothing of the level can run: it stays empty.
    if (data.empty() || mode.empty() || !isList(BQUtils::getValue(data, "paths")) ||
        !isList(BQUtils::getValue(mode, "waves")) || scene == nullptr) {
        engine::log("ERROR: BQLayerEntities::loadLevel: level %d not loaded (needs both files, \"paths\", "
                    "\"waves\" and a gameplay scene)", level);
        return;
    }
    // Numbers that must be finite and within bounds are checked here, each bad entry left out (logged).
    const BQLevelDataCheck dataCheck(dataName);
    // Each checker carries the name of its file. Where a value may come from either file, the code
    // below picks the checker of the file that supplied it, so that messages name the right one.
    const BQLevelDataCheck modeCheck(modeName);
    int refusedPaths = 0;
    const ValueVector paths = dataCheck.paths(data.at("paths").asValueVector(), &refusedPaths);
    // Refused entries still count in the returned list, so equal numbers mean that none is usable.
    // With 3 entries and 2 refused the level loads; an empty "paths" list also passes, since
    // nothing was refused.
    if (refusedPaths > 0 && refusedPaths == static_cast<int>(paths.size())) {
        engine::log("ERROR: BQLayerEntities::loadLevel: level %d not loaded: no path of %s is left", level,
                    dataName.c_str());
        return;
    }
    // Set only after the tests that refuse the whole level, so a refused load leaves the layer
    // open to another call. Errors further down do not reset it.
    _levelLoaded = true;

    // The mode file may name the holder list to use; without "key_towers_data" the list is
    // "towers". The same key is then looked up in both files.
    const Value& holderKeyValue = BQUtils::getValue(mode, "key_towers_data");
    const std::string holderKey = holderKeyValue.getType() != Value::Type::NONE ? holderKeyValue.asString() : "towers";
    const Value& dataHolders = BQUtils::getValue(data, holderKey);
    const Value& modeHolders = BQUtils::getValue(mode, holderKey);
    const bool holdersInData = dataHolders.getType() != Value::Type::NONE;
    // The data file's list wins. The mode file's list under the same key then serves as overrides
    // by tag; if the data file has no such list, the mode file's list is passed to loadHolders in
    // both roles.
    const Value& holders = holdersInData ? dataHolders : modeHolders;
    if (!isList(holders)) dataError(level, ("no holder list \"" + holderKey + "\"").c_str());
    const Value& modeGrid = BQUtils::getValue(mode, "grid");
    // Here the mode file wins over the data file, the reverse of the holder list.
    const Value& grid = modeGrid.getType() != Value::Type::NONE ? modeGrid : BQUtils::getValue(data, "grid");
    if (grid.asValueVector().empty()) dataError(level, "no \"grid\" with a cell");
    // Must be set before loadHolders, which falls back on it for a holder without "terrain".
    _defaultTerrain = BQUtils::getValue(data, "terrain").asInt();
    const ValueMap music = BQUtils::getValue(data, "music").asValueMap();

    if (BQUtils::hasValue(data, "ambience_sounds")) {
        // Copied into the layer because the loop below writes into the entries, while the loaded
        // file stays const.
        _ambienceSounds = data.at("ambience_sounds").asValueVector();
        for (Value& entry : _ambienceSounds) {
            ValueMap& sound = entry.asValueMap();
            // Each sound draws its own cooldown between its two limits, so sounds with the same
            // limits need not start with the same wait.
            sound["cooldown"] = Value(BQUtils::randomUniform(BQUtils::getValue(sound, "cooldown_min").asFloat(),
                                                             BQUtils::getValue(sound, "cooldown_max").asFloat()));
        }
    }

    // Has to run before loadHolders, which ends by walking all paths to fill the holder caches.
    loadPaths(paths);
    loadLevelWaves(mode, modeCheck);
    loadHolders((holdersInData ? dataCheck : modeCheck).holders(holders.asValueVector(), holderKey),
                modeHolders.asValueVector());
    setAStar(BQAStar::create(grid.asValueVector()));
    // A grid without cells was reported above, so this message is kept for a grid that has cells
    // but was not accepted.
    if (!grid.asValueVector().empty() && (_aStar == nullptr || _aStar->getGrid() == nullptr)) {
        engine::log("ERROR: BQLayerEntities::loadLevel: %s: \"grid\" refused; the level has no path-finding grid",
                    (modeGrid.getType() != Value::Type::NONE ? modeName : dataName).c_str());
    }

    if (BQUtils::hasValue(mode, "uncount_waves")) {
        setUncountedWaves(mode.at("uncount_waves").asInt());
        scene->refreshWaveCounter();
    }
    const Value& waveFlags = BQUtils::getValue(data, "waveFlags");
    if (!isList(waveFlags)) dataError(level, "no \"waveFlags\" list");
    scene->addWaveFlags(dataCheck.waveFlags(waveFlags.asValueVector()));
    if (!music.empty()) {
        // Each track is replaced only if the level names it; otherwise the field keeps its value.
        if (BQUtils::hasValue(music, "battle")) _battleMusic = music.at("battle").asString();
        if (BQUtils::hasValue(music, "preBattle")) _preBattleMusic = music.at("preBattle").asString();
    }
    if (BQUtils::hasValue(data, "objects")) {
        loadObjects(dataCheck.objects(data.at("objects").asValueVector(), "objects"));
        // The segments were added by loadPaths. The search for decos runs after the data file's
        // objects are placed and before those of the mode file are loaded.
        _pathSegmentController.findDecos(scene->getTopLayer(), this, scene->getDecalsLayer());
    }
    if (BQUtils::hasValue(mode, "objects")) loadObjects(modeCheck.objects(mode.at("objects").asValueVector(), "objects"));

    scene->setSouls(BQUtils::getValue(data, "souls").asInt());
    const bool heroInData = BQUtils::hasValue(data, "hero_position");
    // The data file wins over the mode file. If the point is absent or refused, _heroPosition is
    // not touched.
    const Value& heroPosition = heroInData ? data.at("hero_position") : BQUtils::getValue(mode, "hero_position");
    if (!isMap(heroPosition)) {
        dataError(level, "no \"hero_position\"");
    } else if ((heroInData ? dataCheck : modeCheck).point(heroPosition, "\"hero_position\"", "the hero stands at the origin")) {
        _heroPosition = BQUtils::getVec2(heroPosition.asValueMap());
    }
    _pathsWidth = dataCheck.pathsWidth(BQUtils::getValue(data, "paths_width").asValueMap());
    if (BQUtils::hasValue(data, "paths_scale")) {
        // The keys of "paths_scale" are path indexes, so the paths must be in place by now.
        applyPathsScale(dataCheck.pathsScale(data.at("paths_scale").asValueMap()));
    }
    if (BQUtils::hasValue(data, "paths_inactive")) deactivatePaths(data.at("paths_inactive").asValueVector());
    if (BQUtils::hasValue(data, "back_color")) loadBackground(data.at("back_color").asValueMap());
    if (BQUtils::hasValue(data, "snow")) {
        if (isMap(data.at("snow"))) {
            scene->createSnowParticles(data.at("snow").asValueMap());
        } else {
            dataError(level, "\"snow\" is not a map");
        }
    }
    _heroStageLevel = BQGameHeroes::getInstance()->getHeroStageLevel(level);
    if (BQUtils::hasValue(data, "achievements_to_reset")) {
        BQGameAchievements::getInstance()->resetProgress(data.at("achievements_to_reset"));
    }
    if (BQUtils::hasValue(data, "achievements_on_win")) _achievementsOnWin = data.at("achievements_on_win");
    scene->setTutorialLevel(BQUtils::getValue(data, "tutorial").asBool());

    if (BQUtils::hasValue(mode, "pan_bounds")) {
        const ValueMap& bounds = mode.at("pan_bounds").asValueMap();
        // All four values are required: a partial rectangle is logged and the scene's bounds stay
        // as they are.
        if (BQUtils::hasValue(bounds, "x") && BQUtils::hasValue(bounds, "y") && BQUtils::hasValue(bounds, "width") &&
            BQUtils::hasValue(bounds, "height")) {
            scene->setPanBounds(engine::Rect(static_cast<float>(bounds.at("x").asInt()),
                                             static_cast<float>(bounds.at("y").asInt()),
                                             static_cast<float>(bounds.at("width").asInt()),
                                             static_cast<float>(bounds.at("height").asInt())));
        } else {
            dataError(level, "\"pan_bounds\" needs \"x\", \"y\", \"width\" and \"height\"");
        }
    }
    const bool cameraInData = BQUtils::hasValue(data, "camera_position");
    const Value& camera = cameraInData ? data.at("camera_position") : BQUtils::getValue(mode, "camera_position");
    // The type is tested first, so a level without a camera entry starts at the origin without a
    // message, while a malformed point is reported by the checker.
    const bool cameraPoint = isMap(camera) && (cameraInData ? dataCheck : modeCheck)
                                                 .point(camera, "\"camera_position\"", "the camera starts at the origin");
    if (PanZoomLayer* panZoom = scene->getCamera()) {
        const ValueMap& placement = camera.asValueMap();
        // The camera is placed even without a usable point. In that case it gets the default
        // point, but "top" and "bottom" of the entry are still passed on.
        panZoom->placeCamera(cameraPoint ? BQUtils::getVec2(placement) : Vec2(),
                             BQUtils::getValue(placement, "top").asBool(),
                             BQUtils::getValue(placement, "bottom").asBool());
    }
    BQCommonObjectFactory::getInstance()->prepareForLevel(BQGameSettings::getInstance()->commonsSettings,
                                                          scene->getLevelFonts());
}

// Adds exactly one path per entry, even for a refused one, so entry 3 of the file becomes path 3
// of the layer. Everything that names a path by number depends on this.
void BQLayerEntities::loadPaths(const ValueVector& paths)
{
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const ValueMap& entry = paths[i].asValueMap();
        BQPath::Subpaths subpaths;
        for (const Value& subpath : BQUtils::getValue(entry, "subpaths").asValueVector()) {
            auto nodes = std::make_shared<BQPath::Nodes>();
            for (const Value& node : subpath.asValueVector()) {
                const ValueMap& point = node.asValueMap();
                nodes->emplace_back(BQUtils::getValue(point, "x").asFloat(), BQUtils::getValue(point, "y").asFloat());
            }
            subpaths.push_back(nodes);
        }
        // A path whose sub-paths differ in length would break every node query: it is refused. An inactive
        // path without nodes keeps its index, so that waves, flags and widths of the later paths keep theirs.
        std::shared_ptr<BQPath> path = BQPath::create(subpaths);
        if (path == nullptr) {
            engine::log("ERROR: BQLayerEntities::loadLevel: path entry %zu refused", i);
            // The replacement has three empty sub-paths because fillHolderCaches dereferences
            // sub-paths 0, 1 and 2 of every path without a test.
            path = BQPath::create({std::make_shared<BQPath::Nodes>(), std::make_shared<BQPath::Nodes>(),
                                   std::make_shared<BQPath::Nodes>()});
            path->setActive(false);
            addPath(path);
            continue;
        }
        // Read before addPath, when the count equals the index that the new path is about to get.
        const int index = getPathCount();
        addPath(path);
        const Value& metadataValue = BQUtils::getValue(entry, "metadata");
        if (!isMap(metadataValue)) {
            engine::log("ERROR: BQLayerEntities::loadLevel: path %d without \"metadata\"", index);
            // The path itself stays in use; it only goes without segments, protective zone and
            // secondary mark.
            continue;
        }
        const ValueMap& metadata = metadataValue.asValueMap();
        // Counting one sub-path is enough, since BQPath::create refuses sub-paths of different
        // lengths.
        const int nodes = static_cast<int>(path->getSubpath(0)->size());
        for (const Value& segment : BQUtils::getValue(metadata, "segments").asValueVector()) {
            ValueMap settings = segment.asValueMap();
            // One controller holds the segments of all paths, so each copy of the settings is
            // marked with the path it belongs to.
            settings["path"] = Value(index);
            // A stretch outside the path's nodes never holds a unit: a data fault to tell, not to guess at.
            if (BQUtils::hasValue(settings, "start") && BQUtils::hasValue(settings, "end")) {
                const int start = settings.at("start").asInt();
                const int end = settings.at("end").asInt();
                // The end node is inclusive. On a path of 20 nodes the last valid end is 19, so a
                // segment from 5 to 20 is logged; it is still added below.
                if (start < 0 || end >= nodes || start > end) {
                    engine::log("ERROR: BQLayerEntities::loadLevel: path %d: segment %d to %d lies outside its nodes "
                                "0 to %d", index, start, end, nodes - 1);
                }
            }
            _pathSegmentController.addSegment(settings);
        }
        if (BQUtils::hasValue(metadata, "protective_zone")) {
            const ValueMap& zone = metadata.at("protective_zone").asValueMap();
            // Both ends are needed; a zone with only one is logged and the path gets none.
            if (BQUtils::hasValue(zone, "start") && BQUtils::hasValue(zone, "end")) {
                path->setProtectiveZone(zone.at("start").asInt(), zone.at("end").asInt());
            } else {
                engine::log("ERROR: BQLayerEntities::loadLevel: path %d: \"protective_zone\" needs \"start\" and "
                            "\"end\"", index);
            }
        }
        if (BQUtils::hasValue(metadata, "secondary")) path->setSecondary(metadata.at("secondary").asBool());
    }
}

// Loads the waves, then the gold and gems that go with them. The caller must have made sure that
// "waves" is a list, since at() throws when the key is absent.
void BQLayerEntities::loadLevelWaves(const ValueMap& modeFile, const BQLevelDataCheck& check)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& customSpawners = BQUtils::getValue(modeFile, "custom_spawners");
    // Not fatal: the waves are still loaded, with whatever spawners the check returns for an empty
    // map.
    if (!isMap(customSpawners)) engine::log("ERROR: BQLayerEntities::loadLevel: no \"custom_spawners\" map");
    loadWaves(check.waves(modeFile.at("waves").asValueVector()), check.customSpawners(customSpawners.asValueMap()));
    const Value& gold = BQUtils::getValue(modeFile, "gold");
    // A refused amount adds nothing, so the scene's gold stays as it was.
    if (check.amount(gold, BQLevelDataCheck::kMaxGold, "\"gold\"", "the level starts without gold")) {
        scene->addGold(gold.asInt());
    }
    // Counted after loadWaves, so the gems are shared among the waves that were accepted rather
    // than those listed in the file. Without a wave manager the count is 0 and so are the gems per
    // wave.
    const int waves = _waveManager != nullptr ? static_cast<int>(_waveManager->getWaveCount()) : 0;
    scene->setGemsPerWave(getGemsPerWave(BQUtils::getValue(modeFile, "gems").asInt(),
                                         BQGameRemoteConfig::getInstance()->getLevelGemsMultiplier(), waves));
    scene->setIntroCutscene(BQUtils::getValue(modeFile, "intro_cutscene").asBool());
}

// Builds one tower per holder entry, with the type and skills replaced where an override has the
// same tag. Towers from overrides count as already built and are collected, because their skills
// are notified only after every holder and cache exists.
void BQLayerEntities::loadHolders(const ValueVector& holders, const ValueVector& overrides)
{
    const ValueMap& towerSettings = BQGameSettings::getInstance()->towersSettings;
    engine::Vector<BQTower*> prebuilt;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // The tag is the position in the list and is used up by skipped entries too. If entry 1 is
        // a dummy, entry 2 still gets tag 2, so the override tags keep matching.
        const int tag = static_cast<int>(i);
        ValueMap entry = holders[i].asValueMap();
        bool overridden = false;
        for (const Value& overrideValue : overrides) {
            const ValueMap& override = overrideValue.asValueMap();
            // The key is tested first so that an override without a tag is passed over. The first
            // match wins, because the loop breaks after it.
            if (!BQUtils::hasValue(override, "tag") || override.at("tag").asInt() != tag) continue;
            // The type always comes from the override, whereas the holder's own skills survive
            // unless the override brings a list of its own.
            entry["type"] = BQUtils::getValue(override, "type");
            if (BQUtils::hasValue(override, "skills")) entry["skills"] = override.at("skills");
            overridden = true;
            break;
        }
        const std::string type = BQUtils::getValue(entry, "type").asString();
        // Such an entry only takes up a tag; it builds nothing and is no error.
        if (type == "dummy_holder") continue;
        Vec2 position;
        Vec2 rallyPoint;
        const std::string owner = "holder " + std::to_string(tag);
        // A holder cannot do without a position and is left out. A rally point that is absent is
        // only logged, and the tower is built with the default one.
        if (!readPoint(entry, "position", owner.c_str(), position)) continue;
        readPoint(entry, "rally_point", owner.c_str(), rallyPoint);
        // Also protects the at(type) below, which would throw for an unknown type.
        if (!isMap(BQUtils::getValue(towerSettings, type))) {
            engine::log("ERROR: BQLayerEntities::loadLevel: holder %d of unknown type \"%s\"", tag, type.c_str());
            continue;
        }
        int terrain = BQUtils::getInt(entry, "terrain", _defaultTerrain);
        const int army = BQUtils::getInt(entry, "army", BQArmy::kPlayer);
        ValueMap settings = BQUtils::mergeValueMap(entry, towerSettings.at(type).asValueMap());
        // Only a tower that comes from an override has the swap of its soldiers switched off; the
        // holder's own settings are otherwise left as merged.
        if (overridden && isMap(BQUtils::getValue(settings, "soldiers"))) {
            settings["soldiers"].asValueMap()["swap"] = Value(false);
        }
        // The cache is still empty here; fillHolderCaches fills all of them in one pass after the
        // loop.
        addHolderCache(BQHolderCache::create(position));
        if (BQUtils::hasValue(settings, "override_terrain")) {
            terrain = BQUtils::getValue(entry, "override_terrain").asInt();
        }
        // A tower the level builds may be of a kind the player did not choose.
        loadTowerAssetsInPlay(type);
        BQTower* tower = BQTowerFactory::getInstance()->create(type, settings, terrain, position, rallyPoint, army);
        if (tower == nullptr) {
            engine::log("ERROR: BQLayerEntities::loadLevel: holder %d: no tower \"%s\"", tag, type.c_str());
            continue;
        }
        tower->setTag(tag);
        _holderPositions[tag] = position;
        addTower(tower);
        // The remaining steps are for towers set by an override; an ordinary holder keeps its
        // "build" skill.
        if (!overridden) continue;
        prebuilt.pushBack(tower);
        // A tower kind that is built on the spot stands ready at once.
        BQSkill* build = dynamic_cast<BQSkillTowerBuild*>(tower->getSkill("build"));
        // The cast gives null if the tower has no "build" skill or one of another class. Such a
        // tower is left as it was created.
        if (build != nullptr) {
            tower->removeSkill(build);
            tower->createContent();
        }
    }
    fillHolderCaches();
    // Waits until all towers are added and the caches are filled. Notified inside the loop, a
    // skill would meet a layer holding only the towers loaded so far.
    for (BQTower* tower : prebuilt) tower->notifySkillsPlaced();
}

// Gives each holder the path nodes near it. A node may enter several caches when holders stand
// close together, and the three sub-paths are read with the same index, which needs them to be of
// equal length.
void BQLayerEntities::fillHolderCaches()
{
    for (int i = 0; i < getPathCount(); ++i) {
        const BQPath& path = *_paths[static_cast<std::size_t>(i)];
        const BQPath::Nodes& centre = *path.getSubpath(0);
        const BQPath::Nodes& left = *path.getSubpath(1);
        const BQPath::Nodes& right = *path.getSubpath(2);
        for (int j = 0; j < path.getNodeCount(); ++j) {
            // An illegal node is skipped for every holder, together with its left and right
            // neighbours.
            if (isPathNodeIllegal(i, j, true)) continue;
            const std::size_t node = static_cast<std::size_t>(j);
            for (BQHolderCache* cache : _holderCaches) {
                // Only the centre node is measured, and then all three are added, so a side node
                // may lie slightly out of range. Two centre nodes in range give six entries.
                if (!BQUtils::isInRange(cache->getPosition(), kHolderCacheRange, centre[node])) continue;
                cache->addNode(centre[node]);
                cache->addNode(left[node]);
                cache->addNode(right[node]);
            }
        }
    }
}

// Runs once for each file that has "objects", and the lists it fills grow with each run. A null
// from one of the load methods means that the object was not placed, so it is not registered
// either.
void BQLayerEntities::loadObjects(const ValueVector& objects)
{
    const bool coilsUpgrade = BQGameUpgrades::getInstance()->isUpgradeActive(kDeathRayCoilsUpgrade);
    for (const Value& value : objects) {
        const ValueMap& entry = value.asValueMap();
        const bool isUnit = BQUtils::getValue(entry, "is_unit").asBool();
        // Handled apart because the "position" of a defense flag is a list of points, not one
        // point. The pair gets no id and joins none of the run lists below.
        if (!isUnit && BQUtils::getValue(entry, "type").asString() == "defense_flag") {
            loadDefenseFlags(entry, coilsUpgrade);
            continue;
        }
        BQGameObject* object = isUnit ? loadUnitObject(entry) : loadLevelObject(entry);
        if (object == nullptr) continue;
        if (BQUtils::hasValue(entry, "id")) registerObjectId(entry.at("id").asString(), object);
        // The three marks are independent, so one object may stand in several lists.
        if (BQUtils::getValue(entry, "run_on_waves").asBool()) _onWaveObjects.pushBack(object);
        if (BQUtils::getValue(entry, "run_no_more_enemies").asBool()) _onNoMoreEnemiesObjects.pushBack(object);
        if (BQUtils::getValue(entry, "run_on_level_start").asBool()) _onLevelStartObjects.pushBack(object);
    }
}

BQGameObject* BQLayerEntities::loadUnitObject(const ValueMap& entry)
{
    const std::string type = BQUtils::getValue(entry, "type").asString();
    const Value& unitSettings = BQUtils::getValue(BQGameSettings::getInstance()->unitsSettings, type);
    if (!isMap(unitSettings)) {
        engine::log("ERROR: BQLayerEntities::loadLevel: unit object of unknown type \"%s\"", type.c_str());
        return nullptr;
    }
    // A copy, so that the inherited values change this unit alone and not the shared settings of
    // its type.
    ValueMap settings = unitSettings.asValueMap();
    for (const auto& inherited : BQUtils::getValue(entry, "inherited_config").asValueMap()) {
        if (isInheritable(inherited.second.getType())) settings[inherited.first] = inherited.second;
    }
    Vec2 position;
    // The result is ignored on purpose: without a position the unit is still created, at the
    // default point.
    readPoint(entry, "position", ("unit object " + type).c_str(), position);
    BQUnit* unit = BQUnitFactory::getInstance()->create(type, settings, position, nullptr,
                                                        BQUtils::getValue(entry, "army_type").asInt(), 0,
                                                        BQUtils::getValue(entry, "walk_direction").asInt(), 1);
    if (unit == nullptr) {
        engine::log("ERROR: BQLayerEntities::loadLevel: no unit \"%s\"", type.c_str());
        return nullptr;
    }
    // Without this mark the unit is created but gets no parent here; it is still returned, so it
    // can be registered by id or in the run lists.
    if (BQUtils::getValue(entry, "add_on_init").asBool()) {
        engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(entry, "layer").asString());
        if (layer == nullptr) {
            engine::log("ERROR: BQLayerEntities::loadLevel: unit \"%s\" on a layer the level lacks", type.c_str());
            // Returning null keeps loadObjects from registering a unit that was never placed.
            return nullptr;
        }
        layer->addChild(unit);
    }
    return unit;
}

BQGameObject* BQLayerEntities::loadLevelObject(const ValueMap& entry)
{
    // The entry is const, so the settings are resolved from a copy of it.
    ValueMap config = entry;
    const ValueMap settings = BQGameSettings::getInstance()->resolveCommonSettings(config, 1);
    Vec2 position;
    readPoint(entry, "position", ("object " + BQUtils::getValue(entry, "type").asString()).c_str(), position);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    if (object == nullptr) {
        engine::log("ERROR: BQLayerEntities::loadLevel: no object \"%s\"", BQUtils::getValue(entry, "type").asString().c_str());
        return nullptr;
    }
    // Without a layer name the object goes straight onto this layer, and its height adjustment and
    // z are not applied.
    if (!BQUtils::hasValue(settings, "layer")) {
        addChild(object);
        return object;
    }
    if (BQUtils::hasValue(settings, "y_position_adjust")) object->setHeight(settings.at("y_position_adjust").asFloat());
    engine::Node* layer = BQUtils::getGameplayLayer(settings.at("layer").asString());
    const int z = BQUtils::getValue(settings, "z").asInt();
    // An object that could not be placed has been discarded, so the caller must get null and not
    // the pointer.
    return BQCommonObject::placeOrDiscard(object, layer, z, "BQLayerEntities::loadLevel") ? object : nullptr;
}

// Creates two objects from one entry, one at each of the first two points. Further points are
// ignored; with fewer than two nothing is created.
void BQLayerEntities::loadDefenseFlags(const ValueMap& entry, bool coilsUpgrade)
{
    const ValueVector& points = BQUtils::getValue(entry, "position").asValueVector();
    if (points.size() < 2) {
        engine::log("ERROR: BQLayerEntities::loadLevel: a defense flag needs two points, it has %zu", points.size());
        return;
    }
    const Vec2 first = BQUtils::getVec2(points[0].asValueMap());
    const Vec2 second = BQUtils::getVec2(points[1].asValueMap());
    ValueMap settings;
    // With the upgrade the entry is merged with the settings of the death ray coils; without it
    // the common settings of the entry's type are used.
    if (coilsUpgrade) {
        settings = BQUtils::mergeValueMap(entry, BQGameUpgrades::getInstance()->getDeathRayCoils());
    } else {
        ValueMap config = entry;
        settings = BQGameSettings::getInstance()->resolveCommonSettings(config, 1);
    }
    const ValueVector& layers = BQUtils::getValue(entry, "layer").asValueVector();
    const Vec2 positions[] = {first, second};
    for (std::size_t i = 0; i < 2; ++i) {
        BQCommonObject* flag = BQCommonObjectFactory::getInstance()->create(settings, positions[i], nullptr, nullptr);
        if (flag == nullptr) {
            engine::log("ERROR: BQLayerEntities::loadLevel: no defense flag");
            continue;
        }
        // Each coil of the pair shoots only on the other's side.
        if (auto* coil = dynamic_cast<BQCODeathRayCoils*>(flag)) coil->setPartnerPosition(positions[1 - i]);
        // Without a layer list both flags go onto this layer. A list with a single name serves
        // only the first flag: the second gets null, and placeOrDiscard deals with it.
        engine::Node* layer = layers.empty() ? this
                              : i < layers.size() ? BQUtils::getGameplayLayer(layers[i].asString())
                                                  : nullptr;
        BQCommonObject::placeOrDiscard(flag, layer, 0, "BQLayerEntities::loadLevel");
    }
}

// Each key is a path index written as text, and its value is one stretch to scale or a list of
// them.
void BQLayerEntities::applyPathsScale(const ValueMap& pathsScale)
{
    for (const auto& entry : pathsScale) {
        char* end = nullptr;
        // The whole key must be a number: "2" is taken, "2a" is not. The range is tested on the
        // long, before the cast to int, so a huge number cannot wrap round to a valid index.
        const long index = std::strtol(entry.first.c_str(), &end, 10);
        const std::shared_ptr<BQPath> path =
            end != entry.first.c_str() && *end == '\0' && index >= 0 && index < getPathCount() ? getPath(static_cast<int>(index))
                                                                                               : nullptr;
        if (path == nullptr) {
            engine::log("ERROR: BQLayerEntities::loadLevel: \"paths_scale\" of path \"%s\" the level lacks",
                        entry.first.c_str());
            continue;
        }
        ValueVector scales;
        // A single map is treated as a list of one. A value of any other type leaves the list
        // empty, and the path keeps its width.
        if (isMap(entry.second)) scales.push_back(entry.second);
        if (isList(entry.second)) scales = entry.second.asValueVector();
        for (const Value& scaleValue : scales) {
            const ValueMap& scale = scaleValue.asValueMap();
            const int start = BQUtils::getValue(scale, "start_node").asInt();
            // The second argument is the start plus the node count: a start of 10 with 5 nodes
            // passes 10 and 15.
            path->scaleWidth(start, start + BQUtils::getValue(scale, "nodes").asInt(),
                             BQUtils::getValue(scale, "from_scale").asFloat(),
                             BQUtils::getValue(scale, "to_scale").asFloat());
        }
    }
}

// Accepts two forms: a map with "start" and "end" colours, or one colour directly in the map. The
// single colour is used for both ends, which gives an even background through the same gradient
// layer.
void BQLayerEntities::loadBackground(const ValueMap& backColor)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const bool gradient = BQUtils::hasValue(backColor, "start");
    const ValueMap& start = gradient ? backColor.at("start").asValueMap() : backColor;
    const ValueMap& end = gradient ? BQUtils::getValue(backColor, "end").asValueMap() : backColor;
    // The direction has only a y part, so the colour changes along the height and not across the
    // width.
    engine::LayerGradient* layer = engine::LayerGradient::create(opaque(start), opaque(end), Vec2(0.0f, -1.0f));
    if (layer == nullptr || scene == nullptr) return;
    if (BQUtils::hasValue(backColor, "height")) {
        // Only the height is replaced; the width stays as the layer was created.
        layer->setContentSize(engine::Size(layer->getContentSize().width, backColor.at("height").asFloat()));
    }
    if (BQUtils::hasValue(backColor, "offset_y")) {
        // The offset is added to the position the layer already has and does not replace it.
        layer->setPosition(layer->getPosition() + Vec2(0.0f, static_cast<float>(backColor.at("offset_y").asInt())));
    }
    scene->setBackgroundGradient(layer);
}
