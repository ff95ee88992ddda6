/*
 * Reuses one node for both looks: init shows the standing house, and playOnce moves the same node
 * to the decals layer, swaps its frame and reveals it later.
 */
#include "game/objects/BQCOGolemHouse.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kDecalDelay = 1.667f;

} // namespace

bool BQCOGolemHouse::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setSpriteFrame("golem_house_0001.png");
    return true;
}

float BQCOGolemHouse::playOnce(const ValueMap& /*params*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Checked before anything changes, so a failure leaves the house standing where it is.
    if (scene == nullptr || scene->getDecalsLayer() == nullptr) {
        engine::log("ERROR: BQCOGolemHouse: no level decals to become part of");
        return 0.0f;
    }
    setVisible(false);
    // Kept alive while it changes layers; the clean-up also takes it off the target listeners.
    retain();
    // Removal with clean-up stops the node's actions, so the delayed show below is started after
    // the move.
    removeFromParentAndCleanup(true);
    scene->addToDecals(this);
    release();
    setSpriteFrame("golem_house_decal.png");
    runAction(engine::Sequence::create(engine::DelayTime::create(kDecalDelay), engine::Show::create(), nullptr));
    return 0.0f;
}
