/*
 * Collects the frames, sounds and text keys named by the committed content, adds the ones listed
 * by hand for the code, and reads the sheet frames and PNG sizes they can be compared with.
 * contentFiles yields sorted paths relative to the content folder, readContentPlist parses one of
 * them, and the local helpers walk the parsed trees, passing on each value with its key and parent
 * key. From those keys, and sometimes the file, the collectors decide whether a string is a name
 * or part of one to be composed. Where a name maps to its origin, the first origin found is kept.
 * useSourceContent stands apart: it replaces process-wide singletons, so it belongs before the
 * assets are loaded.
 */
#include "tests/tools/sample_content/SampleContent.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Geometry.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIMapStageBriefing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

namespace bqtest {

namespace {

namespace fs = std::filesystem;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// Paths from contentFiles are relative to this folder, and the functions that read a file put it
// in front again.
std::string contentRoot()
{
    return sourceAssetRoot() + "BQ7/";
}

// The size test has to come first: with a text shorter than the suffix the subtraction would wrap
// around to a huge offset, and compare would throw.
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Returns a reference that may point into the map, so the map has to outlive the result. Callers
// convert the result or test its type without first checking that the key is present.
const Value& valueAt(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key);
}

// Walks a value tree; visit gets each value with the key (or, inside a list, the list's key) it sits under.
using Visitor = std::function<void(const Value& value, const std::string& key, const std::string& parentKey)>;

// Goes depth first, parent before children. A list adds no level of its own: its elements get the
// list's key and parent key. For {"pop": {"text": ["A", "B"]}} the map under "pop" is visited with
// ("pop", ""), the list with ("text", "pop"), and then "A" and "B" also with ("text", "pop").
// Collectors can therefore match a single string and a list of strings with the same test.
void walk(const Value& value, const std::string& key, const std::string& parentKey, const Visitor& visit)
{
    visit(value, key, parentKey);
    if (value.getType() == Value::Type::MAP) {
        for (const auto& entry : value.asValueMap()) walk(entry.second, entry.first, key, visit);
    } else if (value.getType() == Value::Type::VECTOR) {
        for (const Value& element : value.asValueVector()) walk(element, key, parentKey, visit);
    }
}

// A data file's tree, read once per process: the frame, sound and text checks each walk every data file, and the
// committed content does not change while the tests run.
const Value& dataTree(const std::string& file)
{
    // References handed out earlier stay valid as more files are added, because inserting into a
    // std::map does not move its elements. A container that relocates its elements would break
    // callers still holding a tree.
    static std::map<std::string, Value> trees;
    auto found = trees.find(file);
    if (found == trees.end()) found = trees.emplace(file, Value(readContentPlist(file))).first;
    return found->second;
}

// Adds the file to what walk reports, so that a collector can record the origin of a name or apply
// a rule to certain files. The root of each file is visited with an empty key and parent key.
void walkFiles(const std::vector<std::string>& files, const std::function<void(const Value&, const std::string&,
                                                                               const std::string&, const std::string&)>& visit)
{
    for (const std::string& file : files) {
        walk(dataTree(file), "", "", [&](const Value& value, const std::string& key,
                                                        const std::string& parentKey) {
            visit(value, key, parentKey, file);
        });
    }
}

// The order is that of the folders below, and sorted within each folder. It matters to the
// collectors that record an origin: a name found in several files is credited to the first of
// them.
std::vector<std::string> dataFiles(bool includeMetagame)
{
    std::vector<std::string> files;
    for (const char* folder : {"Settings", "Level", "LevelModes", "Animations"}) {
        for (const std::string& file : contentFiles(folder, ".plist")) {
            // Matches by the end of the path, so a file of that name is left out in whichever of
            // these folders it lies.
            if (!includeMetagame && endsWith(file, "metagame_settings.plist")) continue;
            files.push_back(file);
        }
    }
    return files;
}

// Pads the number to four digits: "knight" and 7 give "knight_0007.png". The result is cut at 255
// characters, so the prefix has to be well short of that.
std::string numbered(const std::string& prefix, int number)
{
    char name[256];
    std::snprintf(name, sizeof(name), "%s_%04d.png", prefix.c_str(), number);
    return name;
}

// The frames a frame-animation entry shows (every layer of a layered one).
std::vector<std::string> animationFrames(const ValueMap& entry)
{
    const std::string prefix = valueAt(entry, "prefix").asString();
    const int from = valueAt(entry, "fromIndex").asInt();
    const int to = valueAt(entry, "toIndex").asInt();
    std::vector<std::string> prefixes;
    // Both bounds must be present for an entry to count as layered; with just one of them it is
    // read as a plain animation.
    const bool layered = entry.count("layerStart") != 0 && entry.count("layerEnd") != 0;
    if (layered) {
        // The layer number is appended to the prefix without padding, and both bounds are
        // included. With prefix "tower_layer", layers 1 to 2 and frames 1 to 3, the prefixes are
        // "tower_layer1" and "tower_layer2", and the six results run from "tower_layer1_0001.png"
        // to "tower_layer2_0003.png".
        for (int layer = valueAt(entry, "layerStart").asInt(); layer <= valueAt(entry, "layerEnd").asInt(); ++layer) {
            prefixes.push_back(prefix + std::to_string(layer));
        }
    } else {
        // An unlayered entry with both indices 0 shows a single frame whose full name is the
        // prefix itself, so neither a number nor ".png" is added.
        if (from == 0 && to == 0) return {prefix};
        prefixes.push_back(prefix);
    }
    std::vector<std::string> frames;
    // Both ends belong to the range, hence the extra one: 1 to 3 is three frames.
    const int count = std::abs(to - from) + 1;
    for (const std::string& layerPrefix : prefixes) {
        for (int i = 0; i < count; ++i) frames.push_back(numbered(layerPrefix, from + i));
    }
    return frames;
}

// PNG stores its integers with the highest byte first, so the bytes 0, 0, 2, 0 make 2 << 8 = 512.
// The caller has to provide four bytes from offset on.
int pngDimension(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return (bytes[offset] << 24) | (bytes[offset + 1] << 16) | (bytes[offset + 2] << 8) | bytes[offset + 3];
}

} // namespace

