/*
 * A request to perform restarts the "run" animation and, on a timer beside it, puts a short-lived
 * effect node on the top layer of the gameplay scene. The caller gets 1.9 s back as its own delay,
 * so the effect, due at 1.733 s, shows about 0.167 s before that delay is over.
 */
#include "game/objects/BQCOTeleporterSpawner.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kEffectDelay = 1.733f;
const Vec2 kEffectPosition(553.0f, 120.0f);
constexpr const char* kEffectFile = "teleporter_fx_animations.plist";

} // namespace

bool BQCOTeleporterSpawner::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    return BQCommonObject::init(std::move(settings), position, target, owner);
}

float BQCOTeleporterSpawner::playOnce(const ValueMap& /*config*/)
{
    // The moment a controller asks for the performance: a run's trace times the units by it.
    BQCommonObjectTrace::record(this, "play");
    stopAllActions();
    runAction(animateStep("run"));
    // The timer is an action of this object, so a second call within 1.733 s stops it with the
    // rest and counts anew: one effect, not two.
    runAction(BQUtils::delayedCallback([this] { placeEffect(); }, kEffectDelay));
    return kSpawnDelay;
}

void BQCOTeleporterSpawner::placeEffect()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* effect = BQGameObject::create();
    if (scene == nullptr || effect == nullptr) return;
    effect->setPosition(kEffectPosition);
    effect->loadAnimations(kEffectFile);
    scene->addToTop(effect, 0);
    effect->runAction(engine::Sequence::create(BQUtils::createAnimateStep(effect, "run", getKey()),
                                               engine::RemoveSelf::create(true), nullptr));
}
