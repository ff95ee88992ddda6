#include "game/map/BQCloudScaled.h"

bool BQCloudScaled::init()
{
    const bool ready = engine::Sprite::init();
    // Without the frame the sprite keeps no image: an empty cloud, still scaled.
    setSpriteFrame("NubeGrande.png");
    setScale(kScale);
    return ready;
}
