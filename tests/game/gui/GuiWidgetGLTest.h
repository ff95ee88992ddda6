// Fixture of the tests of the interface's widgets: a gameplay scene running on a 1024 x 768 window, the
// widgets' frames in one sheet, the interface font and a string table the test writes.
#pragma once

#include "engine/foundation/Geometry.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/Frames.h"

#include <string>
#include <vector>

namespace bqtest {

// A window whose safe area is a rectangle of it (a phone's notch and home bar).
class SafeAreaGLView : public RecordingGLView {
public:
    SafeAreaGLView(const engine::Size& frame, const engine::Rect& safeArea) : RecordingGLView(frame), _safe(safeArea) {}
    engine::Rect getSafeAreaRect() const override { return _safe; }
    // Becomes the director's view in place of the current one.
    static void attach(const engine::Size& frame, const engine::Rect& safeArea);

private:
    engine::Rect _safe;
};

class GuiWidgetGLTest : public LevelGLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every frame the hero portrait, the info panel and the boss bar name, plus the frames given, in one
    // sheet loaded into the frame cache.
    void loadFrames(const std::vector<SheetFrame>& extra = {});
    // The interface font, as the game ships it (a copy of a DejaVu face).
    void writeFont();
    // Lines of the English string table ("KEY" = "text";).
    void writeStrings(const std::string& lines);
    // A unit of the units settings written by the test, spawned on the entity layer.
    BQUnit* spawn(const std::string& key, const engine::Vec2& position, int army);

    BQGameplayScene* scene = nullptr;
};

} // namespace bqtest
