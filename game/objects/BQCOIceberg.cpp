/*
 * Lays out a timed scene from init: the iceberg drifts in, shakes the scene on arrival, bumps and
 * then opens a path. The splash and the crack are separate nodes in the decals layer that keep
 * time by their own delays, so these have to match the drift.
 */
#include "game/objects/BQCOIceberg.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kFrame = "Stage8_iceberg.png";
const Vec2 kRest(757.0f, 30.0f);
const Vec2 kBump(758.0f, 28.0f);
constexpr float kDrift = 3.0f;
constexpr float kBumpTime = 0.2f;
const Vec2 kSplash(701.0f, 108.0f);
const Vec2 kCrack(679.0f, 134.0f);
// Counted from init like the drift: the crack starts 0.1 seconds after the iceberg arrives at 3.0.
constexpr float kCrackDelay = 3.1f;
constexpr int kGroundZ = -10;

} // namespace

bool BQCOIceberg::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // The animations serve the splash and the crack; the iceberg itself shows one frame.
    initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
    setSpriteFrame(kFrame);
    // Arrival and shake fall at 3.0 seconds, the bump ends at 3.2, and at 3.4 the iceberg is back
    // and the path opens.
    runAction(engine::Sequence::create(engine::MoveTo::create(kDrift, kRest),
                                       engine::CallFunc::create([this] { shakeScene(); }),
                                       engine::MoveTo::create(kBumpTime, kBump), engine::MoveTo::create(kBumpTime, kRest),
                                       engine::CallFunc::create([this] { openPath(); }), nullptr));
    addGroundEffect(kSplash, kDrift, "splash", true);
    addGroundEffect(kCrack, kCrackDelay, "terrainCrack", false);
    return true;
}

void BQCOIceberg::addGroundEffect(const Vec2& position, float delay, const std::string& animation, bool removeAfter)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* effect = BQGameObject::create();
    if (scene == nullptr || effect == nullptr) return;
    effect->setPosition(position);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(delay));
    // The animation is built from the iceberg's own set but runs on the effect, which has loaded
    // none itself.
    steps.pushBack(animateStep(animation));
    if (removeAfter) steps.pushBack(engine::RemoveSelf::create(true));
    effect->runAction(engine::Sequence::create(steps));
    scene->addToDecals(effect, kGroundZ);
}

void BQCOIceberg::shakeScene()
{
    // The shake lasts 0.2 seconds, as long as the move to kBump that follows it in the sequence.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->runAction(BQShake::create(kBumpTime, 2.0f, 0.0f));
}

void BQCOIceberg::openPath()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->activatePaths({Value(kPath)});
}
