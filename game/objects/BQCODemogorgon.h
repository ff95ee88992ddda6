// BQCODemogorgon: a touchable object with nothing of its own: it counts taps and its skills react to them.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCODemogorgon : public BQCOTouch {
};
