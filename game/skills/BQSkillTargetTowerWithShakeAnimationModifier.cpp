/*
 * Adds a timed screen shake and effect waves to the tower modifier skill. start runs the inherited
 * start and then puts one sequence on the schedule node, which calls shakeScreen once and
 * spawnShakeFxWave three times. The waves share _waveCount, which picks the size of the next one,
 * so start has to set it to 0 before the sequence runs.
 */
#include "game/skills/BQSkillTargetTowerWithShakeAnimationModifier.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

// Waves stay this far inside the screen's edges.
constexpr float kWaveMargin = 64.0f;
// The largest sideways shift of an object from its even spacing, in design units.
constexpr int kWaveJitter = 5;

} // namespace

int BQSkillTargetTowerWithShakeAnimationModifier::waveSize(int waveIndex)
{
    // An index past the third wave also gives 7. No size may be below 2, since spawnShakeFxWave
    // divides by the size less one.
    return waveIndex == 0 ? 5 : (waveIndex == 1 ? 8 : 7);
}

void BQSkillTargetTowerWithShakeAnimationModifier::start()
{
    BQSkillTargetTowerAnimationModifier::start();
    if (_owner == nullptr) return;
    const ValueMap& shake = BQUtils::getValue(_settings, "shake").asValueMap();
    _shakeStartTime = BQUtils::getValue(shake, "start_time").asFloat();
    _waveCount = 0;
    auto call = [this](std::function<void()> f) { return engine::CallFunc::create(bindCallback(std::move(f))); };
    // Builds a new action at each call, so the three waves in the sequence are separate objects.
    auto wave = [this, call] { return call([this] { spawnShakeFxWave(); }); };
    engine::Node* schedule = _owner->getScheduleNode();
    if (schedule == nullptr) return;
    // The delays add up: with a "start_time" of 1, the shake comes at 1.0 s and the waves at 1.1,
    // 1.3 and 1.54 s. The closing nullptr ends the argument list.
    schedule->runAction(engine::Sequence::create(engine::DelayTime::create(_shakeStartTime),
                                                 call([this] { shakeScreen(); }), engine::DelayTime::create(0.1f),
                                                 wave(), engine::DelayTime::create(0.2f), wave(),
                                                 engine::DelayTime::create(0.24f), wave(), nullptr));
}

void BQSkillTargetTowerWithShakeAnimationModifier::shakeScreen()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const ValueMap& shake = BQUtils::getValue(_settings, "shake").asValueMap();
    BQShake* action = BQShake::create(BQUtils::getValue(shake, "duration").asFloat(),
                                      BQUtils::getValue(shake, "shakeX").asFloat(),
                                      BQUtils::getValue(shake, "shakeY").asFloat());
    if (action != nullptr) scene->runAction(action);
}

void BQSkillTargetTowerWithShakeAnimationModifier::spawnShakeFxWave()
{
    const int count = waveSize(_waveCount);
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Size size = view != nullptr ? view->getDesignResolutionSize() : engine::Size(1024.0f, 768.0f);
    // The gaps number one less than the objects. At a width of 1024 there are 896 units between
    // the margins: 5 objects stand 224 apart, from 64 to 960 before the jitter, and 7 stand 149
    // apart, as 149.33 is cut.
    const int step = static_cast<int>((size.width - 2.0f * kWaveMargin) / static_cast<float>(count - 1));
    const engine::Value& fx = BQUtils::getValue(BQUtils::getValue(_settings, "shake").asValueMap(), "fx");
    for (int k = 0; k < count; ++k) {
        const int x = static_cast<int>(kWaveMargin) + k * step + BQUtils::randomInt(-kWaveJitter, kWaveJitter);
        const int y = BQUtils::randomInt(static_cast<int>(kWaveMargin), static_cast<int>(size.height - kWaveMargin));
        BQUtils::spawnCommonObjects(fx, _level, Vec2(static_cast<float>(x), static_cast<float>(y)), false);
    }
    // Raised last, because the size above is taken from the index of the wave being spawned.
    ++_waveCount;
}
