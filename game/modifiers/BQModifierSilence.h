// BQModifierSilence ("silence"): silences its unit's silenceable skills; several silences hold them from the
// first in to the last out.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierSilence : public BQModifier {
public:
    // Refused (logged) on a target that is not a unit; otherwise the base init, then the silence count + 1,
    // the first silencing the skills.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The silence count - 1, the last freeing every skill; then the base removal.
    void remove() override;
};
