// BQModifierShowAffected ("modifier_show_affected"): a marker on a unit that the gameplay scene lists while
// it lasts, so that the scene can clear every marker at once; it shows through its effect nodes.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierShowAffected : public BQModifier {
public:
    // Refused (logged) on a target that is not a unit; otherwise the base init, then into the scene's list.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Out of the scene's list, then the base removal.
    void remove() override;
};
