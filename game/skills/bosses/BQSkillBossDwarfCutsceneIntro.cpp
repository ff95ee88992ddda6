#include "game/skills/bosses/BQSkillBossDwarfCutsceneIntro.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillUnitTaunt.h"

namespace {

// Where the camera looks on a narrow screen: the throne's corner of the map.
const engine::Vec2 kNarrowCamera(650.0f, -100.0f);

} // namespace

bool BQSkillBossDwarfCutsceneIntro::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    // A taunt listed after this skill is not made yet: it is looked up again when the scene starts.
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    return true;
}

void BQSkillBossDwarfCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    openScene(kNarrowCamera, [this] { playScript(); });
}

void BQSkillBossDwarfCutsceneIntro::playScript()
{
    sayTwoLines(_owner, _taunt, "", kAfterLines);
}
