// The game fixture over the sample content of the source tree, for tests that start the whole game in this
// process (windows under Xvfb, restarts).
#pragma once

#include "tests/game/support/GameTest.h"

namespace bqtest {

class SourceAssetsGameTest : public GameTest {
protected:
    void SetUp() override;
};

} // namespace bqtest
