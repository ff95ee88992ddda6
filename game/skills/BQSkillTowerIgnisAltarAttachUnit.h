// BQSkillTowerIgnisAltarAttachUnit ("unit_attach_ignis_altar"): the altar's crew, attached as any tower's.
#pragma once

#include "game/skills/BQSkillTowerAttachUnit.h"

class BQSkillTowerIgnisAltarAttachUnit : public BQSkillTowerAttachUnit {
};
