/*
 * Keeps the unowned pointer to the current advertising client, with a do-nothing static object
 * behind it.
 */
#include "game/progress/BQAdsPlatform.h"

namespace {

BQAdsPlatform s_silent;
BQAdsPlatform* s_installed = nullptr;

} // namespace

BQAdsPlatform* BQAdsPlatform::getInstance()
{
    return s_installed != nullptr ? s_installed : &s_silent;
}

void BQAdsPlatform::setInstance(BQAdsPlatform* platform)
{
    s_installed = platform;
}