// Subfolder names are appended to this directly, so the value has to end with a path separator.
std::string sourceAssetRoot()
{
    return BQ_SOURCE_ASSETS;
}

// Both singletons are destroyed before the root changes and asked for again afterwards, so what is
// set up here starts from the source assets. Pointers to the old instances must not be used after
// this call.
void useSourceContent(bool hd)
{
    BQGameResources::destroyInstance();
    engine::FileUtils::destroyInstance();
    engine::FileUtilsLinux::setResourceRoot(sourceAssetRoot());
    BQGameResources* resources = BQGameResources::getInstance();
    // Captures hd by value because the provider can be called after this function has returned.
    // Just the dpi depends on hd; memory and texture size are the same for both kinds of device.
    resources->setCapabilitiesProvider([hd] {
        BQDeviceCapabilities device;
        device.dpi = hd ? 326 : 163;
        device.memoryMB = 2048;
        device.maxTextureSize = 4096;
        return device;
    });
    resources->chooseSpriteFolder();
    resources->addSearchPaths();
}

// Searches subfolders too. The suffix is compared with the whole relative path, so it may cover
// more than the extension.
std::vector<std::string> contentFiles(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> files;
    const fs::path base = fs::path(contentRoot()) / folder;
    // A missing folder gives an empty list, whereas the directory iterator would throw on it.
    if (!fs::exists(base)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        if (!entry.is_regular_file()) continue;
        // The generic form has forward slashes on every platform, which the pattern in
        // contentLevels and the path tests of the collectors rely on.
        const std::string relative = fs::relative(entry.path(), contentRoot()).generic_string();
        if (endsWith(relative, suffix)) files.push_back(relative);
    }
    // Directory iteration has no defined order. Sorting makes it repeatable which file is credited
    // with a name and which sheet keeps a duplicated frame.
    std::sort(files.begin(), files.end());
    return files;
}

