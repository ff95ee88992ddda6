// BQUtils: readers of settings maps, per-level values, merges, flags, name filters and the writable folder.
#include "game/app/BQUtils.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "game/progress/BQGameSave.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Reads typed values out of settings maps, picks values by level, merges and flattens maps, and
// stores maps in the writable folder. Most readers go through getValue, which answers a shared
// null for a missing key, and a stored null counts as missing too. Methods that return references
// point into the caller's map or at that shared null, so the map must outlive the result. The
// metagame settings are parsed once and kept until their file changes. Reading and writing saved
// maps both build their path from getWritablePath.
constexpr const char* kFlatNameKey = "flatName";
constexpr const char* kMetagameSettingsFile = "metagame_settings.plist";

// The last parse of the metagame settings, and which file, size and modification time it was made from.
struct ParsedSettings {
    std::string path;
    // No real file has this size, so the first comparison fails and forces a parse.
    off_t size = -1;
    timespec modified{};
    ValueMap map;
};

// The nanoseconds tell apart two writes of equal size within one second.
bool sameFile(const ParsedSettings& parsed, const std::string& path, const struct stat& info)
{
    return parsed.path == path && parsed.size == info.st_size && parsed.modified.tv_sec == info.st_mtim.tv_sec &&
           parsed.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// A missing required key is a data error: logged, and read as the null value (0).
const Value& required(const ValueMap& map, const std::string& key, const char* reader)
{
    const auto it = map.find(key);
    if (it != map.end()) return it->second;
    engine::log("ERROR: BQUtils::%s: required key \"%s\" is missing", reader, key.c_str());
    return Value::Null;
}

// The element of a per-level list: level - 1, or the last one when that is out of the list.
const Value& elementForLevel(int level, const ValueVector& list, const char* reader)
{
    if (list.empty()) {
        engine::log("ERROR: BQUtils::%s: empty per-level list", reader);
        return Value::Null;
    }
    const int index = level - 1;
    // With three entries, level 2 reads index 1, while levels 0 and 4 both read the third entry.
    if (index < 0 || index >= static_cast<int>(list.size())) return list.back();
    return list[static_cast<std::size_t>(index)];
}

// The plain value itself, a list's element for the level, or null for a map.
const Value& plainForLevel(int level, const Value& value, const char* reader)
{
    switch (value.getType()) {
    case Value::Type::VECTOR:
        return elementForLevel(level, value.asValueVector(), reader);
    case Value::Type::MAP:
    case Value::Type::INT_KEY_MAP:
        return Value::Null;
    default:
        return value;
    }
}

// An empty map, or one holding only the flat name, also counts as a folder.
bool isFolder(const ValueMap& map)
{
    for (const auto& entry : map) {
        if (entry.first != kFlatNameKey && entry.second.getType() != Value::Type::MAP) return false;
    }
    return true;
}

} // namespace

// Returns a copy, not a reference: once the lock is released, another thread may replace the kept
// map.
Value BQUtils::getMetagameSettings(const std::string& key)
{
    static std::mutex mutex;
    static ParsedSettings parsed;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(kMetagameSettingsFile);
    struct stat info {};
    // No file: nothing to keep, and the reader below answers an empty map.
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return getValue(files->getValueMapFromFile(kMetagameSettingsFile), key);
    }
    std::lock_guard<std::mutex> lock(mutex);
    // The file's state was taken before parsing. If the file changes in between, the stored state
    // is the older one and the next call parses again.
    if (!sameFile(parsed, path, info)) {
        parsed.map = files->getValueMapFromFile(path);
        parsed.path = path;
        parsed.size = info.st_size;
        parsed.modified = info.st_mtim;
    }
    return getValue(parsed.map, key);
}

