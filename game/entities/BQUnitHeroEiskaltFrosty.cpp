/*
 * Starts a sound along with the unit, keeps its id and stops it by that id in the death animation
 * and on removal.
 */
#include "game/entities/BQUnitHeroEiskaltFrosty.h"

#include "game/app/BQGameSoundEngine.h"
#include "game/skills/BQSkill.h"

using engine::Value;

bool BQUnitHeroEiskaltFrosty::init(engine::ValueMap settings, engine::Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    _rollSoundId = BQGameSoundEngine::getInstance()->playSound(kRollSound);
    // The lifetime skill stops the sound when it starts.
    if (BQSkill* lifetime = getSkill("lifetime")) {
        // Changed in a copy and set back as a whole, so the skill's other settings stay.
        engine::ValueMap skillSettings = lifetime->getSettings();
        skillSettings["loopSoundId"] = Value(_rollSoundId);
        lifetime->setSettings(skillSettings);
    }
    return true;
}

void BQUnitHeroEiskaltFrosty::playDeathAnimation()
{
    BQUnit::playDeathAnimation();
    BQGameSoundEngine::getInstance()->stopSound(_rollSoundId);
}

void BQUnitHeroEiskaltFrosty::removeUnit(bool /*deferred*/)
{
    // Read beforehand, so no member is needed once BQUnit::removeUnit has run.
    const int sound = _rollSoundId;
    BQUnit::removeUnit(false);
    BQGameSoundEngine::getInstance()->stopSound(sound);
}
