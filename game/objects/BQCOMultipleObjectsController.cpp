/*
 * Creates its objects once in init and then repeats a show for as long as it lives: draw how many,
 * pick that many different ones, let them appear one after another, wait, start again. The timers
 * are actions on the controller, and each showObjects() schedules the next one. The limits settled
 * in init keep the random draws in order, while the number of objects still in the level is
 * checked anew at each show.
 */
#include "game/objects/BQCOMultipleObjectsController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCOTouch.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The waits, the number shown and the picks all draw from this one stream.
constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;
// The next showing waits at least this long: a wait of 0 would end in the very action pass that began it,
// whose next showing would do the same, and the frame would never end.
constexpr float kShortestWait = 0.001f;

// Data may give a negative wait: it is taken as 0 (logged).
float notNegative(float seconds, const char* key)
{
    // A NaN fails this comparison too and so becomes 0.
    if (seconds >= 0.0f) return seconds;
    engine::log("ERROR: BQCOMultipleObjectsController: \"%s\" %g is negative; it is taken as 0", key,
                static_cast<double>(seconds));
    return 0.0f;
}

} // namespace

BQCOMultipleObjectsController::~BQCOMultipleObjectsController() = default;

bool BQCOMultipleObjectsController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // The presence of "min_cooldown" alone decides: without it "max_cooldown" is not read, and the
    // single "cooldown" fills both bounds, which makes the wait fixed.
    if (BQUtils::hasValue(_settings, "min_cooldown")) {
        _cooldownLow = notNegative(BQUtils::getValue(_settings, "min_cooldown").asFloat(), "min_cooldown");
        _cooldownHigh = notNegative(BQUtils::getValue(_settings, "max_cooldown").asFloat(), "max_cooldown");
    } else {
        _cooldownLow = _cooldownHigh = notNegative(BQUtils::getValue(_settings, "cooldown").asFloat(), "cooldown");
    }
    _delay = notNegative(BQUtils::getValue(_settings, "delay").asFloat(), "delay");

    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& object = BQUtils::getValue(_settings, "object");
    const Value& positions = BQUtils::getValue(_settings, "positions");
    if (scene != nullptr && object.getType() == Value::Type::MAP && positions.getType() == Value::Type::VECTOR) {
        for (const Value& entry : positions.asValueVector()) {
            if (entry.getType() != Value::Type::MAP) continue;
            // Without a "layer" the object goes to the entities.
            BQCommonObject* made = scene->addCommonObject(object.asValueMap(), BQUtils::getVec2(entry.asValueMap()));
            // The cast gives null both when nothing was made and when the object is of another
            // kind; either way the position is skipped and the rest go on.
            auto* touchable = dynamic_cast<BQCOTouch*>(made);
            if (touchable == nullptr) {
                engine::log("ERROR: BQCOMultipleObjectsController: \"object\" made no touchable object");
                continue;
            }
            _objects.pushBack(touchable);
        }
    }
    const int count = static_cast<int>(_objects.size());
    _objectsLow = BQUtils::hasValue(_settings, "min_objects") ? BQUtils::getValue(_settings, "min_objects").asInt() : 1;
    _objectsHigh =
        BQUtils::hasValue(_settings, "max_objects") ? BQUtils::getValue(_settings, "max_objects").asInt() : count;
    // Never more than there are objects to draw from.
    _objectsHigh = std::min(_objectsHigh, count);
    // The upper bound is cut first and the lower one then follows it, so low never exceeds high.
    // With 4 objects, a minimum of 6 and a maximum of 5 become 4 and 4; with no objects both end
    // at 0 or below.
    _objectsLow = std::min(_objectsLow, _objectsHigh);

    const float first = BQUtils::randomUniform(_cooldownLow, _cooldownHigh, kLooks);
    runAction(BQUtils::delayedCallback([this] { showObjects(); }, std::max(kShortestWait, first)));
    return true;
}

engine::Vector<BQCOTouch*> BQCOMultipleObjectsController::getLiveObjects() const
{
    engine::Vector<BQCOTouch*> live;
    for (BQCOTouch* object : _objects) {
        if (object->getParent() != nullptr) live.pushBack(object);
    }
    return live;
}

void BQCOMultipleObjectsController::showObjects()
{
    // A separate list, so the erasing below takes nothing out of _objects.
    engine::Vector<BQCOTouch*> candidates = getLiveObjects();
    int shown = BQUtils::randomInt(_objectsLow, _objectsHigh, kLooks);
    // The bounds date from init, so objects that have left since can make the draw too high: a
    // draw of 3 with 2 left shows 2. This also keeps the list from running empty during the picks.
    shown = std::min(shown, static_cast<int>(candidates.size()));
    for (int i = 0; i < shown; ++i) {
        const int k = BQUtils::randomInt(0, static_cast<int>(candidates.size()) - 1, kLooks);
        BQCOTouch* object = candidates.at(static_cast<std::size_t>(k));
        // The controller holds every object, so the pointer stays good.
        runAction(BQUtils::delayedCallback(
            [object] {
                // Gone from the level meanwhile: nothing to show.
                if (object->getParent() != nullptr) object->appear();
            },
            _delay * static_cast<float>(i)));
        // A picked object leaves the list, so none is chosen twice in one show. From 5 candidates
        // the index is drawn from 0 to 4, then 0 to 3, then 0 to 2.
        candidates.erase(static_cast<ssize_t>(k));
    }
    // The pause counts from the last appearance, not the first: 3 objects with a "delay" of 0.5
    // appear at 0, 0.5 and 1.0, so a drawn pause of 3 puts the next show at 4.0. With none shown,
    // the test avoids a negative gap.
    const float gap = shown > 0 ? _delay * static_cast<float>(shown - 1) : 0.0f;
    const float next = gap + BQUtils::randomUniform(_cooldownLow, _cooldownHigh, kLooks);
    // Scheduled even when nothing was shown, so the cycle goes on with no object left.
    runAction(BQUtils::delayedCallback([this] { showObjects(); }, std::max(kShortestWait, next)));
}
