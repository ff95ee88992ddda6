// Reads the committed sample content (assets/BQ7) for its tests: the files, the sheets' frames at each
// scale, and the frame, sound and text names the data and the code ask for.
#pragma once

#include "engine/foundation/Value.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bqtest {

// The source tree's asset root ("<source>/assets/"), holding BQ7/.
std::string sourceAssetRoot();

// Makes the source tree's assets the asset root and lays out the game's search paths over them, with the
// SD or the HD sprite folder chosen (as on a device that calls for it).
void useSourceContent(bool hd);

// Paths relative to BQ7/ of the files under a folder of BQ7 (empty: all of BQ7) ending in suffix, sorted.
std::vector<std::string> contentFiles(const std::string& folder, const std::string& suffix = "");

// A property list of BQ7 read with the engine's reader.
engine::ValueMap readContentPlist(const std::string& relative);

struct SheetFrameRect {
    std::string sheet;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Every frame of the sheets under BQ7/Sprites/<scale>/ ("SD" or "HD") by name; a name in two sheets is
// reported in duplicates.
std::map<std::string, SheetFrameRect> sheetFrames(const std::string& scale, std::vector<std::string>* duplicates);

// The pixel size of a PNG of BQ7 read from its header; (0, 0) when it cannot be read.
std::pair<int, int> contentPngSize(const std::string& relative);

// Frames the data names: ".png" texts of the settings, level, mode and animation files, the frames of
// every frame animation and skeletal part, the characters of number objects, the achievement icons and
// the stage picture of every level. Each name maps to one file that asks for it.
std::map<std::string, std::string> framesNamedByData(bool includeMetagame);

// Frames the game's code names itself.
const std::vector<std::string>& framesNamedByCode();

// Sound or group names the data asks the sound engine to play or preload, each with one file asking.
std::map<std::string, std::string> soundsNamedByData();
// Sounds the game's code plays by name.
const std::vector<std::string>& soundsNamedByCode();

// Text keys the data and the code look up in the string tables.
std::set<std::string> textKeysNamed();

// The level numbers of the BQ7/Level/level<N>_data.plist files.
std::vector<int> contentLevels();

} // namespace bqtest
