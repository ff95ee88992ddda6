/*
 * Holds one static pointer to the installed side, not owned, and answers a silent static object
 * while it is null.
 */
#include "game/progress/BQGameServicesPlatform.h"

namespace {

BQGameServicesPlatform s_silent;
BQGameServicesPlatform* s_installed = nullptr;

} // namespace

BQGameServicesPlatform* BQGameServicesPlatform::getInstance()
{
    return s_installed != nullptr ? s_installed : &s_silent;
}

void BQGameServicesPlatform::setInstance(BQGameServicesPlatform* platform)
{
    s_installed = platform;
}