// Parses the file anew on each call and returns a copy of its own; dataTree is the cached way to
// the data files.
ValueMap readContentPlist(const std::string& relative)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(contentRoot() + relative);
}

// The scale is the name of a folder under Sprites. Duplicates are appended to the caller's list,
// which is not cleared first, and a null list means they go unreported.
std::map<std::string, SheetFrameRect> sheetFrames(const std::string& scale, std::vector<std::string>* duplicates)
{
    std::map<std::string, SheetFrameRect> frames;
    for (const std::string& sheet : contentFiles("Sprites/" + scale, ".plist")) {
        const ValueMap list = readContentPlist(sheet);
        for (const auto& entry : valueAt(list, "frames").asValueMap()) {
            // The rectangle is stored as text and parsed as floating point; the conversions below
            // drop any fraction.
            const engine::Rect rect = engine::RectFromString(valueAt(entry.second.asValueMap(), "frame").asString());
            SheetFrameRect frame{sheet, int(rect.origin.x), int(rect.origin.y), int(rect.size.width),
                                 int(rect.size.height)};
            // emplace leaves an existing entry alone, so the first sheet in path order keeps the
            // frame and later ones are reported against it. A frame in sheets a, b and c gives two
            // reports: a and b, then a and c.
            if (!frames.emplace(entry.first, frame).second && duplicates != nullptr) {
                duplicates->push_back(entry.first + " in " + frames[entry.first].sheet + " and " + sheet);
            }
        }
    }
    return frames;
}

// Reads the size from the file header without decoding the image. A file that cannot be opened or
// is shorter than the header gives {0, 0}.
std::pair<int, int> contentPngSize(const std::string& relative)
{
    FILE* file = std::fopen((contentRoot() + relative).c_str(), "rb");
    if (file == nullptr) return {0, 0};
    // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of its first
    // chunk. Width therefore begins at byte 16 and height at byte 20, and 24 bytes cover both.
    std::vector<unsigned char> header(24);
    const std::size_t read = std::fread(header.data(), 1, header.size(), file);
    // Closed before the length is checked, so the early return for a short file does not leak the
    // handle.
    std::fclose(file);
    if (read != header.size()) return {0, 0};
    return {pngDimension(header, 16), pngDimension(header, 20)};
}

