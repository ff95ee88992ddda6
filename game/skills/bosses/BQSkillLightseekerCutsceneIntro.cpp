/*
 * Opens the scene on the camera target and, once openScene() calls back, has the owner's taunt
 * skill say two lines.
 */
#include "game/skills/bosses/BQSkillLightseekerCutsceneIntro.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillUnitTaunt.h"

namespace {

const engine::Vec2 kNarrowCamera(650.0f, -100.0f);

} // namespace

bool BQSkillLightseekerCutsceneIntro::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    return true;
}

void BQSkillLightseekerCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // A taunt that init() did not find is looked up once more, so it may join the owner after this
    // skill.
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    openScene(kNarrowCamera, [this] { playScript(); });
}

void BQSkillLightseekerCutsceneIntro::playScript()
{
    sayTwoLines(_owner, _taunt, "", kAfterLines);
}
