#include "shell/LevelWatch.h"

#include "engine/foundation/TypeCast.h"
#include "engine/scene/SpriteFrame.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/objects/BQCOTouch.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace {

// The bytes a hash is taken of, gathered first: one hash call per object rather than one per field. The hash of
// the bytes is the one the fields fed one by one would give. A field of a few bytes is copied in place: a string's
// append was a call and a copy call per field.
class HashBytes {
public:
    void clear() { _size = 0; }
    void append(const char* data, std::size_t count)
    {
        if (_size + count > _buffer.size()) _buffer.resize(std::max(2 * _buffer.size(), _size + count + 256));
        std::memcpy(_buffer.data() + _size, data, count);
        _size += count;
    }
    const char* data() const { return _buffer.data(); }
    std::size_t size() const { return _size; }

private:
    std::vector<char> _buffer;
    std::size_t _size = 0;
};

void addInt(HashBytes& bytes, std::int32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void addFloatBits(HashBytes& bytes, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

// With its terminator, so that texts cannot run into the next field.
void addText(HashBytes& bytes, const char* text)
{
    bytes.append(text, std::strlen(text) + 1);
}

void addText(HashBytes& bytes, const std::string& text)
{
    bytes.append(text.c_str(), text.size() + 1);
}

// The frame a sprite shows, by where it lies in its sheet (addresses differ between runs).
void addShownFrame(HashBytes& bytes, const engine::Sprite* sprite)
{
    addInt(bytes, sprite->isVisible() ? 1 : 0);
    addInt(bytes, sprite->getOpacity());
    addInt(bytes, sprite->isFlippedX() ? 1 : 0);
    const engine::SpriteFrame* frame = sprite->getSpriteFrame();
    if (frame == nullptr) {
        addInt(bytes, -1);
        return;
    }
    const engine::Rect& rect = frame->getRect();
    for (float value : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}) addFloatBits(bytes, value);
}

// The pose a skeleton shows: its parts, their matrices and alphas.
void addPose(HashBytes& bytes, const BQExoSkeletonNode* skeleton)
{
    const BQExoSkeletonData* pose = skeleton->getData();
    if (pose == nullptr) return;
    for (int index : pose->getPartIndices()) addInt(bytes, index);
    for (const engine::Mat4& matrix : pose->getMatrices()) {
        for (float value : matrix.m) addFloatBits(bytes, value);
    }
    for (int alpha : pose->getAlphas()) addInt(bytes, alpha);
}

// The bytes are the caller's, cleared here: their room is kept from one object to the next.
std::uint64_t objectHash(HashBytes& bytes, BQGameObject* object)
{
    static const std::string kTypeKey = "type";
    bytes.clear();
    addText(bytes, typeid(*object).name());
    addText(bytes, BQUtils::getValue(object->getSettings(), kTypeKey).asString());
    addText(bytes, object->getName());
    addInt(bytes, object->getArmyType());
    if (auto* unit = engine::castByType<BQUnit>(object)) {
        addInt(bytes, unit->getHealth());
        addInt(bytes, unit->isDead() ? 1 : 0);
    }
    addFloatBits(bytes, object->getPositionX());
    addFloatBits(bytes, object->getPositionY());
    addFloatBits(bytes, object->getRotation());
    addFloatBits(bytes, object->getScaleX());
    addFloatBits(bytes, object->getScaleY());
    addShownFrame(bytes, object);
    if (BQNodeAnimatedByLayers* layered = object->getLayeredNode()) {
        for (engine::Sprite* layer : layered->getLayers()) addShownFrame(bytes, layer);
    }
    if (BQExoSkeletonNode* skeleton = object->getExoSkeletonNode()) addPose(bytes, skeleton);
    return XXH64(bytes.data(), bytes.size(), 0);
}

// Every game object under the node, at any depth, but for those under the skipped node.
template <typename T>
void collect(engine::Node* node, const engine::Node* skipped, std::vector<T*>& found)
{
    for (engine::Node* child : node->getChildren()) {
        if (child == skipped) continue;
        if (auto* object = engine::castByType<T>(child)) found.push_back(object);
        collect(child, skipped, found);
    }
}

std::string formatFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

LevelWatch::LevelWatch(BQGameplayScene* scene) : _scene(scene)
{
    _scene->retain();
}

LevelWatch::~LevelWatch()
{
    _enemies.clear();
    _turned.clear();
    _scene->release();
}

void LevelWatch::afterFrame(int frame)
{
    BQLayerEntities* entities = _scene->getEntitiesLayer();
    if (entities == nullptr || _levelOver) return;
    const auto trace = [&](const std::string& text) {
        if (_traceLines) _traceLines(std::to_string(frame) + " " + text);
    };
    const auto countKill = [&](BQUnit* unit) {
        ++_killed;
        trace("unit " + unit->getName() + " " + formatFloat(unit->getPositionX()) + "," +
              formatFloat(unit->getPositionY()) + " killed");
    };
    // Gone from the level alive: through its exit, or taken out by the level.
    const auto countDeparture = [&](BQUnit* unit) {
        const bool escaped = unit->hasLeftThroughExit();
        ++(escaped ? _escaped : _removed);
        trace("unit " + unit->getName() + (escaped ? " escaped" : " removed"));
    };
    const int waves = entities->getCurrentWaveNumber();
    for (; _wavesSeen < waves; ++_wavesSeen) trace("wave " + std::to_string(_wavesSeen + 1) + " launched");
    const engine::Vector<BQUnit*>& listed = entities->getEnemyUnits();
    // A sorted list, not list searches: a crowd of a thousand would make this frame's check quadratic. Kept
    // between frames, so that a frame allocates nothing for it.
    std::vector<BQUnit*>& listedNow = _listedScratch;
    listedNow.assign(listed.begin(), listed.end());
    std::sort(listedNow.begin(), listedNow.end());
    const auto isListedNow = [&](BQUnit* unit) {
        return std::binary_search(listedNow.begin(), listedNow.end(), unit);
    };
    for (BQUnit* unit : listed) {
        if (!_enemySet.insert(unit).second) continue;
        _enemies.pushBack(unit);
        // Back from the player's side: it spawned once.
        if (_turned.contains(unit)) {
            _turned.eraseObject(unit);
            continue;
        }
        ++_spawned;
        _spawnIndices[unit] = _spawned;
        const bqDataPath at = unit->getDataPath(false, 0);
        trace("unit " + unit->getName() + " path " + std::to_string(at.pathIndex) + "." +
              std::to_string(at.subPathIndex) + " gems " + std::to_string(unit->getGems()) + " " +
              formatFloat(unit->getPositionX()) + "," + formatFloat(unit->getPositionY()) + " spawned");
    }
    // The player's side, read only when an enemy has left the list or one is followed there.
    std::unordered_set<BQUnit*> allied;
    bool alliedListed = false;
    const auto isAllied = [&](BQUnit* unit) {
        if (!alliedListed) {
            const engine::Vector<BQUnit*>& alliedUnits = entities->getAlliedUnits();
            allied.insert(alliedUnits.begin(), alliedUnits.end());
            alliedListed = true;
        }
        return allied.count(unit) != 0;
    };
    // Walked on a plain copy: _enemies and _turned retain every unit the walk still reaches.
    std::vector<BQUnit*>& known = _walkScratch;
    known.assign(_enemies.begin(), _enemies.end());
    for (BQUnit* unit : known) {
        if (unit->isDead() && _killedUnits.insert(unit).second) countKill(unit);
        if (isListedNow(unit)) continue;
        const bool killed = _killedUnits.erase(unit) > 0;
        if (!killed && isAllied(unit)) {
            _turned.pushBack(unit);
        } else {
            if (!killed) countDeparture(unit);
            _spawnIndices.erase(unit);
        }
        _enemySet.erase(unit);
        _enemies.eraseObject(unit);
    }
    std::vector<BQUnit*>& turned = _walkScratch;
    turned.assign(_turned.begin(), _turned.end());
    for (BQUnit* unit : turned) {
        if (unit->isDead()) {
            countKill(unit);
        } else if (!isAllied(unit) && !isListedNow(unit)) {
            countDeparture(unit);
        } else {
            continue;
        }
        _spawnIndices.erase(unit);
        _turned.eraseObject(unit);
    }
    if (!_scene->isGameOver()) return;
    // The level's end takes out whatever enemy still stands.
    for (const engine::Vector<BQUnit*>* left : {&_enemies, &_turned}) {
        for (BQUnit* unit : *left) {
            if (_killedUnits.count(unit) != 0) continue;
            ++_removed;
            trace("unit " + unit->getName() + " removed");
        }
    }
    _levelOver = true;
}

int LevelWatch::getSpawnIndex(BQUnit* unit) const
{
    const auto found = _spawnIndices.find(unit);
    return found == _spawnIndices.end() ? 0 : found->second;
}

std::uint64_t LevelWatch::stateHash() const
{
    HashBytes level;
    addInt(level, getLives());
    addInt(level, getGold());
    BQLayerEntities* entities = _scene->getEntitiesLayer();
    addInt(level, entities != nullptr ? entities->getCurrentWaveNumber() : 0);
    std::vector<BQGameObject*> objects;
    collect(levelContent(), _scene->getIngameGUILayer(), objects);
    std::vector<std::uint64_t> hashes;
    hashes.reserve(objects.size());
    HashBytes bytes;
    for (BQGameObject* object : objects) hashes.push_back(objectHash(bytes, object));
    std::sort(hashes.begin(), hashes.end());
    for (std::uint64_t each : hashes) level.append(reinterpret_cast<const char*>(&each), sizeof each);
    return XXH64(level.data(), level.size(), 0);
}

engine::ValueVector LevelWatch::liveLevelObjects() const
{
    std::vector<BQCommonObject*> objects;
    collect(levelContent(), _scene->getIngameGUILayer(), objects);
    std::vector<std::pair<BQCommonObjectTraceEntry, BQCommonObject*>> entries;
    entries.reserve(objects.size());
    for (BQCommonObject* object : objects) entries.emplace_back(BQCommonObjectTrace::describe(object), object);
    std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
        const BQCommonObjectTraceEntry& a = left.first;
        const BQCommonObjectTraceEntry& b = right.first;
        return std::tie(a.layer, a.key, a.position.x, a.position.y, a.id, a.className) <
               std::tie(b.layer, b.key, b.position.x, b.position.y, b.id, b.className);
    });
    engine::ValueVector list;
    for (const auto& [entry, object] : entries) {
        engine::ValueMap described{{"key", engine::Value(entry.key)},
                                   {"class", engine::Value(entry.className)},
                                   {"id", engine::Value(entry.id)},
                                   {"x", engine::Value(entry.position.x)},
                                   {"y", engine::Value(entry.position.y)},
                                   {"layer", engine::Value(entry.layer)}};
        // Touchable objects say whether they take taps and how many they took.
        if (const auto* touchable = dynamic_cast<const BQCOTouch*>(object)) {
            described["touch_enabled"] = engine::Value(touchable->isTouchEnabled());
            described["touch_count"] = engine::Value(touchable->getTouchCount());
        }
        list.emplace_back(std::move(described));
    }
    return list;
}

engine::Node* LevelWatch::levelContent() const
{
    engine::Node* content = _scene->getMapContentLayer();
    return content != nullptr ? content : _scene;
}

int LevelWatch::getLives() const
{
    return _scene->getGUILayer() != nullptr ? _scene->getGUILayer()->getLives() : 0;
}

int LevelWatch::getGold() const
{
    return _scene->getGold();
}

int LevelWatch::getWavesLaunched() const
{
    return _scene->getEntitiesLayer() != nullptr ? _scene->getEntitiesLayer()->getCurrentWaveNumber() : 0;
}

int LevelWatch::getWavesTotal() const
{
    return _scene->getEntitiesLayer() != nullptr ? _scene->getEntitiesLayer()->getCountedWaves() : 0;
}
