// Fixture of the game's tests that need GL (textures, sprite frames, shader programs): GameTest with a
// current headless GL ES 2 context, and sprite sheets written as the game's sheets are.
#pragma once

#include "engine/platform/linux/HeadlessGLContext.h"
#include "tests/game/support/GameTest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace bqtest {

struct SheetFrame {
    std::string name;
    int width = 0;
    int height = 0;
    // The frame's solid colour, 0xRRGGBBAA.
    std::uint32_t color = 0xC87828FF;
};

class GameGLTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes under the asset root a frames list (format 2, untrimmed frames side by side) and its
    // texture, a PNG named textureFile beside it filling each frame with its colour.
    void writeSheet(const std::string& plist, const std::string& textureFile,
                    const std::vector<SheetFrame>& frames) const;

    static constexpr int kViewSize = 64;
    // Clears the 64 x 64 view, then visits the node under a projection of one unit per pixel with the
    // origin at the bottom-left corner, and renders what it queued.
    void drawNode(engine::Node* node);
    // 0xRRGGBBAA of the pixel at (x, y), origin bottom-left.
    std::uint32_t pixel(int x, int y) { return _gl.readPixel(x, y); }

private:
    engine::HeadlessGLContext _gl;
};

} // namespace bqtest
