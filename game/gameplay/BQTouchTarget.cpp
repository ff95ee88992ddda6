/*
 * Holds the single pending request for a tap on the map. set replaces any earlier wait, handleTap
 * offers the point to the waiting object, and a refusal leaves the wait open for another tap.
 */
#include "game/gameplay/BQTouchTarget.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"

namespace {

BQTouchTarget* s_instance = nullptr;

} // namespace

BQTouchTarget* BQTouchTarget::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQTouchTarget();
    return s_instance;
}

void BQTouchTarget::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQTouchTarget::set(int kind, BQGameObject* object, const engine::ValueMap& parameters)
{
    // Ends the old wait while its object is still stored, so that object gets its callback before
    // being replaced.
    if (_kind != kNone) clear();
    if (kind != kPoint) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->hideQuickMenu();
    }
    _kind = kind;
    _object = object;
    _parameters = parameters;
}

void BQTouchTarget::clear()
{
    // The state is emptied before the callback, so a set or clear called from there finds no wait
    // and cannot notify the object twice.
    BQGameObject* object = _object;
    _kind = kNone;
    _object = nullptr;
    if (object != nullptr) object->onTouchTargetEnded();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->hideIndicators();
}

void BQTouchTarget::reset()
{
    _kind = kNone;
    _object = nullptr;
}

bool BQTouchTarget::handleTap(const engine::Vec2& point)
{
    if (_kind == kNone || _object == nullptr) return false;
    // A copy, because the callback may start a new wait, which overwrites _parameters.
    const engine::ValueMap parameters = _parameters;
    if (!_object->onTouchTargetPosition(_kind, point, parameters)) return false;
    clear();
    return true;
}

void BQTouchTarget::onObjectRemoved(BQGameObject* object)
{
    if (_kind != kNone && object != nullptr && object == _object) clear();
}
