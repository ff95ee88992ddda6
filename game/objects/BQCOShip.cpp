/*
 * Plays a ship's visit as a chain in which each step schedules the next: init, onArrive, openDoor,
 * spawnNext until the list is empty, closeDoor, leave and finish. The wake is a second chain
 * beside it that renews itself through spawnWake, with _landed ending it and _leaving choosing the
 * mirrored look. The oars and the door are children of the ship, while the mask lives in the
 * scene's entities layer and has to be removed on its own.
 */
#include "game/objects/BQCOShip.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kMaskFrame = "Stage8_ship_mascara.png";
constexpr const char* kWakeFrame = "Stage8_ship_trail.png";
const Vec2 kMaskOffset(-121.5f, -49.0f);
const Vec2 kWakeOffset(-82.0f, 38.0f);
const Vec2 kWakeOffsetLeaving(58.0f, -16.0f);
constexpr float kWakeRotationLeaving = 17.0f;
constexpr float kWakeLife = 1.5f;
constexpr float kWakeGrowth = 1.15f;
constexpr float kWakeAfterDeparture = 0.3f;
const Vec2 kSplashPosition(192.0f, 50.0f);

// playSounds expects a settings map, so the bare name is wrapped as its "id".
void playNamed(BQCommonObject* ship, const char* name)
{
    ship->playSounds(ValueMap{{"id", Value(name)}});
}

} // namespace

float BQCOShip::setting(const char* key) const
{
    return BQUtils::getValue(_settings, key).asFloat();
}

bool BQCOShip::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _landed = false;
    _leaving = false;
    const Value& spawns = BQUtils::getValue(_settings, "spawns");
    if (spawns.getType() == Value::Type::VECTOR) _spawns = spawns.asValueVector();
    _rowings = BQGameObject::create();
    _door = BQGameObject::create();
    _mask = BQGameObject::create();
    if (_rowings == nullptr || _door == nullptr || _mask == nullptr) return false;

    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    runAction(engine::RepeatForever::create(animateStep("loop")));
    // The oars and the door play the ship's own animations.
    _rowings->runAction(engine::RepeatForever::create(animateStep("rowings")));
    // Runs beside the "loop" animation. The crossing takes the set time whatever the distance, so
    // a farther landing spot means a faster ship.
    runAction(engine::Sequence::create(engine::MoveTo::create(setting("navegation_time"), pointSetting("destiny_position")),
                                       engine::CallFunc::create([this] { onArrive(); }), nullptr));

    // Vec2() is (0, 0): each part is placed by its lower left corner.
    for (BQGameObject* part : {_rowings, _door, _mask}) part->setAnchorPoint(Vec2());
    addChild(_rowings);
    addChild(_door);
    _door->setVisible(false);
    _mask->setVisible(false);
    // Fixed at the landing spot from the start, not moving with the ship, and hidden until
    // arrival: a destiny of (400, 300) puts it at (278.5, 251).
    _mask->setPosition(pointSetting("destiny_position") + kMaskOffset);
    _mask->setSpriteFrame(kMaskFrame);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToEntities(_mask, 0);

    spawnWake();
    playNamed(this, "level8_vikingship_oar");
    return true;
}

void BQCOShip::spawnWake()
{
    // Returns without scheduling another call, which ends the wake chain; leave has to start a new
    // one.
    if (_landed) return;
    BQGameObject* mark = BQGameObject::create();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // When this fails only the one mark is skipped; the timer below still runs.
    if (mark != nullptr && scene != nullptr) {
        mark->setSpriteFrame(kWakeFrame);
        Vec2 offset = kWakeOffset;
        if (_leaving) {
            mark->flipX(true);
            mark->setFlippedY(true);
            mark->setRotation(kWakeRotationLeaving);
            offset = kWakeOffsetLeaving;
        }
        // Taken from the ship's position at this moment. The mark goes into the decals layer and
        // stays behind as the ship moves on.
        mark->setPosition(getFloorPosition() + offset);
        mark->runAction(engine::Sequence::create(engine::FadeOut::create(kWakeLife), engine::RemoveSelf::create(true),
                                                 nullptr));
        // A separate action, so the mark grows while it fades. With a "particle_time" of 0.5 s and
        // a life of 1.5 s, about three marks show at once.
        mark->runAction(engine::ScaleTo::create(kWakeLife, kWakeGrowth));
        scene->addToDecals(mark);
    }
    runAction(BQUtils::delayedCallback([this] { restartChain(0, [this] { spawnWake(); }); }, setting("particle_time")));
}