// The reference lives only as long as the map's entry; with a temporary map, copy the value within
// the same expression.
const Value& BQUtils::getValue(const ValueMap& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

bool BQUtils::hasValue(const ValueMap& map, const std::string& key)
{
    return getValue(map, key).getType() != Value::Type::NONE;
}

// Only a missing value leads to the fallback key. A stored 0 or empty text under the first key
// wins.
const Value& BQUtils::getValueOrElse(const ValueMap& map, const std::string& key, const std::string& fallbackKey)
{
    const Value& value = getValue(map, key);
    return value.getType() != Value::Type::NONE ? value : getValue(map, fallbackKey);
}

// As in getInt and getFloat, the fallback covers only a missing value; a value of another type is
// converted instead.
bool BQUtils::getBool(const ValueMap& map, const std::string& key, bool fallback)
{
    const Value& value = getValue(map, key);
    return value.getType() == Value::Type::NONE ? fallback : value.asBool();
}

int BQUtils::getInt(const ValueMap& map, const std::string& key, int fallback)
{
    const Value& value = getValue(map, key);
    return value.getType() == Value::Type::NONE ? fallback : value.asInt();
}

float BQUtils::getFloat(const ValueMap& map, const std::string& key, float fallback)
{
    const Value& value = getValue(map, key);
    return value.getType() == Value::Type::NONE ? fallback : value.asFloat();
}

const ValueMap& BQUtils::getMap(const ValueMap& map, const std::string& key)
{
    // A value that is not a map reads as the shared empty map.
    return getValue(map, key).asValueMap();
}

// A missing coordinate is logged and read as 0.
engine::Vec2 BQUtils::getVec2(const ValueMap& map)
{
    return engine::Vec2(required(map, "x", "getVec2").asFloat(), required(map, "y", "getVec2").asFloat());
}

// Unlike the other overload, a missing point or one that is not a map gives (0, 0) without a log
// entry.
engine::Vec2 BQUtils::getVec2(const ValueMap& map, const std::string& key)
{
    const Value& point = getValue(map, key);
    return point.getType() == Value::Type::MAP ? getVec2(point.asValueMap()) : engine::Vec2();
}

engine::RGBByteColor BQUtils::getColor3B(const ValueMap& map)
{
    const auto channel = [&map](const char* key) {
        // Keeps the low eight bits, so 300 becomes 44 and -1 becomes 255. A missing channel reads
        // as 0 and is not logged.
        return static_cast<std::uint8_t>(BQUtils::getValue(map, key).asInt() & 0xff);
    };
    return engine::RGBByteColor(channel("r"), channel("g"), channel("b"));
}

// Maps 0 to 255 onto 0 to 1, so 128 gives about 0.5. Red, green and blue are required and logged
// when missing; a missing alpha means opaque.
engine::RGBAFloatColor BQUtils::getColor4F(const ValueMap& map)
{
    const auto channel = [&map](const char* key) {
        return static_cast<float>(required(map, key, "getColor4F").asInt() / 255.0);
    };
    const Value& alpha = BQUtils::getValue(map, "a");
    const float a = alpha.getType() == Value::Type::NONE ? 1.0f : static_cast<float>(alpha.asInt() / 255.0);
    return engine::RGBAFloatColor(channel("r"), channel("g"), channel("b"), a);
}

// Missing keys read as 0, not -1, so an empty map yields node 0 of path 0, which isValidPathNode
// accepts.
bqDataPath BQUtils::getPathNode(const ValueMap& map)
{
    bqDataPath path;
    path.pathIndex = BQUtils::getValue(map, "path").asInt();
    path.subPathIndex = BQUtils::getValue(map, "subpath").asInt();
    path.nodeIndex = BQUtils::getValue(map, "node").asInt();
    return path;
}

bool BQUtils::isValidPathNode(const bqDataPath& path)
{
    return path.pathIndex != -1 && path.subPathIndex != -1 && path.nodeIndex != -1;
}

// A plain value holds for every level, and a list of 10, 12, 15 gives 12 at level 2. A map reads
// as 0 without a log entry.
float BQUtils::getFloatForLevel(int level, const Value& value)
{
    return plainForLevel(level, value, "getFloatForLevel").asFloat();
}

int BQUtils::getIntForLevel(int level, const Value& value)
{
    return plainForLevel(level, value, "getIntForLevel").asInt();
}

std::string BQUtils::getStringForLevel(int level, const Value& value)
{
    return plainForLevel(level, value, "getStringForLevel").asString();
}

// A list is returned whole for every level. A map is looked up by the level as text, such as "3",
// and a level it lacks gives an empty list, with no step back to the last one.
ValueVector BQUtils::getVectorForLevel(int level, const Value& value)
{
    if (value.getType() == Value::Type::VECTOR) return value.asValueVector();
    if (value.getType() == Value::Type::MAP) {
        const Value& list = BQUtils::getValue(value.asValueMap(), toString(level));
        if (list.getType() == Value::Type::VECTOR) return list.asValueVector();
        engine::log("ERROR: BQUtils::getVectorForLevel: no list for level %d", level);
        return ValueVector();
    }
    engine::log("ERROR: BQUtils::getVectorForLevel: a list or map is needed, not a plain value");
    return ValueVector();
}

// The reverse of getVectorForLevel: here a map holds for every level, and a list is what gets
// indexed.
ValueMap BQUtils::getMapForLevel(int level, const Value& value)
{
    if (value.getType() == Value::Type::MAP) return value.asValueMap();
    if (value.getType() == Value::Type::VECTOR) {
        const Value& element = elementForLevel(level, value.asValueVector(), "getMapForLevel");
        if (element.getType() == Value::Type::MAP) return element.asValueMap();
        // A null is left out of this message because elementForLevel has already logged the empty
        // list that produces it.
        if (element.getType() != Value::Type::NONE) {
            engine::log("ERROR: BQUtils::getMapForLevel: the element for level %d is not a map", level);
        }
        return ValueMap();
    }
    engine::log("ERROR: BQUtils::getMapForLevel: a list or map is needed, not a plain value");
    return ValueMap();
}

// The first argument wins. The merge is shallow: a nested map in the overrides replaces the base's
// map whole.
ValueMap BQUtils::mergeValueMap(const ValueMap& overrides, const ValueMap& base)
{
    ValueMap result = base;
    // Property lists hold no nulls: a null here is a read artefact and must not wipe the base's value.
    for (const auto& entry : overrides) {
        if (entry.second.getType() != Value::Type::NONE) result[entry.first] = entry.second;
    }
    return result;
}

// Goes one level deeper than mergeValueMap and no further. If the base has a = {x: 1, y: {p: 1, q:
// 2}} and the overrides a = {y: {p: 5}}, then x stays but y becomes {p: 5} and q is lost.
ValueMap BQUtils::mergeValueMapDeep(const ValueMap& overrides, const ValueMap& base)
{
    ValueMap result = base;
    for (const auto& entry : overrides) {
        if (entry.second.getType() == Value::Type::NONE) continue;
        const auto it = result.find(entry.first);
        if (entry.second.getType() == Value::Type::MAP && it != result.end() &&
            it->second.getType() == Value::Type::MAP) {
            it->second = mergeValueMap(entry.second.asValueMap(), it->second.asValueMap());
        } else {
            result[entry.first] = entry.second;
        }
    }
    return result;
}

// Drops the folder levels and keeps the innermost named maps: {A: {B: {hp: 5}, C: {hp: 7}}}
// becomes {B: {hp: 5}, C: {hp: 7}}. If two folders hold the same name, the one visited last stays.
// Empty folders vanish.
ValueMap BQUtils::flattenValueMap(const ValueMap& map)
{
    if (!isFolder(map)) return map;
    ValueMap result;
    for (const auto& child : map) {
        if (child.first == kFlatNameKey) continue;
        ValueMap copy = child.second.asValueMap();
        // The tag carries the child's name through the recursion. A map that is no folder comes
        // back with it still in place, while a folder's result has lost it, which is how the code
        // below tells them apart.
        copy[kFlatNameKey] = Value(child.first);
        ValueMap flat = flattenValueMap(copy);
        const auto name = flat.find(kFlatNameKey);
        if (name != flat.end()) {
            // The name must be copied before the erase, which destroys the entry it is read from.
            const std::string key = name->second.asString();
            flat.erase(name);
            result[key] = std::move(flat);
        } else {
            for (auto& entry : flat) result[entry.first] = std::move(entry.second);
        }
    }
    result.erase(kFlatNameKey);
    return result;
}

// Joins the bits, so 1, 4 and 8 give 13 and a repeated flag changes nothing. An empty list gives
// 0.
int BQUtils::combineFlags(const ValueVector& flags)
{
    if (flags.size() == 1) return flags.front().asInt();
    int combined = 0;
    for (const Value& flag : flags) combined |= flag.asInt();
    return combined;
}

// The exclude list is asked first and wins over the include list. Without an include list the
// remaining names pass, but one that is present and empty excludes every name.
bool BQUtils::isExcludedByName(const Value& excludeList, const Value& includeList, const std::string& name)
{
    const auto names = [&name](const Value& list) {
        for (const Value& element : list.asValueVector()) {
            if (element.asString() == name) return true;
        }
        return false;
    };
    if (excludeList.getType() != Value::Type::NONE && names(excludeList)) return true;
    if (includeList.getType() == Value::Type::NONE) return false;
    return !names(includeList);
}

std::string BQUtils::toString(int value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The stream's default keeps six significant digits: 1234567 prints as 1.23457e+06, so large
// values do not survive a round trip.
std::string BQUtils::toString(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The environment variable takes precedence over the engine's folder, and an empty one counts as
// unset. Callers append a file name directly, so the path built here must end in a slash.
std::string BQUtils::getWritablePath()
{
    const char* folder = std::getenv("BQ7_WRITABLE_DIR");
    if (folder == nullptr || *folder == '\0') return engine::FileUtils::getInstance()->getWritablePath();
    // Absolute, so that reads through the file search paths find what was written beside the working folder.
    // An absolute value normalises to the same folder every time (every crash key asks): the last is kept.
    thread_local std::string normalisedFrom;
    // Held per thread, so the pair needs no lock.
    thread_local std::string normalised;
    std::string path;
    // Only an absolute value is reused; a relative one depends on the working folder, which can
    // change between calls.
    if (folder[0] == '/' && normalisedFrom == folder) {
        path = normalised;
    } else {
        std::error_code error;
        // Works on the text alone: "/data/x/../save" becomes "/data/save". The slash is added
        // below.
        path = std::filesystem::absolute(folder, error).lexically_normal().string();
        // The raw value cannot be empty here, so taking the last character below is valid.
        if (error) path = folder;
        if (path.back() != '/') path += '/';
        if (folder[0] == '/') {
            normalisedFrom = folder;
            normalised = path;
        }
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A failure is logged but the path is still returned, so a later write reports its own error.
    if (!files->isDirectoryExist(path) && !files->createDirectory(path)) {
        engine::log("ERROR: BQUtils: cannot create the writable folder %s", path.c_str());
    }
    return path;
}

// The name comes without its extension, and must be given the same way to
// readValueMapFromWritablePath.
bool BQUtils::writeValueMapToWritablePath(const std::string& name, const ValueMap& map)
{
    const std::string path = getWritablePath() + name + ".plist";
    // The engine writes a temporary file beside the target and renames it over the old one.
    if (engine::FileUtils::getInstance()->writeToFile(map, path)) return true;
    engine::log("ERROR: BQUtils: could not write %s", path.c_str());
    return false;
}

ValueMap BQUtils::readValueMapFromWritablePath(const std::string& name)
{
    // A file handed to the save's writer may still be on its way.
    BQGameSave::finishPendingWrites();
    const std::string path = getWritablePath() + name + ".plist";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A file that was never written is a normal case and reads as an empty map, without a log
    // entry.
    if (!files->isFileExist(path)) return ValueMap();
    return files->getValueMapFromFile(path);
}