// Maps each frame name to a description of where it was first named. The flag decides whether the
// metagame settings are walked for image names; the achievement icons are taken from them in
// either case.
std::map<std::string, std::string> framesNamedByData(bool includeMetagame)
{
    std::map<std::string, std::string> frames;
    walkFiles(dataFiles(includeMetagame), [&](const Value& value, const std::string& key, const std::string& parentKey,
                                              const std::string& file) {
        // A tower's decal takes the prefix of the terrain it stands on, and towers stand on any terrain; a
        // particle file's texture is a file of its own, not a frame.
        if (value.getType() == Value::Type::STRING && key == "frame" && parentKey == "decal") {
            // One decal gives seven names: "x.png" becomes "terrain_cave_x.png" and so on for each
            // terrain. The bare "x.png" is not recorded, since the branch below is skipped for it.
            // A new terrain with decals of its own has to be added to this list.
            for (const char* terrain : {"cave", "ice", "zidadez", "wasteland", "granite", "sapos", "dino"}) {
                frames.emplace(std::string("terrain_") + terrain + "_" + value.asString(), file + " (decal)");
            }
        } else if (value.getType() == Value::Type::STRING && endsWith(value.asString(), ".png") &&
                   key != "textureFileName") {
            // A string counts as a frame by its ending, whatever key it has apart from the texture
            // key, and elements of a list are included.
            frames.emplace(value.asString(), file);
        }
        // A map whose "key" is "numbers" names its digits by a common stem: asset "cost_" stands
        // for "cost_0.png" to "cost_9.png". This test is separate from the string tests above
        // because it looks at the map, not at its strings.
        if (value.getType() == Value::Type::MAP && valueAt(value.asValueMap(), "key").asString() == "numbers") {
            for (char digit = '0'; digit <= '9'; ++digit) {
                frames.emplace(valueAt(value.asValueMap(), "asset").asString() + digit + ".png", file + " (" + key + ")");
            }
        }
    });
    // The walk above has already seen these files, but it finds just complete names. This pass
    // adds the names that have to be composed from a part name or from a prefix and a range.
    for (const std::string& file : contentFiles("Animations", ".plist")) {
        const ValueMap animation = readContentPlist(file);
        // There are two layouts. A file with "parts" names one image per part, without the
        // extension, and is finished there; otherwise its "animations" are expanded into numbered
        // frames.
        if (valueAt(animation, "parts").getType() != Value::Type::NONE) {
            for (const Value& part : valueAt(animation, "parts").asValueVector()) {
                frames.emplace(valueAt(part.asValueMap(), "name").asString() + ".png", file);
            }
            continue;
        }
        for (const auto& entry : valueAt(animation, "animations").asValueMap()) {
            for (const std::string& frame : animationFrames(entry.second.asValueMap())) frames.emplace(frame, file);
        }
    }
    // Read outside the walk because an icon is stored as a number, which the search for image
    // names cannot recognise.
    const ValueMap metagame = readContentPlist("Settings/metagame_settings.plist");
    for (const Value& achievement : valueAt(valueAt(metagame, "achievements").asValueMap(), "data").asValueVector()) {
        // This one's icon has no frame on purpose: its banner goes without.
        if (valueAt(achievement.asValueMap(), "id").asString() == "BQ7_ACHIEVEMENT_GOLLUM") continue;
        char name[64];
        // Icon 7 becomes "achievement_ingame_icon_0007.png".
        std::snprintf(name, sizeof(name), "achievement_ingame_icon_%04d.png", valueAt(achievement.asValueMap(), "icon").asInt());
        frames.emplace(name, "Settings/metagame_settings.plist (achievements)");
    }
    for (int level : contentLevels()) {
        // The level number is not padded here: level 3 gives "Stage_3.png".
        frames.emplace("Stage_" + std::to_string(level) + ".png", "the stage of a level");
        // The briefing a flag opens shows its level's picture and backdrop.
        frames.emplace("map_levelselect_images_" + BQUIMapStageBriefing::getPictureNumber(level) + ".png",
                       "the briefing of a level");
        // The picture and backdrop codes come from the briefing class itself, so a change to its
        // mapping is followed here. Levels that share a backdrop add just one entry.
        frames.emplace("map_levelselect_backimages_stage_" + BQUIMapStageBriefing::getBackgroundCode(level) + ".png",
                       "the briefing of a level");
    }
    return frames;
}

