/*
 * Plays the last scene of a level: init() hides the owner, and start() moves the camera, then runs
 * one timeline on the owner that shows two lines, drops the cage and reports the victory. The
 * script ends in onVictory(), not in finish().
 */
#include "game/skills/bosses/BQSkillLightseekerCutsceneEnd.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

namespace {

const engine::Vec2 kCamera(512.0f, 230.0f);

} // namespace

bool BQSkillLightseekerCutsceneEnd::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    _owner->setVisible(false);
    return true;
}

void BQSkillLightseekerCutsceneEnd::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // Must come before runTimeline(), which puts the script on this same owner; stopping its
    // actions later would end the script too.
    _owner->stopAllActions();
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    moveCamera(kCamera, [this] {
        BQSkillUnitTaunt* taunt = _taunt;
        // The numbers are waits since the step before, not times from the start: the cage falls at
        // 0 + 2 + 1 + 2 + 1 = 6 s and the victory follows at 9 s.
        runTimeline(_owner, {{0.0f, [this, taunt] { sayNextLine(taunt); }},
                             {2.0f, [this, taunt] { hideLine(taunt); }},
                             {1.0f, [this, taunt] { sayNextLine(taunt); }},
                             {2.0f, [this, taunt] { hideLine(taunt); }},
                             {1.0f,
                              [this] {
                                  BQSkillTrace::record(this, "cage");
                                  dropCage(_owner->getPosition());
                              }},
                             {3.0f, [this] {
                                  BQSkillTrace::record(this, "victory");
                                  if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->onVictory();
                              }}});
    });
}
