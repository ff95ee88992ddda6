/*
 * Reads asset lists and loads, prefetches or unloads the sprite sheets, animations and sound lists
 * their groups name. A request by file name goes through readWholeList, which merges a list over
 * its parents, then through ListGroup or forGroupsOf, which pick the groups, and ends in
 * loadGameAssets or unloadGameAssets. Merged lists are shared between callers, under a mutex,
 * while a BQGameAssetListsKept lives; without one, each request reads the files again. Groups
 * loaded during play are also entered in the load queue of BQGameResources, which doubles as the
 * record of what is already loaded.
 */
#include "game/app/BQGameAssets.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQTimer.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

using engine::Texture2D;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

bool isNonEmptyMap(const Value& value)
{
    return value.getType() == Value::Type::MAP && !value.asValueMap().empty();
}

// A list that is its own parent, directly or further up, would recurse for ever: the chain of lists being
// read is kept and a repeat is cut.
ValueMap readListInChain(const std::string& file, std::vector<std::string>& chain)
{
    BQTimer timer;
    timer.start();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    ValueMap list = files->getValueMapFromFile(files->fullPathForFilename(file));
    timer.stop();

    const std::string parent = BQUtils::getValue(BQUtils::getMap(list, "metadata"), "parent").asString();
    if (parent.empty()) return list;
    // With A naming B and B naming A, the chain is A, B when B is read: B is returned without its
    // parent and A is still merged over it.
    if (std::find(chain.begin(), chain.end(), parent) != chain.end()) {
        engine::log("ERROR: asset list %s names %s as its parent again, parent cut", file.c_str(), parent.c_str());
        return list;
    }
    chain.push_back(parent);
    const ValueMap parentList = readListInChain(parent, chain);
    chain.pop_back();
    // The parent is merged with its own ancestors first, so the nearest list wins where several
    // set the same key.
    return mergeGameAssetsMaps(parentList, list);
}

// The dictionary under key, or null (logged) when the list has none.
const ValueMap* groupIn(const ValueMap& dictionary, const std::string& key, const std::string& file)
{
    const Value& group = BQUtils::getValue(dictionary, key);
    // The pointer leads into dictionary, so it is good for as long as that map lives and is
    // unchanged.
    if (group.getType() == Value::Type::MAP) return &group.asValueMap();
    engine::log("ERROR: asset list %s has no group %s", file.c_str(), key.c_str());
    return nullptr;
}

// The lists kept while any keeper lives, by the name asked for.
struct KeptLists {
    // Guards keepers and lists; it is not held while files are read.
    std::mutex mutex;
    int keepers = 0;
    // Shared ownership lets clear() drop an entry while a ListGroup still reads the same list.
    std::unordered_map<std::string, std::shared_ptr<const ValueMap>> lists;
};

KeptLists& keptLists()
{
    static KeptLists kept;
    return kept;
}

std::shared_ptr<const ValueMap> readWholeList(const std::string& file)
{
    KeptLists& kept = keptLists();
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.keepers > 0) {
            const auto found = kept.lists.find(file);
            if (found != kept.lists.end()) return found->second;
        }
    }
    // The chain starts with the file itself, so a list naming itself as parent is cut at once.
    std::vector<std::string> chain = {file};
    auto list = std::make_shared<const ValueMap>(readListInChain(file, chain));
    // A missing or broken list is read, and logged, each time as before.
    if (list->empty()) return list;
    // Keepers are checked again because the last may have gone during the read. If another thread
    // stored the same list meanwhile, emplace keeps that entry and this caller goes on with its
    // own copy.
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.keepers > 0) kept.lists.emplace(file, list);
    return list;
}

// A group of a list (the whole list for an empty key; empty when the list has no such group, which is logged),
// read where the list keeps it: the list lives as long as this.
class ListGroup {
public:
    // The list has to be read first, since the group is a pointer into it.
    ListGroup(const std::string& file, const std::string& key) : _list(readWholeList(file))
    {
        _group = key.empty() ? _list.get() : groupIn(*_list, key, file);
    }
    const ValueMap& get() const
    {
        static const ValueMap none;
        return _group != nullptr ? *_group : none;
    }

private:
    std::shared_ptr<const ValueMap> _list;
    const ValueMap* _group = nullptr;
};

void forGroupsOf(const std::string& file, const ValueVector& keys, const std::string& group,
                 void (*action)(const ValueMap&))
{
    // Held for the whole loop, since the maps passed to action lie inside its list.
    const ListGroup dictionary(file, group);
    // A key missing from the dictionary is logged and skipped, and the rest still run; a repeated
    // key runs action again.
    for (const Value& key : keys) {
        if (const ValueMap* found = groupIn(dictionary.get(), key.asString(), file)) action(*found);
    }
}

