/*
 * Runs an entrance on two parallel tracks that both begin in start: the mount's move and landing,
 * and a timeline that hands the lines to the taunt and ends in finish. The tracks do not wait for
 * each other; only their delays keep them in order. A missing mount or taunt drops its own part,
 * while the timeline still runs.
 */
#include "game/skills/bosses/BQSkillBossVikingDragonController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitBossViking.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::ValueMap;
using engine::Vec2;

const Vec2 BQSkillBossVikingDragonController::kPerch(465.0f, 470.0f);

bool BQSkillBossVikingDragonController::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    // Looked up anew in each start; finish restores the lines only when one was found.
    _taunt = nullptr;
    return true;
}

BQUnitBossViking* BQSkillBossVikingDragonController::dragon() const
{
    return _owner != nullptr ? dynamic_cast<BQUnitBossViking*>(_owner->getHost()) : nullptr;
}

void BQSkillBossVikingDragonController::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    BQUnitBossViking* mount = dragon();
    if (mount != nullptr) {
        mount->playWalkAnimation();
        // The perch is reached after 3 s and the first line is due at 5 s, which leaves 2 s for
        // the landing.
        mount->runAction(engine::Sequence::create(engine::MoveTo::create(kFlightSeconds, kPerch),
                                                  engine::CallFunc::create(bindCallback([mount] { mount->land(); })),
                                                  nullptr));
    } else {
        engine::log("ERROR: skill %s: \"%s\" rides no viking dragon; only its lines are said", getId().c_str(),
                    _owner->getName().c_str());
    }
    _taunt = findTaunt("");
    if (_taunt != nullptr) {
        keepTauntTexts(_taunt);
    }
    // Without a dragon the rider's own node keeps the time, so the lines still get their timeline.
    engine::Node* node = mount != nullptr ? mount->getScheduleNode() : _owner->getScheduleNode();
    runTimeline(node, {{kFirstLineDelay, [this, node] {
                            scheduleLines(BQUtils::getValue(_settings, "intro_taunts").asValueVector(), _taunt,
                                          kAfterLines, [this] { finish(); }, node);
                        }}});
}

void BQSkillBossVikingDragonController::sayTaunt(const std::string& text)
{
    sayText(_taunt, text);
}

void BQSkillBossVikingDragonController::finish()
{
    if (_taunt != nullptr) {
        restoreTauntLines();
    }
    BQSkillCutscene::finish();
}
