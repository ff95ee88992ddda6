/*
 * Plays a set of wave children in a staggered, endless round. init creates them hidden at the
 * places in the table and starts playCycle, which gives each wave a delayed show, run and hide and
 * then schedules itself again. The waves are made once and reused, while the start index is read
 * from the settings at every cycle.
 */
#include "game/objects/BQCOWaterWaves.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

struct WavePlace {
    float x;
    float y;
    float rotation;
};

constexpr WavePlace kPlaces[BQCOWaterWaves::kWaveCount] = {
    {529, 736, -19}, {584, 650, -33}, {667, 611, -43}, {758, 579, -40},
    {858, 444, -15}, {891, 357, -31}, {982, 288, -65},
};
constexpr float kWaveGap = 1.5f;
constexpr float kCycle = 11.0f;

} // namespace

bool BQCOWaterWaves::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    for (const WavePlace& place : kPlaces) {
        BQGameObject* wave = BQGameObject::create();
        // A wave that could not be made leaves _waves short, and playCycle then starts none of
        // them.
        if (wave == nullptr) continue;
        if (animations.getType() == Value::Type::MAP) wave->initAnimations(animations.asValueMap());
        wave->setPosition(Vec2(place.x, place.y));
        wave->setRotation(place.rotation);
        wave->setVisible(false);
        addChild(wave);
        _waves.push_back(wave);
    }
    playCycle();
    return true;
}

int BQCOWaterWaves::getStartIndex() const
{
    // Any other index would read past the seven waves: it counts round them instead.
    const int index = BQUtils::getValue(_settings, "wave_start_index").asInt() % kWaveCount;
    // The remainder keeps its sign in C++: 9 gives 2, while -1 stays -1 and becomes 6 here.
    return index < 0 ? index + kWaveCount : index;
}

void BQCOWaterWaves::playCycle()
{
    if (static_cast<int>(_waves.size()) == kWaveCount) {
        int index = getStartIndex();
        float delay = 0.0f;
        for (int turn = 0; turn < kWaveCount; ++turn) {
            BQGameObject* wave = _waves[static_cast<std::size_t>(index)];
            // A wave still playing from the last cycle is cut off.
            wave->stopAllActions();
            wave->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::Show::create(),
                                                     BQUtils::createAnimateStep(wave, "run", getKey()),
                                                     engine::Hide::create(), nullptr));
            // From 5 the order is 5, 6, 0, 1, 2, 3, 4; the last starts at 9 s, 2 s before the next
            // cycle.
            index = (index + 1) % kWaveCount;
            delay += kWaveGap;
        }
    }
    runAction(BQUtils::delayedCallback([this] { playCycle(); }, kCycle));
}
