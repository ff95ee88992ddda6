// BQUtils: scene access and the spawning of level objects into the running level.
#include "game/app/BQUtils.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TypeCast.h"
#include "engine/scene/Layer.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/map/BQMapScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// Finds the running scene by its type, pauses or resumes node trees, and spawns level objects into
// the gameplay scene. The spawners share one path: settings go to the factory, and the new object
// is then attached to a named layer, a given parent or the top layer. The scene is looked up anew
// on each call, so named and top layers can be reached only while a gameplay scene runs. The
// single-object spawners return null when nothing was placed.
BQGameplayScene* BQUtils::getGameplayScene()
{
    return engine::castByType<BQGameplayScene>(engine::Director::getInstance()->getRunningScene());
}

// Null while another kind of scene, or none, is running.
BQMapScene* BQUtils::getMapScene()
{
    return dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene());
}

engine::Node* BQUtils::getGameplayLayer(const std::string& name)
{
    BQGameplayScene* scene = getGameplayScene();
    return scene != nullptr ? scene->getLayerByName(name) : nullptr;
}

// Walks the live child list, so a node's pause must not add or remove its siblings. The node must
// not be null.
void BQUtils::pauseRecursive(engine::Node* node)
{
    node->pause();
    for (engine::Node* child : node->getChildren()) pauseRecursive(child);
}

// No record is kept of nodes that were already paused before pauseRecursive; they are resumed with
// the others.
void BQUtils::resumeRecursive(engine::Node* node)
{
    node->resume();
    for (engine::Node* child : node->getChildren()) resumeRecursive(child);
}

namespace {

BQCommonObject* createObject(const ValueMap& settings, const Vec2& position)
{
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    if (object == nullptr) {
        engine::log("ERROR: BQUtils: no level object of key %s", BQUtils::getValue(settings, "key").asString().c_str());
    }
    return object;
}

// The level's top layer takes the object; without a running level it is discarded.
bool addToTop(BQCommonObject* object, int zOrder)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return BQCommonObject::placeOrDiscard(object, scene != nullptr ? scene->getTopLayer() : nullptr, zOrder, "BQUtils");
}

} // namespace

// The offset and flip_fx are read from the given config, the layer from the resolved settings.
// With flip, an offset of (12, 4) at (100, 50) puts the object at (88, 54).
BQCommonObject* BQUtils::spawnCommonObject(const ValueMap& config, int level, const Vec2& position, bool flip)
{
    Vec2 offset;
    const Value& centerOffset = getValue(config, "center_offset");
    if (centerOffset.getType() == Value::Type::MAP) offset = getVec2(centerOffset.asValueMap());
    if (flip) offset.x = -offset.x;
    // The resolver works on a copy, so the caller's map stays unchanged.
    ValueMap copy = config;
    const ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(copy, level);
    engine::Node* layer = getGameplayLayer(getValue(merged, "layer").asString());
    // Checked before the object is made, so this exit leaves no unattached object behind.
    if (layer == nullptr) {
        engine::log("ERROR: BQUtils::spawnCommonObject: no layer %s", getValue(merged, "layer").asString().c_str());
        return nullptr;
    }
    BQCommonObject* object = createObject(merged, position + offset);
    if (object == nullptr) return nullptr;
    layer->addChild(object);
    if (getValue(config, "flip_fx").asBool()) object->flipX(flip);
    return object;
}

// Accepts one map or a list of maps. Other types are passed over silently, and a list inside a
// list is not followed.
void BQUtils::spawnCommonObjects(const Value& config, int level, const Vec2& position, bool flip)
{
    if (config.getType() == Value::Type::MAP) {
        spawnCommonObject(config.asValueMap(), level, position, flip);
        return;
    }
    if (config.getType() != Value::Type::VECTOR) return;
    for (const Value& element : config.asValueVector()) {
        if (element.getType() == Value::Type::MAP) spawnCommonObject(element.asValueMap(), level, position, flip);
    }
}

// Uses the config as it stands, without resolving it for a level.
BQCommonObject* BQUtils::spawnCommonObjectWithChance(const ValueMap& config, const Vec2& position, float chance)
{
    // The draw runs from 0.00 to 0.99 in steps of 0.01, so a chance of 1 always passes, 0 never
    // does, and 0.25 passes for 25 of the 100 values.
    if (!(chance > random01())) return nullptr;
    BQCommonObject* object = createObject(config, position);
    // When placing fails the object has already been discarded, so its pointer must not reach the
    // caller.
    if (object == nullptr || !addToTop(object, 0)) return nullptr;
    return object;
}

// Resolves the settings for level 1 whatever the level in play. A null parent means the top layer.
BQCommonObject* BQUtils::spawnRotatedCommonObject(const Vec2& position, int zOrder, const ValueMap& config,
                                                  engine::Node* parent, float rotation)
{
    const int subtypes = getValue(config, "subtypes").asInt();
    ValueMap copy = config;
    ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(copy, 1);
    // A config that has subtypes gets the first one, overriding whatever the resolved settings
    // held.
    if (subtypes > 0) merged["subtype"] = Value("1");
    BQCommonObject* object = createObject(merged, position);
    if (object == nullptr) return nullptr;
    object->setRotation(rotation);
    if (parent != nullptr) {
        parent->addChild(object, zOrder);
    } else if (!addToTop(object, zOrder)) {
        return nullptr;
    }
    return object;
}
