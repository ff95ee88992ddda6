/*
 * Carries an arrow along a list of points, over and over, using the common object's movement. init
 * leaves it hidden; the positions and start node have to be set before startMoving, which raises
 * the flag that lets fixedUpdate work. stopMoving only begins a fade, so the arrow glides on until
 * the callback at the end calls rewind. Both fades share one tag, so starting one replaces the
 * other.
 */
#include "game/objects/BQCOPathArrow.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQMovementFactory.h"
#include "game/gameplay/BQGameplayScene.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kFadeTime = 0.1f;
constexpr int kFadeAction = 0x70a7;
constexpr float kDegreesPerRadian = 57.29578f;

} // namespace

bool BQCOPathArrow::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    _positions.clear();
    _startIndex = 0;
    _targetIndex = 0;
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setMovement(BQMovementFactory::getInstance()->create(this, ValueMap{{"key", Value("in_line")}}));
    setSpeed(kSpeed);
    setSpriteFrame("waveflag_path_arrow.png");
    _moving = false;
    setOpacity(0);
    setVisible(false);
    return true;
}

void BQCOPathArrow::setStartNode(int index)
{
    _startIndex = index;
    _targetIndex = index + 1;
}

void BQCOPathArrow::startMoving()
{
    if (_positions.size() < 2) {
        engine::log("ERROR: BQCOPathArrow::startMoving: %zu positions, an arrow needs two", _positions.size());
        return;
    }
    // Started again while still fading out: it starts from its own start point all the same.
    if (_stopping) rewind();
    stopActionByTag(kFadeAction);
    _moving = true;
    setVisible(true);
    engine::Action* fade = engine::FadeTo::create(kFadeTime, kVisibleOpacity);
    fade->setTag(kFadeAction);
    runAction(fade);
}

void BQCOPathArrow::stopMoving()
{
    stopActionByTag(kFadeAction);
    _stopping = true;
    engine::Action* stop = engine::Sequence::create(engine::FadeOut::create(kFadeTime), engine::Hide::create(),
                                                    engine::CallFunc::create([this] { rewind(); }), nullptr);
    stop->setTag(kFadeAction);
    runAction(stop);
}

void BQCOPathArrow::rewind(int /*unused*/)
{
    if (_startIndex >= 0 && _startIndex < static_cast<int>(_positions.size())) setPosition(_positions[_startIndex]);
    _targetIndex = _startIndex + 1;
    _moving = false;
    _stopping = false;
}

float BQCOPathArrow::getRotationTowards(const Vec2& point) const
{
    const Vec2 position = getPosition();
    // A point straight to the right gives 0 degrees and so a half turn of 180; one straight above
    // gives 90 and a clockwise quarter turn; one to the left needs no turn.
    const float degrees = std::atan2(point.y - position.y, point.x - position.x) * kDegreesPerRadian;
    return 180.0f - degrees;
}

void BQCOPathArrow::fixedUpdate(float dt)
{
    if (!_moving) return;
    // The positions are only ever set before the start, and the index stays inside them.
    if (_targetIndex < 0 || _targetIndex >= static_cast<int>(_positions.size())) return;
    // moveTowards takes no time step of its own, so it has to be set before the move.
    setDeltaTime(dt);
    const Vec2 target = _positions[_targetIndex];
    setRotation(getRotationTowards(target));
    moveTowards(target, 0.0f);
    if (hasArrived(target)) {
        if (_targetIndex + 1 < static_cast<int>(_positions.size())) {
            ++_targetIndex;
        } else {
            // The wrap goes to the first point, not the start node: with five positions and start
            // 2, the arrow heads for 3 and 4, then jumps to 0 and heads for 1.
            setPosition(_positions[0]);
            _targetIndex = 1;
        }
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Judged by the target just chosen above, and set anew on each moving step; without a scene
    // the arrow stays visible.
    setVisible(scene == nullptr || !scene->isInIllegalSegment(_pathIndex, _targetIndex));
}
