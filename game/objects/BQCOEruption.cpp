/*
 * Starts two actions side by side in init: a performance that ends in removal, and a timer that
 * hands a new level object to the scene. Both read the settings the common init has stored, so
 * they are set up after it succeeds.
 */
#include "game/objects/BQCOEruption.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOEruption::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
    runAction(engine::Sequence::create(animateStep("run"),
                                       engine::FadeOut::create(BQUtils::getValue(_settings, "fadeout").asFloat()),
                                       engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }), nullptr));
    // An action of the eruption: gone with it when the fade ends first.
    runAction(BQUtils::delayedCallback([this] { erupt(); }, BQUtils::getValue(_settings, "delay_eruption").asFloat()));
    return true;
}

void BQCOEruption::erupt()
{
    const Value& eruption = BQUtils::getValue(_settings, "eruption");
    if (eruption.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOEruption: no \"eruption\" object to make");
        return;
    }
    // The level is written into a copy, so this object's own settings keep the entry as it was
    // given.
    ValueMap copy = eruption.asValueMap();
    copy["level"] = Value(_level);
    // Without a gameplay scene nothing is made, and nothing is logged.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addCommonObject(copy, getPosition());
}