void crumb(const char* key, const std::string& value)
{
    BQUtils::setCrashReportValue(key, value);
}

} // namespace

// Merges into a copy, with over winning. A base of a: {x: 1, y: 2} under an over of a: {y: 3}
// gives a: {x: 1, y: 3}.
ValueMap mergeGameAssetsMaps(const ValueMap& base, const ValueMap& over)
{
    // The child only names what it adds or changes: what only the parent has stays.
    ValueMap merged = base;
    for (const auto& entry : over) {
        const Value& under = BQUtils::getValue(base, entry.first);
        if (isNonEmptyMap(entry.second) && isNonEmptyMap(under)) {
            merged[entry.first] = Value(mergeGameAssetsMaps(under.asValueMap(), entry.second.asValueMap()));
        } else {
            // Lists and plain values are replaced whole. So is a map that over leaves empty: a: {}
            // hides the parent's entries under a.
            merged[entry.first] = entry.second;
        }
    }
    return merged;
}

// Lists are kept from the first read after this, not loaded here; keepers may overlap, as they are
// counted.
BQGameAssetListsKept::BQGameAssetListsKept()
{
    KeptLists& kept = keptLists();
    std::lock_guard<std::mutex> lock(kept.mutex);
    ++kept.keepers;
}

BQGameAssetListsKept::~BQGameAssetListsKept()
{
    KeptLists& kept = keptLists();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (--kept.keepers == 0) kept.lists.clear();
}

ValueMap readGameAssetsFile(const std::string& file, const std::string& key)
{
    return ListGroup(file, key).get();
}

// Hands out the shared list without copying; the caller's pointer keeps it alive after the keepers
// are gone.
std::shared_ptr<const ValueMap> readGameAssetsList(const std::string& file)
{
    return readWholeList(file);
}

Texture2D::PixelFormat pixelFormatFromName(const std::string& name)
{
    using Format = Texture2D::PixelFormat;
    if (name == "RGBA8888") return Format::RGBA8888;
    if (name == "BGRA8888") return Format::BGRA8888;
    if (name == "RGB888") return Format::RGB888;
    if (name == "RGB565") return Format::RGB565;
    if (name == "RGBA4444") return Format::RGBA4444;
    if (name == "RGB5A1") return Format::RGB5A1;
    if (name == "PVRTC4" || name == "PVRTC4A" || name == "PVRTC2" || name == "PVRTC2A") {
        // Static, so the note is logged once per run however many sheets ask for it.
        static bool logged = false;
        if (!logged) {
            logged = true;
            engine::log("Asset groups: PVRTC pixel formats are loaded as RGBA8888 (the GPU has no PVRTC)");
        }
        return Format::RGBA8888;
    }
    // Empty and unknown names end here too, so a sheet without a "pixelFormat" gets RGBA8888.
    return Format::RGBA8888;
}

void loadGameAssets(const ValueMap& group)
{
    for (const auto& texture : BQUtils::getMap(group, "textures")) {
        crumb("game_load_assets", "texture: " + texture.first);
        // Left as set: later textures get the format of the last sheet loaded here.
        Texture2D::setDefaultAlphaPixelFormat(
            pixelFormatFromName(BQUtils::getValue(texture.second.asValueMap(), "pixelFormat").asString()));
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(texture.first);
    }
    crumb("game_load_assets", "animations");
    for (const auto& animation : BQUtils::getMap(group, "animations")) {
        crumb("game_load_assets", "animation: " + animation.first);
        const engine::TimingTrace::Span span("animations", animation.first);
        BQUtils::loadAnimationFile(animation.first);
    }
    for (const auto& sounds : BQUtils::getMap(group, "sounds")) {
        const engine::TimingTrace::Span span("sounds", sounds.first);
        BQGameSoundEngine::getInstance()->preloadSoundList(sounds.first);
    }
    crumb("game_load_assets", "finish");
}

void prefetchGameAssets(const ValueMap& group)
{
    // The format is a global default, changed per sheet below and put back at the end, so that
    // prefetching, unlike loadGameAssets, leaves later textures unaffected.
    const Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    for (const auto& texture : BQUtils::getMap(group, "textures")) {
        Texture2D::setDefaultAlphaPixelFormat(
            pixelFormatFromName(BQUtils::getValue(texture.second.asValueMap(), "pixelFormat").asString()));
        engine::SpriteFrameCache::getInstance()->prefetchSpriteFramesWithFile(texture.first);
    }
    Texture2D::setDefaultAlphaPixelFormat(saved);
}

