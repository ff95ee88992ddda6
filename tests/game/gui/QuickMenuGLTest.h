// Fixture of the quick menu's tests: a gameplay scene with the menu in its in-game interface layer, the
// menu's frames, tooltip templates, two towers the settings know (one unlocked in the meta-game), a sound
// engine that records, and a test owner that answers the menu's questions from tables the test fills.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/game/support/SkillBench.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class BQQuickMenu;
class BQQuickMenuItem;

namespace bqtest {

// Answers the menu from its tables and records what the menu asks of it.
class QuickMenuOwner : public BQGameObject {
public:
    // A 40 x 40 object at the position in the entities layer of the running level.
    static QuickMenuOwner* place(const engine::Vec2& position);

    void onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost) override;
    engine::ValueMap getQuickMenuActionInfo(const std::string& actionType, const std::string& actionKey) override;
    bool isQuickMenuActionAvailable(const std::string& actionType, const std::string& actionKey) override;
    // Records the settings; shows them with the values when they are not empty.
    void fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey, BQQuickMenu* menu,
                              engine::ValueMap& tooltip) override;

    // By "type key".
    std::map<std::string, engine::ValueMap> infos;
    std::map<std::string, bool> available;
    engine::ValueVector tooltipValues{engine::Value("10-20"), engine::Value("1.5"), engine::Value("250"),
                                      engine::Value("x")};
    // "type key cost" per action.
    std::vector<std::string> actions;
    std::vector<engine::ValueMap> tooltips;
    // Runs inside an action, after it is recorded.
    std::function<void(const std::string& type)> onAction;
};

class QuickMenuGLTest : public GuiWidgetGLTest {
protected:
    static constexpr int kStartGold = 500;

    void SetUp() override;

    // A one-step item of the action at the ring position, with the icon "icon_a.png".
    static engine::ValueMap item(const std::string& type, const std::string& key, int position,
                                 engine::ValueMap extra = {});
    static engine::ValueMap menuSettings(const std::vector<engine::ValueMap>& items);
    // Opens the menu for the owner at its position and runs its opening animation.
    void open(QuickMenuOwner* owner, const std::vector<engine::ValueMap>& items);
    // A finger down and up on the middle of the item's icon, through the window.
    static void tapItem(BQQuickMenuItem* item);
    static engine::Vec2 screenPoint(BQQuickMenuItem* item);
    void setGold(int gold);
    // Steps the level's frames.
    static void step(int frames = 1);
    // The sprite shows that frame of the cache.
    static bool showsFrame(engine::Sprite* sprite, const std::string& frame);
    static std::string shaderOf(engine::Sprite* sprite);

    BQQuickMenu* menu = nullptr;
    RecordingSoundEngine* sounds = nullptr;
};

} // namespace bqtest
