/*
 * Runs the base start, then leaves the whole scene to the base's playTwoLineIntro.
 */
#include "game/skills/bosses/BQSkillDragonKingBossCutsceneIntro.h"

void BQSkillDragonKingBossCutsceneIntro::start()
{
    BQSkillCutscene::start();
    playTwoLineIntro(kTauntId, kTalkAnimation);
}