// Kept by hand, since these names are literals that the data walk does not look for. A frame that
// code starts or stops using has to be added or removed here. Names carry their extension, like
// those of framesNamedByData.
const std::vector<std::string>& framesNamedByCode()
{
    static const std::vector<std::string> frames = {
        "waveFlag_0001.png", "waveFlag_0002.png", "waveFlag_0003.png", "waveFlag_0004.png", "waveFlag_glow.png",
        "wavealert.png", "wavealert_arrow.png", "waveflag_path_arrow.png", "waveflag_tooltip.png",
        "waveflag_tooltip_arrow.png", "creepAlert.png", "creepAlertArrow.png", "hud_background.png",
        "range_circle.png", "rally_circle.png", "hud_buttons_0001.png",
        "quickmenu_tooltip.png", "quickmenu_tooltip_arrow.png", "notification_parchment.png",
        "notification_parchment_arrow.png", "notification_tooltip.png", "notification_tooltip_arrow.png",
        "tutorial_text_background.png", "tutorial_text_background_arrow.png",
        "achievement_ingame_bg.png", "achievement_ingame_icon_whiteglow.png",
        "lifebar_white_small.png", "lifebar_white_med.png", "lifebar_white_medBig.png", "lifebar_white_big.png",
        "buildbar_bg.png", "buildbar.png",
        "hero_frame_0001.png", "hero_frame_0002.png", "hero_frame_0003.png", "hero_portrait_0001.png",
        "hero_frame_bar_0001.png", "hero_frame_bar_0002.png", "gui_bottom_info.png", "gui_bottom_info_image.png",
        "gui_bottom_info_health_bar.png", "gui_bottom_info_health_bar_background.png",
        "gui_bottom_info_armor_0003.png", "gui_bottom_info_icon_infinite.png", "boss_health_bar_box.png",
        "boss_health_bar_0001.png", "boss_health_bar_0002.png", "boss_health_bar_0003.png",
        "gui_ring.png", "main_icons_over.png", "main_icons_0001.png", "main_icons_0003.png", "main_icons_turnOff.png",
        "tutorial_mainicons_glow.png", "power_rank_0001.png", "power_rank_0002.png", "price_tag.png",
        "price_tag_disabled.png", "quickmenu_tooltip_icons_0001.png", "quickmenu_tooltip_icons_0002.png",
        "quickmenu_tooltip_icons_0003.png", "quickmenu_tooltip_icons_0004.png", "quickmenu_tooltip_icons_0005.png",
        "quickmenu_tooltip_icons_0006.png",
        "level_end_banner.png", "defeat_screen_buttons_0002.png",
        "defeat_screen_buttons_0004.png", "gems_banner.png", "gems_banner_icon.png", "gems_banner_icon_shadow.png",
        "victory_screen_glow.png", "victory_screen_star_glow.png", "defeat_screen_hand.png",
        "loading_door.png", "loading_door_detail1.png", "loading_door_detail2.png", "loading_door_tip_container.png",
        "loading_door_skull.png", "loading_door_skull_eyes_mask.png", "loading_door_skull_eyes_front.png",
        "map.png", "map_shadow_border.png", "map_shadow_line.png", "map_shadow_bottom.png", "mapFlag_star1_0001.png", "mapFlag_star2_0001.png", "mapFlag_star3_0001.png", "map_dizezuHUD.png",
        "map_mainbuttons_alert.png", "difficulty_portraits_background.png",
        "difficulty_portraits_background_selected.png", "difficulty_portraits_0001.png", "difficulty_portraits_0002.png",
        "difficulty_portraits_0003.png", "difficulty_portraits_0004.png", "difficulty_portraits_0005.png",
        "difficulty_portraits_info_icon.png", "main_menu_layers_logo.png", "main_menu_layers_start_buttons.png",
        "main_menu_more_games.png", "main_menu_news.png", "privacy_policies_icon.png", "loading_arrow.png",
        "ui_common_background.png", "option_menu_ingame_base_header.png", "option_menu_ingame_button_0001.png",
        "option_menu_ingame_button_0002.png", "option_menu_ingame_closebutton_base.png",
        "option_menu_ingame_closebutton.png", "option_menu_ingame_button_music_sound_0001.png",
        "option_menu_ingame_button_music_sound_0002.png", "option_menu_ingame_button_music_sound_0003.png",
        "option_menu_ingame_button_music_sound_0004.png", "option_menu_ingame_confirm_header.png",
        "option_menu_ingame_confirmdialog_buttons_0001.png", "option_menu_ingame_confirmdialog_buttons_0002.png",
        "general_options_closebutton.png", "general_options_buttons_0001.png", "map_ui_common_button.png",
        "background_tile.png", "background_cloud1.png", "background_cloud2.png", "background_cloud3.png",
        "background_army_back.png", "background_army_front.png",
    };
    return frames;
}

