/*
 * Tapped bones add a step to an achievement that is shared through its store, and the bone that
 * would complete it takes a longer path. That path holds the step back: the bone hides, the shadow
 * appears 3 s after the tap, and finish adds the step 2 s later. The bone has to stay in the scene
 * throughout, since both waits are actions running on it.
 */
#include "game/objects/BQCOTouchBoneheartBone.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchBoneheartBone::~BQCOTouchBoneheartBone() = default;

bool BQCOTouchBoneheartBone::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    playGlowCycle();
    return true;
}

void BQCOTouchBoneheartBone::playGlowCycle()
{
    runAction(animateStep("idle"));
    // A bone without "glow" leaves here, so its "idle" is started once and no cycle follows.
    if (!hasAnimation("glow")) return;
    const float pause = static_cast<float>(BQUtils::randomInt(5, 15, BQRandom::Stream::Presentation));
    // The last step calls this method again, which draws a new pause for each round;
    // stopAllActions in onTouch is what ends the chain.
    runAction(engine::Sequence::create(engine::DelayTime::create(pause), animateStep("glow"),
                                       engine::CallFunc::create([this] { playGlowCycle(); }), nullptr));
}

void BQCOTouchBoneheartBone::onTouch()
{
    setTouchEnabled(false);
    stopAllActions();
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    const int current = achievements->getQuantityCurrent(kAchievement);
    // With 10 needed and 4 held, 5 is not 10 and the step is added at once; with 9 held, 10 is 10
    // and the shadow comes first. Once 10 are held, 11 is not 10, so later bones take the short
    // path.
    if (current + 1 != achievements->getQuantityNeeded(kAchievement)) {
        runAction(engine::Sequence::create(animateStep("run"), engine::RemoveSelf::create(true), nullptr));
        achievements->addProgress(kAchievement, 1);
        return;
    }
    // Hidden, not removed: removal would stop the 3 s wait below and the achievement would never
    // get its last step.
    runAction(engine::Sequence::create(animateStep("run"), engine::Hide::create(), nullptr));
    runAction(engine::Sequence::create(engine::DelayTime::create(3.0f),
                                       engine::CallFunc::create([this] { showBossShadow(); }), nullptr));
}

void BQCOTouchBoneheartBone::showBossShadow()
{
    const ValueMap settings = BQGameSettings::getInstance()->getCommonSettings("stage10_boneheart_shadow", 1);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQCommonObject* shadow = BQCommonObjectFactory::getInstance()->create(settings, Vec2(512.0f, 384.0f), nullptr, nullptr);
    // The shadow is optional: the wait for finish starts even if there is no scene or no shadow,
    // so the step isn't lost.
    if (scene != nullptr && shadow != nullptr) scene->addToTop(shadow, 0);
    runAction(engine::Sequence::create(engine::DelayTime::create(2.0f),
                                       engine::CallFunc::create([this] { finish(); }), nullptr));
}

void BQCOTouchBoneheartBone::finish()
{
    BQGameAchievements::getInstance()->addProgress(kAchievement, 1);
    // Removed by a step of its own: the call that got here is still running on the bone.
    runAction(engine::RemoveSelf::create(true));
}
