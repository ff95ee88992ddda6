/*
 * Turns the map entries of the level's web list into one-shot delayed actions, and each action
 * builds one object and puts it in the scene's decals layer. levelUp reads offset, scale and delay
 * up front, while spawnWeb looks up the web's description only when the delay ends, with the level
 * settings and level of that moment.
 */
#include "game/skills/BQSkillTowerSpiderNestStickyWeb.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kMaxExtraDelay = 0.3f;

} // namespace

void BQSkillTowerSpiderNestStickyWeb::levelUp()
{
    BQSkill::levelUp();
    // On the schedule node: the tower's own actions stop whenever it goes back to its idle animation.
    engine::Node* timer = _owner != nullptr ? _owner->getScheduleNode() : nullptr;
    // The base level-up has already run here, so an owner without a schedule node still changes
    // level and just gets no webs.
    if (timer == nullptr) return;
    for (const Value& entry : BQUtils::getValue(_levelSettings, "spawns_config").asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& web = entry.asValueMap();
        // A "delay" of 0.5 gives a wait between 0.5 and 0.8 s, which spreads out webs that share
        // the same delay.
        const float delay = BQUtils::randomUniform(0.0f, kMaxExtraDelay) + BQUtils::getValue(web, "delay").asFloat();
        const Value& offsetValue = BQUtils::getValue(web, "position_offset");
        const Vec2 offset = offsetValue.getType() == Value::Type::MAP ? BQUtils::getVec2(offsetValue.asValueMap()) : Vec2();
        const float scale = BQUtils::getValue(web, "scale").asFloat();
        // The callback copies offset and scale because the loop's locals are gone by the time the
        // delay ends.
        timer->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay),
            engine::CallFunc::create(bindCallback([this, offset, scale]() { spawnWeb(offset, scale); })), nullptr));
    }
}

void BQSkillTowerSpiderNestStickyWeb::spawnWeb(const Vec2& offset, float scale)
{
    if (_owner == nullptr) return;
    const ValueMap config = BQCommonObjectFactory::resolveDescription(
        BQUtils::getValue(_levelSettings, "web_config").asValueMap(), _level, "BQSkillTowerSpiderNestStickyWeb");
    if (config.empty()) return;
    BQCommonObject* web =
        BQCommonObjectFactory::getInstance()->create(config, _owner->getPosition() + offset, nullptr, nullptr);
    if (web == nullptr) {
        engine::log("ERROR: skill %s of \"%s\" made no web", getId().c_str(), _owner->getName().c_str());
        return;
    }
    web->setScale(scale);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a gameplay scene the web is neither shown nor traced.
    if (scene == nullptr) return;
    scene->addToDecals(web);
    BQSkillTrace::recordOn(this, "web", web);
}
