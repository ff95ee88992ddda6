/*
 * Turns fuzz input into changed copies of sample property lists. collectLeaves records a route to
 * each number and boolean, applyEdits lets the input bytes pick routes and new values, and
 * writeInFront stores the result where the engine finds it ahead of the sample. A route begins
 * with an index into the list of root maps and goes on with map keys and list indices; follow
 * resolves it again for each edit.
 */
#include "tests/fuzz/FuzzEdits.h"

#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/PropertyList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace bqfuzz {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

bool isLeaf(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN: return true;
    default: return false;
    }
}

} // namespace

// The route must already hold the root index, which follow reads first. Each step is pushed before
// the descent and popped after it, so the caller gets its route back unchanged.
void collectLeaves(const Value& value, Route& route, std::vector<Route>& leaves)
{
    if (isLeaf(value)) {
        leaves.push_back(route);
        return;
    }
    if (value.getType() == Value::Type::VECTOR) {
        const ValueVector& list = value.asValueVector();
        for (std::size_t i = 0; i < list.size(); ++i) {
            route.emplace_back(i);
            collectLeaves(list[i], route, leaves);
            route.pop_back();
        }
        return;
    }
    if (value.getType() != Value::Type::MAP) return;
    std::vector<std::string> keys;
    for (const auto& entry : value.asValueMap()) keys.push_back(entry.first);
    // Sorting makes the leaf order independent of the map's own order, so the same input edits the
    // same leaves on each run.
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        route.emplace_back(key);
        collectLeaves(value.asValueMap().at(key), route, leaves);
        route.pop_back();
    }
}

// Returns null when the root is missing, an index is out of range, a container has another type,
// or the route names only a root.
Value* follow(const std::vector<ValueMap*>& roots, const Route& route)
{
    Value* at = nullptr;
    const std::size_t root = std::get<std::size_t>(route.front());
    ValueMap* map = root < roots.size() ? roots[root] : nullptr;
    for (std::size_t i = 1; i < route.size(); ++i) {
        if (const std::string* key = std::get_if<std::string>(&route[i])) {
            if (map == nullptr) return nullptr;
            // A missing key is inserted with an empty value, so a last step by key always yields
            // something to overwrite.
            at = &(*map)[*key];
        } else {
            if (at == nullptr || at->getType() != Value::Type::VECTOR) return nullptr;
            ValueVector& list = at->asValueVector();
            const std::size_t index = std::get<std::size_t>(route[i]);
            if (index >= list.size()) return nullptr;
            at = &list[index];
        }
        map = at->getType() == Value::Type::MAP ? &at->asValueMap() : nullptr;
    }
    return at;
}

Value replacement(uint8_t kind, const uint8_t* more, std::size_t moreSize)
{
    switch (kind % 12) {
    case 0: return Value(std::numeric_limits<double>::quiet_NaN());
    case 1: return Value(std::numeric_limits<double>::infinity());
    case 2: return Value(-std::numeric_limits<double>::infinity());
    case 3: return Value(1.0e30);
    case 4: return Value(-1.0e30);
    case 5: return Value(-1);
    case 6: return Value(0);
    // This case and the next lie one step outside the range of a 32-bit signed integer.
    case 7: return Value(2147483648.0);
    case 8: return Value(-2147483649.0);
    case 9: return Value();
    case 10: return Value("x");
    default: {
        double number = 0.0;
        // Fewer than eight remaining bytes fill only part of the double; the rest keeps its zeros.
        std::memcpy(&number, more, std::min(moreSize, sizeof number));
        return Value(number);
    }
    }
}

void applyEdits(const uint8_t* data, std::size_t size, std::size_t maxEdits, const std::vector<Route>& leaves,
                const std::vector<ValueMap*>& roots)
{
    // Two bytes choose the leaf, high byte first, and the third chooses the kind. With 100 leaves,
    // bytes 1, 2, 11 give 258 % 100 = leaf 58 and a double made from the bytes that follow, which
    // also serve as the next edits.
    constexpr std::size_t kEditBytes = 3;
    if (leaves.empty()) return;
    for (std::size_t at = 0; at + kEditBytes <= size && at / kEditBytes < maxEdits; at += kEditBytes) {
        const std::size_t leaf = (static_cast<std::size_t>(data[at]) << 8 | data[at + 1]) % leaves.size();
        const std::size_t rest = size - at - kEditBytes;
        if (Value* value = follow(roots, leaves[leaf])) *value = replacement(data[at + 2], data + at + kEditBytes, rest);
    }
}

ValueMap readSample(const std::string& relative)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(std::string(BQ_FUZZ_ASSETS) + "BQ7/" + relative);
}

void writeInFront(const std::string& folder, const std::string& name, const ValueMap& map)
{
    std::string xml;
    if (!engine::PropertyList::toXml(map, &xml)) return;
    std::filesystem::create_directories(gameFolder() + folder);
    const std::string path =
        writeScratch("game/" + folder + "/" + name, reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    // A run's end makes the file store anew, without this folder in front.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string front = gameFolder() + folder + "/";
    if (files->getSearchPaths().empty() || files->getSearchPaths().front() != front) files->addSearchPath(front, true);
    // A cached lookup could still point to the sample, so it is dropped before the path is
    // checked.
    files->purgeCachedEntries();
    if (files->fullPathForFilename(name) != path) {
        // Stopping here is deliberate: otherwise the runs would go on testing the unedited file
        // unnoticed.
        std::fprintf(stderr, "fuzz: the game reads %s, not %s\n", files->fullPathForFilename(name).c_str(), path.c_str());
        std::abort();
    }
}

} // namespace bqfuzz
