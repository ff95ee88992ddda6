#include "game/skills/bosses/BQSkillDragonKingBossCutsceneIntro.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillUnitTaunt.h"

namespace {

const engine::Vec2 kNarrowCamera(650.0f, -100.0f);

} // namespace

bool BQSkillDragonKingBossCutsceneIntro::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    // A taunt listed after this skill is not made yet: it is looked up again when the scene starts.
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    return true;
}

void BQSkillDragonKingBossCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    if (BQUtils::isNarrowerThan4by3()) {
        moveCamera(kNarrowCamera, [this] { playScript(); });
    } else {
        playScript();
    }
}

void BQSkillDragonKingBossCutsceneIntro::talk()
{
    _owner->stopAllActions();
    if (engine::ActionInterval* loop = _owner->createAnimate(kTalkAnimation)) {
        _owner->runAction(engine::RepeatForever::create(loop));
    }
    sayNextLine(_taunt);
}

void BQSkillDragonKingBossCutsceneIntro::playScript()
{
    // On the schedule node: the boss's own actions are stopped between the lines.
    runTimeline(_owner->getScheduleNode(), {{kFirstLine, [this] { talk(); }},
                                            {kLineShown, [this] {
                                                 _owner->stopAllActions();
                                                 hideLine(_taunt);
                                             }},
                                            {kBetweenLines, [this] {
                                                 if (engine::ActionInterval* loop = _owner->createAnimate(kTalkAnimation)) {
                                                     _owner->runAction(engine::RepeatForever::create(loop));
                                                 }
                                                 sayNextLine(_taunt);
                                             }},
                                            {kLineShown, [this] { hideLine(_taunt); }},
                                            {kAfterLines, [this] { finish(); }}});
}
