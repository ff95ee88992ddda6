/*
 * Keeps a small scene going with two child figures at fixed points. init builds both and calls
 * scheduleNext, which draws a pause and a scene, runs playHit or playRun after the pause and then
 * asks for the next round through restartChain. That request follows the scene's start directly,
 * without waiting for its animations. The two scenes share the figures, and each begins by
 * clearing what the skater still plays.
 */
#include "game/objects/BQCOTrollSkater.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kMastPosition(946.0f, 680.0f);
const Vec2 kSkaterPosition(857.0f, 790.0f);
constexpr float kMastHitDelay = 0.825f;
constexpr int kSceneChain = 0;
// The scenes only change the picture.
constexpr BQRandom::Stream kLook = BQRandom::Stream::Presentation;

} // namespace

bool BQCOTrollSkater::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _mast = addFigure("stage_7_mast_animations.plist", kMastPosition);
    _skater = addFigure("stage_7_skater_animations.plist", kSkaterPosition);
    // Refuses as well when a figure could not be made, since the scenes use both pointers without
    // checking them.
    if (_mast == nullptr || _skater == nullptr) return false;
    _mast->runAction(BQUtils::createAnimateStep(_mast, "idle", getKey()));
    scheduleNext();
    return true;
}

BQGameObject* BQCOTrollSkater::addFigure(const std::string& file, const Vec2& position)
{
    BQGameObject* figure = BQGameObject::create();
    if (figure == nullptr) return nullptr;
    figure->loadAnimations(file);
    figure->setPosition(position);
    addChild(figure);
    return figure;
}

void BQCOTrollSkater::scheduleNext()
{
    const float pause = BQUtils::randomUniform(BQUtils::getValue(_settings, "cooldown_min").asFloat(),
                                               BQUtils::getValue(_settings, "cooldown_max").asFloat(), kLook);
    // Drawn before the pause and captured by value: a draw of 0.3 means a hit once the pause is
    // over, while 0.5 already means a run.
    const bool hit = BQUtils::random01(kLook) < 0.5f;
    runAction(engine::Sequence::create(engine::DelayTime::create(pause), engine::CallFunc::create([this, hit] {
                                           if (hit) {
                                               playHit();
                                           } else {
                                               playRun();
                                           }
                                       }),
                                       engine::CallFunc::create([this] { restartChain(kSceneChain, [this] { scheduleNext(); }); }),
                                       nullptr));
}

void BQCOTrollSkater::playHit()
{
    _skater->stopAllActions();
    _skater->runAction(BQUtils::createAnimateStep(_skater, "skaterHit", getKey()));
    // Ends on "idle", so the mast is not left on the last frame of its hit.
    _mast->runAction(engine::Sequence::create(engine::DelayTime::create(kMastHitDelay),
                                              BQUtils::createAnimateStep(_mast, "hit", getKey()),
                                              BQUtils::createAnimateStep(_mast, "idle", getKey()), nullptr));
}

void BQCOTrollSkater::playRun()
{
    _skater->stopAllActions();
    _skater->runAction(BQUtils::createAnimateStep(_skater, "skaterRun", getKey()));
    _mast->runAction(BQUtils::createAnimateStep(_mast, "idle", getKey()));
}
