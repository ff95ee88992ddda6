// The asset-group loader: asset lists (groups of sprite sheets, animation files and sound lists, a list
// possibly extending a parent list) read, loaded and unloaded a group at a time.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"

#include <memory>
#include <string>

// While one lives, each asset list read is kept, its parents laid under it, and read again from memory: a loading
// reads the same list for every entry of its queue. A list that reads as empty is not kept.
class BQGameAssetListsKept {
public:
    BQGameAssetListsKept();
    ~BQGameAssetListsKept();
    BQGameAssetListsKept(const BQGameAssetListsKept&) = delete;
    BQGameAssetListsKept& operator=(const BQGameAssetListsKept&) = delete;
};

// The list with its parents laid under it; the dictionary under key, or the whole list for an empty key.
// A missing list reads as empty; a missing key as empty, logged.
engine::ValueMap readGameAssetsFile(const std::string& file, const std::string& key);
// The whole list as readGameAssetsFile gives it for an empty key, shared rather than copied.
std::shared_ptr<const engine::ValueMap> readGameAssetsList(const std::string& file);
// A copy of base with over laid on it; dictionaries present and not empty on both sides are merged in turn.
engine::ValueMap mergeGameAssetsMaps(const engine::ValueMap& base, const engine::ValueMap& over);

// Sprite sheets, then animation files, then sound lists, setting the "game_load_assets" breadcrumbs.
void loadGameAssets(const engine::ValueMap& group);
// The group's sprite sheets read and their pictures decoded on the texture loader thread, in the format
// loadGameAssets would give them, so that loading the group later finds them ready.
void prefetchGameAssets(const engine::ValueMap& group);
// The same three sections released, setting the "game_unload_assets" breadcrumbs.
void unloadGameAssets(const engine::ValueMap& group);

void loadGameAssetsFromFile(const std::string& file, const std::string& key);
// The group groupKey of the dictionary group of the list.
void loadGameAssetsGroupFromFile(const std::string& file, const std::string& groupKey, const std::string& group);
// Each named group of the dictionary group, in list order; the list is read once.
void loadGameAssetsKeysFromFile(const std::string& file, const engine::ValueVector& keys, const std::string& group);
void unloadGameAssetsFromFile(const std::string& file, const std::string& key);
// A group of the level's asset list that something met during play needs (a modifier's own pictures): loaded
// once while the level runs, and listed with the level's own groups so that leaving the level unloads it too.
// False when the list has no such group.
bool loadLevelAssetGroupInPlay(const std::string& key);
// The same for the member of a dictionary group, such as a tower kind's pictures in "races": false when the list
// has no such member.
bool loadLevelAssetMemberInPlay(const std::string& member, const std::string& group);
// A tower of a kind the player did not choose, which the level builds or a holder's own menu offers: its kind's
// pictures ("races", as the loading scene queues them for the chosen kinds) loaded in play when missing. Nothing
// for a type no kind lists (a holder).
void loadTowerAssetsInPlay(const std::string& towerType);
void unloadGameAssetsGroupFromFile(const std::string& file, const std::string& groupKey, const std::string& group);
void unloadGameAssetsKeysFromFile(const std::string& file, const engine::ValueVector& keys, const std::string& group);

// The loading screens' group: "common" of "loadingScene.assets.plist" (the door picture, the common interface
// sheet and the interface sounds). Start-up loads it, except on a start on the title, which shows its first
// frame without it; then the frame after that loads it, or the first door, whichever comes first.
extern const char* const kLoadingScreensList;
extern const char* const kLoadingScreensGroup;
// Loads the group unless the door picture is there already.
void loadLoadingScreenAssets();

// RGBA8888 for an absent or unknown name, and for the PVRTC names (no PVRTC decoding on this GPU).
engine::Texture2D::PixelFormat pixelFormatFromName(const std::string& name);
// Drops the sheet's frames and its texture, named by the sheet's name cut at its first "." plus ".png".
void unloadSpriteSheet(const std::string& name);
