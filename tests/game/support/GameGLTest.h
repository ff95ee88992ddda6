// Fixture of the game's tests that need GL (textures, sprite frames, shader programs): GameTest with a
// current headless GL ES 2 context, and sprite sheets written as the game's sheets are.
#pragma once

#include "engine/platform/linux/HeadlessGLContext.h"
#include "tests/game/support/GameTest.h"

#include <string>
#include <vector>

namespace bqtest {

struct SheetFrame {
    std::string name;
    int width = 0;
    int height = 0;
};

class GameGLTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes under the asset root a frames list (format 2, untrimmed frames side by side) and its
    // texture, a solid-colour PNG named textureFile beside it.
    void writeSheet(const std::string& plist, const std::string& textureFile,
                    const std::vector<SheetFrame>& frames) const;

private:
    engine::HeadlessGLContext _gl;
};

} // namespace bqtest
