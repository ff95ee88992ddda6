#include "game/objects/BQSkillDoorOpen.h"

#include "engine/foundation/Log.h"
#include "game/objects/BQCODoorOpen.h"

void BQSkillDoorOpen::start()
{
    BQSkillCutscene::start();
    auto* door = dynamic_cast<BQCODoorOpen*>(_owner);
    if (door == nullptr) {
        engine::log("ERROR: skill %s: its owner is no door", getId().c_str());
        return;
    }
    runTimeline(door, {{kOpenDelay, [door] { door->openDoor(); }}});
}
