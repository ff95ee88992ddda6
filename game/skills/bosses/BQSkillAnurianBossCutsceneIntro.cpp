/*
 * Starts the base cutscene, then hands over to the shared two-line intro.
 */
#include "game/skills/bosses/BQSkillAnurianBossCutsceneIntro.h"

void BQSkillAnurianBossCutsceneIntro::start()
{
    BQSkillCutscene::start();
    playTwoLineIntro(kTauntId, kTalkAnimation);
}