void unloadGameAssets(const ValueMap& group)
{
    crumb("game_unload_assets", "texture");
    for (const auto& texture : BQUtils::getMap(group, "textures")) unloadSpriteSheet(texture.first);
    crumb("game_unload_assets", "animations");
    for (const auto& animation : BQUtils::getMap(group, "animations")) BQUtils::unloadAnimationFile(animation.first);
    crumb("game_unload_assets", "sounds");
    for (const auto& sounds : BQUtils::getMap(group, "sounds")) {
        BQGameSoundEngine::getInstance()->unloadSoundList(sounds.first);
    }
    crumb("game_unload_assets", "finish");
}

void loadGameAssetsFromFile(const std::string& file, const std::string& key)
{
    loadGameAssets(ListGroup(file, key).get());
}

namespace {

// A group of the level's asset list loaded once while the level runs: the top-level group assetKey, or the member
// groupKey of the dictionary group. Listed in the load queue, as the loading scene lists the level's own, so that
// leaving the level unloads it too.
bool loadLevelAssetsInPlay(const std::string& assetKey, const std::string& groupKey, const std::string& group)
{
    static const char* const kLevelList = "gameScene.common.assets.plist";
    // The five keys are also the identity of the entry: the search below compares the whole map,
    // so a group the loading scene listed with the same values counts as loaded.
    const ValueMap entry{{"plist", Value(kLevelList)},
                         {"asset_key", Value(assetKey)},
                         {"vector_keys", Value(ValueVector())},
                         {"group_key", Value(groupKey)},
                         {"group", Value(group)}};
    std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    const Value listed(entry);
    if (std::find(queue.begin(), queue.end(), listed) != queue.end()) return true;
    // Held until the end, because within and found point into this list.
    const auto list = readGameAssetsList(kLevelList);
    const ValueMap* within = list.get();
    if (!group.empty()) {
        const Value& dictionary = BQUtils::getValue(*list, group);
        within = dictionary.getType() == Value::Type::MAP ? &dictionary.asValueMap() : nullptr;
    }
    // For member "x" of group "races" the path is list, "races", "x"; with no group it is list,
    // assetKey.
    const Value& found = within != nullptr ? BQUtils::getValue(*within, group.empty() ? assetKey : groupKey) : Value::Null;
    if (found.getType() != Value::Type::MAP) {
        engine::log("ERROR: %s has no group \"%s\" to load in play", kLevelList,
                    (group.empty() ? assetKey : group + "." + groupKey).c_str());
        return false;
    }
    loadGameAssets(found.asValueMap());
    // Queued after the load and not on failure, so a missing group is looked up and logged again
    // by the next call.
    queue.push_back(listed);
    return true;
}

} // namespace

bool loadLevelAssetGroupInPlay(const std::string& key)
{
    return loadLevelAssetsInPlay(key, "", "");
}

bool loadLevelAssetMemberInPlay(const std::string& member, const std::string& group)
{
    // The asset key stays empty, which keeps this entry distinct from a top-level group of the
    // same name.
    return loadLevelAssetsInPlay("", member, group);
}

void loadTowerAssetsInPlay(const std::string& towerType)
{
    const std::string texture = BQTowerMetagameData::getInstance()->getTextureOfTowerType(towerType);
    if (!texture.empty()) loadLevelAssetMemberInPlay(texture, "races");
}

void loadGameAssetsGroupFromFile(const std::string& file, const std::string& groupKey, const std::string& group)
{
    forGroupsOf(file, {Value(groupKey)}, group, &loadGameAssets);
}

void loadGameAssetsKeysFromFile(const std::string& file, const ValueVector& keys, const std::string& group)
{
    forGroupsOf(file, keys, group, &loadGameAssets);
}

void unloadGameAssetsFromFile(const std::string& file, const std::string& key)
{
    unloadGameAssets(ListGroup(file, key).get());
}

void unloadGameAssetsGroupFromFile(const std::string& file, const std::string& groupKey, const std::string& group)
{
    forGroupsOf(file, {Value(groupKey)}, group, &unloadGameAssets);
}

void unloadGameAssetsKeysFromFile(const std::string& file, const ValueVector& keys, const std::string& group)
{
    forGroupsOf(file, keys, group, &unloadGameAssets);
}

const char* const kLoadingScreensList = "loadingScene.assets.plist";
const char* const kLoadingScreensGroup = "common";

// Cheap to call repeatedly: with the door frame present it returns before reading the list.
void loadLoadingScreenAssets()
{
    // The door's own frame stands for the group: it is the picture the loading screens cannot do without.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("loading_door.png") != nullptr) return;
    loadGameAssetsFromFile(kLoadingScreensList, kLoadingScreensGroup);
}

void unloadSpriteSheet(const std::string& name)
{
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(name);
    // The texture key is the name up to its first dot plus ".png": "hud.plist" gives "hud.png",
    // and "hud.hd.plist" gives "hud.png" as well.
    engine::Director::getInstance()->getTextureCache()->removeTextureForKey(name.substr(0, name.find('.')) + ".png");
}
