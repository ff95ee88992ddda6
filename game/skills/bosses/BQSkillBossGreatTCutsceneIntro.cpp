/*
 * Borrows the owner's taunt to say the intro lines, then hands it back with other speaking
 * animations. start saves the taunt's texts before sayIntroTaunts uses them, and the last line's
 * callback is finish, which restores them.
 */
#include "game/skills/bosses/BQSkillBossGreatTCutsceneIntro.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillBossGreatTCutsceneIntro::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = nullptr;
    return true;
}

void BQSkillBossGreatTCutsceneIntro::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    // Looked up at start, and may be null; finish then skips the restoring and just ends the
    // scene.
    _taunt = findTaunt("");
    if (_taunt != nullptr) {
        keepTauntTexts(_taunt);
    }
    runTimeline(_owner->getScheduleNode(), {{kFirstLineDelay, [this] { sayIntroTaunts(); }}});
}

void BQSkillBossGreatTCutsceneIntro::sayIntroTaunts()
{
    scheduleLines(BQUtils::getValue(_settings, "intro_taunts").asValueVector(), _taunt, kAfterLines,
                  [this] { finish(); });
}

void BQSkillBossGreatTCutsceneIntro::finish()
{
    if (_taunt != nullptr) {
        restoreTauntLines();
        _taunt->hideTooltip();
        // Copied after the restore, so writing the map back cannot undo it with older values.
        ValueMap settings = _taunt->getSettings();
        settings["animation_start"] = Value("speak2_start");
        settings["animation_loop"] = Value("speak2_loop");
        settings["animation_end"] = Value("speak2_end");
        _taunt->setSettings(settings);
    }
    BQSkillCutscene::finish();
}