// Maps each sound name to the file that first named it. The metagame settings are always included.
std::map<std::string, std::string> soundsNamedByData()
{
    std::map<std::string, std::string> sounds;
    for (const std::string& list : contentFiles("Sounds", ".plist")) {
        // The names are the top-level keys of each sound list. They are entered before the data
        // files are walked, so a sound found in both is credited to its list.
        for (const auto& entry : readContentPlist(list)) sounds.emplace(entry.first, list);
    }
    // Keys whose string value is a sound name wherever they occur; a list of strings under such a
    // key counts too.
    static const std::set<std::string> soundKeys = {"fx_earn",      "death_sound",   "taunt_sound",  "build_taunt",
                                                     "move_taunt",   "release_sound", "travel_sound", "out_sound"};
    // Sound maps of level objects, and of modifier effects ("sound", "sound_loop", "sound_end").
    static const std::set<std::string> soundDescriptions = {"config", "play_sounds", "init_sound", "sounds",
                                                            "sound", "sound_loop", "sound_end", "respawn_sound"};
    std::vector<std::string> files = dataFiles(true);
    walkFiles(files, [&](const Value& value, const std::string& key, const std::string& parentKey,
                         const std::string& file) {
        if (value.getType() == Value::Type::STRING) {
            // The two other cases depend on the place. A string directly inside a "music" map
            // counts under whatever key it has, so {"music": {"battle": "x"}} gives "x". "sounds"
            // counts as plain strings just in files ending in "_data.plist".
            if (soundKeys.count(key) != 0 || parentKey == "music" || (key == "sounds" && endsWith(file, "_data.plist"))) {
                sounds.emplace(value.asString(), file);
            }
        } else if (value.getType() == Value::Type::MAP && soundDescriptions.count(key) != 0 &&
                   valueAt(value.asValueMap(), "id").getType() == Value::Type::STRING) {
            // Here the sound is a map with its name in "id". For a list such as "sounds": [{"id":
            // "a"}, {"id": "b"}] both maps arrive with the key "sounds", so both are recorded. The
            // type test keeps a map without a string id from adding an entry.
            sounds.emplace(valueAt(value.asValueMap(), "id").asString(), file);
        }
    });
    return sounds;
}

// The hand-kept counterpart of soundsNamedByData, without origins. Built on the first call and
// shared by later ones.
const std::vector<std::string>& soundsNamedByCode()
{
    static const std::vector<std::string> sounds = {"coins_sound", "loose_life_sound", "next_wave_ready_sound",
                                                    "quickmenu_selection", "wave_incoming_sound",
                                                    "achievement_notification", "tower_sell_sound",
                                                    "generic_button", "selection_sound", "victory", "defeat",
                                                    "gems_loop", "gems_loop_end", "victory_flag", "victory_stars",
                                                    "victory_stars_3", "map_gate_close",
                                                    "map_gate_open", "group_generic_combat", "flag_fall",
                                                    "flag_glow", "map_star", "map_dots"};
    return sounds;
}

