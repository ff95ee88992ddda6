#include "game/objects/BQSkillDoorOpen.h"

#include "engine/foundation/Log.h"
#include "game/objects/BQCODoorOpen.h"

void BQSkillDoorOpen::start()
{
    auto* door = dynamic_cast<BQCODoorOpen*>(_owner);
    // A wave that starts while the door opens queues a second start: the door is on its way already and would
    // never end a second scene, which would keep the interface away for the rest of the level.
    if (door != nullptr && door->isOpening()) return;
    BQSkillCutscene::start();
    if (door == nullptr) {
        engine::log("ERROR: skill %s: its owner is no door", getId().c_str());
        return;
    }
    runTimeline(door, {{kOpenDelay, [door] { door->openDoor(); }}});
}
