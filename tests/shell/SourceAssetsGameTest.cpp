/*
 * Points the game's resource root at the source assets after the base fixture's setup.
 */
#include "tests/shell/SourceAssetsGameTest.h"

#include "engine/platform/linux/FileUtilsLinux.h"

namespace bqtest {

void SourceAssetsGameTest::SetUp()
{
    GameTest::SetUp();
    engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS);
}

} // namespace bqtest
