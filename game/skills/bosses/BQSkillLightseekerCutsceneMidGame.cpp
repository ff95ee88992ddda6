/*
 * Turns the camera to a fixed point, then starts an animation that belongs to another skill of the
 * same owner, found by id in init() or again in start(). The end of the scene hangs on a timer,
 * not on a signal from that skill.
 */
#include "game/skills/bosses/BQSkillLightseekerCutsceneMidGame.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/bosses/BQSkillLightseekerController.h"

namespace {

const engine::Vec2 kTavernCamera(512.0f, 230.0f);

} // namespace

bool BQSkillLightseekerCutsceneMidGame::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _controller = dynamic_cast<BQSkillLightseekerController*>(_owner->getSkill(kControllerId));
    return true;
}

void BQSkillLightseekerCutsceneMidGame::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    if (_controller == nullptr) {
        _controller = dynamic_cast<BQSkillLightseekerController*>(_owner->getSkill(kControllerId));
        if (_controller == nullptr) {
            engine::log("ERROR: skill %s: its owner has no \"%s\"; no walk-out", getId().c_str(), kControllerId);
        }
    }
    // The wait runs from the walk-out's start, whatever the walk-out's own length.
    moveCamera(kTavernCamera, [this] {
        // Without a controller the timer below still runs and reaches finish(), so the scene ends
        // after 32.5 s even with no walk-out.
        if (_controller != nullptr) _controller->startLightseekerIntroAnim();
        runTimeline(_owner->getScheduleNode(), {{kWalkOutWait, [this] { finish(); }}});
    });
}
