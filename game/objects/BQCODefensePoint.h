// BQCODefensePoint: the "defense_point" level object: an animated effect object under a class of its own.
#pragma once

#include "game/objects/BQCOWithAnimation.h"

class BQCODefensePoint : public BQCOWithAnimation {
};