void BQCOShip::onArrive()
{
    // Ends the "loop" animation and the pending wake call too. It has to come before the door's
    // wait is started below, or it would drop that as well.
    stopAllActions();
    // The oars run their action on their own node, which stopping the ship's actions does not
    // reach.
    if (_rowings != nullptr) _rowings->stopAllActions();
    if (_mask != nullptr) _mask->setVisible(true);
    _landed = true;
    runAction(BQUtils::delayedCallback([this] { openDoor(); }, setting("wait_open_door")));
    BQGameObject* splash = BQGameObject::create();
    if (splash != nullptr) {
        // The splash becomes a child, so this position is relative to the ship.
        splash->setPosition(kSplashPosition);
        splash->runAction(engine::Sequence::create(animateStep("water"), engine::RemoveSelf::create(true), nullptr));
        addChild(splash);
    }
    playNamed(this, "level8_vikingship_strand");
}

void BQCOShip::openDoor()
{
    if (_door == nullptr) return;
    _door->setVisible(true);
    playNamed(this, "level8_vikingship_dooropens");
    // The first unit comes one spawn wait after the door animation has ended.
    _door->runAction(engine::Sequence::create(animateStep("openDoor"),
                                              engine::DelayTime::create(setting("time_between_spawns")),
                                              engine::CallFunc::create([this] { spawnNext(); }), nullptr));
}

void BQCOShip::spawnNext()
{
    const float wait = setting("time_between_spawns");
    if (_spawns.empty()) {
        // The empty list is found one wait after the last unit, and this adds another: with a wait
        // of 1 s the door starts to close 2 s after the last unit.
        runAction(BQUtils::delayedCallback([this] { closeDoor(); }, wait));
        return;
    }
    // A copy, because the erase below destroys the front entry while spawn and datapath still
    // refer to its contents.
    const Value entry = _spawns.front();
    _spawns.erase(_spawns.begin());
    const ValueMap* spawn = entry.getType() == Value::Type::MAP ? &entry.asValueMap() : nullptr;
    // For an entry that is not a map this only gives the reference something to bind to; the test
    // of spawn below rejects it.
    const Value& datapath = spawn != nullptr ? BQUtils::getValue(*spawn, "datapath") : entry;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (spawn == nullptr || !BQUtils::hasValue(*spawn, "type") || datapath.getType() != Value::Type::MAP) {
        engine::log("BQCOShip: a spawn without \"type\" or \"datapath\" skipped");
    } else if (scene != nullptr) {
        const bqDataPath at = BQUtils::getPathNode(datapath.asValueMap());
        const std::string key = BQUtils::getValue(*spawn, "type").asString();
        if (scene->spawnUnitAtPosition(key, at.pathIndex, at.subPathIndex, at.nodeIndex, getArmyType(),
                                       pointSetting("spawn_position"), 0) == nullptr) {
            engine::log("BQCOShip: no %s came", key.c_str());
        }
    }
    // Reached after a skipped or failed spawn too, so a bad entry costs its wait but does not hold
    // up the rest.
    runAction(BQUtils::delayedCallback([this] { restartChain(1, [this] { spawnNext(); }); }, wait));
}

void BQCOShip::closeDoor()
{
    if (_door == nullptr) return;
    _door->runAction(engine::Sequence::create(animateStep("closeDoor"),
                                              engine::DelayTime::create(setting("wait_close_door")),
                                              engine::CallFunc::create([this] { leave(); }), nullptr));
}

void BQCOShip::leave()
{
    // The door's own action calls this: it goes at the end of the frame, not under its running action.
    if (_door != nullptr) {
        _door->retain();
        _door->autorelease();
        _door->removeFromParentAndCleanup(true);
    }
    // Not a child of the ship, so removing the ship in finish would leave it standing in the
    // scene.
    if (_mask != nullptr) _mask->removeFromParentAndCleanup(true);
    // Neither pointer is retained, so both are cleared once the nodes are out of the tree.
    _door = nullptr;
    _mask = nullptr;
    // Has to be false before the delayed spawnWake below comes, which would otherwise return at
    // once and leave no wake on the way back.
    _landed = false;
    _leaving = true;
    runAction(engine::RepeatForever::create(animateStep("loop")));
    runAction(engine::Sequence::create(engine::MoveTo::create(setting("navegation_time"), pointSetting("position")),
                                       engine::CallFunc::create([this] { finish(); }), nullptr));
    runAction(BQUtils::delayedCallback([this] { spawnWake(); }, kWakeAfterDeparture));
    // onArrive stopped the oars, so their animation is started anew here.
    if (_rowings != nullptr) _rowings->runAction(engine::RepeatForever::create(animateStep("rowings", true)));
    playNamed(this, "level8_vikingship_oar");
    playNamed(this, "level8_vikingship_retreat");
}

void BQCOShip::finish()
{
    // Ends the wake chain and the endless "loop", which nothing else stops on the way back.
    stopAllActions();
    removeAllChildrenWithCleanup(true);
    _rowings = nullptr;
    // Kept last: leaving the parent can release the final reference to the ship, so no member may
    // be used after it.
    removeFromParentAndCleanup(true);
}