// Starts from the keys listed for the code and adds those the data names, either outright or
// through a stem. Being a set, it holds a key once however often it is named.
std::set<std::string> textKeysNamed()
{
    std::set<std::string> keys = {
        "COOLDOWN_0", "COOLDOWN_1", "COOLDOWN_2", "COOLDOWN_3", "COOLDOWN_4", "ARMOR_0", "ARMOR_1", "ARMOR_2",
        "ARMOR_3", "ARMOR_4", "RANGE_0", "RANGE_1", "RANGE_2", "RANGE_3", "DIFFICULTY_EASY", "DIFFICULTY_NORMAL",
        "DIFFICULTY_HARD", "DIFFICULTY_IMPOSSIBLE", "DAYS_ABBREVIATION", "HOURS_ABBREVIATION",
        "MINUTES_ABBREVIATION", "SECONDS_ABBREVIATION", "WAVE_FLAG_QUESTION_MARK",
        "MENU_VICTORY_BANNER", "MENU_DEFEAT_BANNER", "INGAME_OPTIONS_TITLE", "REMOTE_SAVE_BETTER", "ALERT_VERSION",
        "IMMORTAL", "INGAME_OPTIONS_EXIT", "INGAME_OPTIONS_RESTART", "INGAME_OPTIONS_YES", "INGAME_OPTIONS_NO",
        "BUTTON_START", "NEWS", "GENERAL_OPTIONS_PRIVACY", "ERROR_MESSAGE_GENERIC_DESCRIPTION", "ALERT_WANT_QUIT", "BUTTON_OK", "BUTTON_DONE", "CONTACT_BUTTON_BUG",
        "CONTACT_BUTTON_CONTENT", "CONTACT_BUTTON_CRASH", "CONTACT_BUTTON_OTHER", "ASK_FOR_USER_RATING", "LATER",
        "CHOOSE_DIFFICULTY", "INFO_CHANGE_DIFFICULTY", "DIFFICULTY_EASY_DESC", "DIFFICULTY_NORMAL_DESC",
        "DIFFICULTY_HARD_DESC", "DIFFICULTY_IMPOSSIBLE_DESC",
    };
    // Gives "TIP_1" to "TIP_12", unpadded. The number of tips is fixed here, so it has to follow
    // when tips are added or removed.
    for (int tip = 1; tip <= 12; ++tip) keys.insert("TIP_" + std::to_string(tip));
    // These keys hold a text key wherever they occur. A plain "text" is less specific and counts
    // just inside one of the sections below, or in a pop.
    static const std::set<std::string> textKeys = {"display_name", "name_text", "class_text", "description_text",
                                                   "text_title", "text_description", "description_short",
                                                   "emptyValue"};
    static const std::set<std::string> textSections = {"title_text", "main_text", "bottom_text"};
    walkFiles(dataFiles(true), [&](const Value& value, const std::string& key, const std::string& parentKey,
                                   const std::string& file) {
        // A pop's "text": one key, or a list of keys of which one is shown.
        if (value.getType() == Value::Type::MAP && valueAt(value.asValueMap(), "key").asString() == "pop") {
            const Value& text = valueAt(value.asValueMap(), "text");
            // The list form adds each of its entries, since whichever is shown needs its text.
            if (text.getType() == Value::Type::STRING) keys.insert(text.asString());
            if (text.getType() == Value::Type::VECTOR) {
                for (const Value& entry : text.asValueVector()) keys.insert(entry.asString());
            }
        }
        // A tower with a tooltip: the quick menu titles and describes it by its "key".
        if (value.getType() == Value::Type::MAP && valueAt(value.asValueMap(), "tooltip").getType() == Value::Type::MAP) {
            const std::string stem = valueAt(value.asValueMap(), "key").asString();
            // Without this test an entry with no key would add the bare "_TITLE" and
            // "_DESCRIPTION".
            if (!stem.empty()) {
                keys.insert(stem + "_TITLE");
                keys.insert(stem + "_DESCRIPTION");
            }
        }
        // The rules above look at maps and those below at strings, so this return must stay
        // between them. An empty string names no text.
        if (value.getType() != Value::Type::STRING || value.asString().empty()) return;
        // "name" is accepted just under "info" or "life_bar_boss", because elsewhere it may be an
        // identifier; animation parts, for example, use it for their images.
        if (textKeys.count(key) != 0 || (key == "text" && textSections.count(parentKey) != 0) ||
            (key == "name" && (parentKey == "info" || parentKey == "life_bar_boss"))) {
            keys.insert(value.asString());
        }
        // rfind with position 0 can match just at the start, which makes it a prefix test. An id
        // of "BQ7_ACHIEVEMENT_X" needs two texts, ending in "_NAME" and "_DESCRIPTION". The
        // achievement that framesNamedByData leaves out for its icon is included here.
        if (key == "id" && endsWith(file, "metagame_settings.plist") && value.asString().rfind("BQ7_ACHIEVEMENT_", 0) == 0) {
            keys.insert(value.asString() + "_NAME");
            keys.insert(value.asString() + "_DESCRIPTION");
        }
    });
    return keys;
}

// Levels follow the sorted file names, not their numbers: level10 comes before level2. A caller
// that needs numeric order has to sort the result.
std::vector<int> contentLevels()
{
    std::vector<int> levels;
    // The whole relative path has to match, so other plists in the folder and files in its
    // subfolders are passed over. "Level/level12_data.plist" captures "12" and gives 12.
    const std::regex name("Level/level([0-9]+)_data\\.plist");
    for (const std::string& file : contentFiles("Level", ".plist")) {
        std::smatch match;
        if (std::regex_match(file, match, name)) levels.push_back(std::stoi(match[1]));
    }
    return levels;
}

} // namespace bqtest
