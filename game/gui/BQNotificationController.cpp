/*
 * Decides whether a name was already shown, records it, and routes it to a button in the column or
 * to a tooltip opened at once. checkTips and onNewEnemy are the entries that consult the records;
 * showNotification skips them and only chooses by kind. The column is a list of plain pointers in
 * top to bottom order, and the nodes themselves belong to the scene, so a button must leave the
 * list before its node goes. The list also sets the row of the next button and which buttons move
 * up after a removal.
 */
#include "game/gui/BQNotificationController.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQNotificationButton.h"
#include "game/gui/BQNotificationTooltip.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;

namespace {

BQNotificationController* s_instance = nullptr;

constexpr int kLeftTop = 1 | 8;
constexpr float kColumnX = 50.0f;
constexpr float kFirstY = 114.0f;
// Rows are measured down from the top: the first three buttons lie at 114, 177 and 240 before the
// safe area is applied.
constexpr float kRowHeight = 63.0f;
constexpr float kNotchShift = 25.0f;
constexpr float kHiddenShift = 120.0f;
constexpr float kRemoveDelay = 0.2f;
constexpr float kRestackDelay = 0.3f;
constexpr float kRestackTime = 0.5f;

const char* const kEnemies = "enemies";
const char* const kTips = "tips";

// The group under key when it holds a map; anything else counts as no group.
const ValueMap* groupOf(const ValueMap& records, const char* key)
{
    const Value& group = BQUtils::getValue(records, key);
    return group.getType() == Value::Type::MAP ? &group.asValueMap() : nullptr;
}

} // namespace

BQNotificationController* BQNotificationController::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQNotificationController();
    return s_instance;
}

// Actions started by removeButton may still run after this; they test s_instance before they touch
// the list.
void BQNotificationController::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQNotificationController::clearButtons()
{
    _buttons.clear();
}

void BQNotificationController::checkTips(int level, int wave)
{
    // The table is copied from the settings on first use and kept for later waves.
    if (_tipsTable.empty()) {
        const Value& tips = BQUtils::getValue(BQGameSettings::getInstance()->guiIngameSettings, "notification_tips");
        if (tips.getType() == Value::Type::MAP) _tipsTable = tips.asValueMap();
    }
    // Keys are numbers as text: level 3, wave 2 reads the list under "3" and then "2". A level or
    // wave without an entry simply has no tips.
    const Value& waves = BQUtils::getValue(_tipsTable, BQUtils::toString(level));
    if (waves.getType() != Value::Type::MAP) return;
    const Value& keys = BQUtils::getValue(waves.asValueMap(), BQUtils::toString(wave));
    if (keys.getType() != Value::Type::VECTOR) return;
    for (const Value& entry : keys.asValueVector()) {
        const std::string key = entry.asString();
        if (isSeen(key)) continue;
        // Recorded before it is shown, so a key listed twice in the wave gives one button.
        record(kTips, key);
        showNotification(key, kTip);
    }
}

void BQNotificationController::onNewEnemy(const std::string& type)
{
    // Enemies of a type keep arriving during a level; all but the first stop here.
    if (isSeen(type)) return;
    record(kEnemies, type);
    showNotification(type, kNewEnemy);
    // Writes only when another change already asked for a save; otherwise the record waits for the next one.
    BQGameSave::getInstance()->save();
}

void BQNotificationController::showNotification(const std::string& name, int kind)
{
    if (kind == kNewEnemy || kind == kTip) {
        addButton(name, kind);
    } else {
        showTooltip(name, kind);
    }
}

bool BQNotificationController::isSeen(const std::string& name) const
{
    // Both groups are searched whatever the kind, so enemies and tips share one space of names.
    const ValueMap* enemies = groupOf(_records, kEnemies);
    const ValueMap* tips = groupOf(_records, kTips);
    if (enemies != nullptr && BQUtils::getValue(*enemies, name).asBool()) return true;
    return tips != nullptr && BQUtils::getValue(*tips, name).asBool();
}

void BQNotificationController::record(const char* group, const std::string& name)
{
    // The index creates an empty value when the group is missing, and the next line turns it into
    // a map before it is used as one.
    Value& entry = _records[group];
    if (entry.getType() != Value::Type::MAP) entry = Value(ValueMap());
    entry.asValueMap()[name] = Value(true);
}

void BQNotificationController::addButton(const std::string& name, int kind)
{
    BQNotificationButton* button = BQNotificationButton::create(name, kind);
    // A dropped button was never added to a parent or to the list, so the autorelease pool frees
    // it.
    if (button == nullptr || !button->hasImage()) return;
    // The number of buttons already listed is the new row: with two present, the third goes to 114
    // + 63 x 2 = 240.
    const float rows = static_cast<float>(_buttons.size());
    engine::Vec2 position = BQUtils::getSafeAreaPosition(engine::Vec2(kColumnX, kFirstY + kRowHeight * rows), kLeftTop);
    if (BQUtils::isIPhoneWithSafeArea()) position.x -= kNotchShift;
    button->setPosition(position);
    // Kept for showButtons and hideButtons, which change x alone.
    _buttonX = position.x;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToGUI(button, 0);
    _buttons.push_back(button);
}

void BQNotificationController::showTooltip(const std::string& name, int kind)
{
    BQNotificationTooltipBase* tooltip = nullptr;
    if (kind == kHeroHint) {
        tooltip = BQNotificationTooltipHero::create();
    } else if (kind == kSpecial) {
        tooltip = BQNotificationTooltipSpecial::create(name);
    }
    // A kind other than the two above makes no tooltip and ends here.
    if (tooltip == nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->addToGUI(tooltip, 0);
    scene->setNotificationTooltip(tooltip);
}

// The button goes first, at 0.2 s, and the gap closes from 0.3 s to 0.8 s. Removing the first of
// three moves the second and third up one row; removing the last moves none. A button that is not
// in the list is left alone.
void BQNotificationController::removeButton(BQNotificationButton* button)
{
    const auto found = std::find(_buttons.begin(), _buttons.end(), button);
    if (found == _buttons.end()) return;
    for (auto below = found + 1; below != _buttons.end(); ++below) {
        (*below)->runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(kRestackDelay),
            engine::MoveBy::create(kRestackTime, engine::Vec2(0.0f, kRowHeight))));
    }
    // The list keeps the button until it leaves.
    button->runAction(engine::Sequence::create(
        engine::DelayTime::create(kRemoveDelay), engine::CallFunc::create([button] {
            // The controller may have been destroyed during the delay. The pointer leaves the list
            // in this step, before RemoveSelf can free the node.
            if (s_instance == nullptr) return;
            std::vector<BQNotificationButton*>& buttons = s_instance->_buttons;
            buttons.erase(std::remove(buttons.begin(), buttons.end(), button), buttons.end());
        }),
        engine::RemoveSelf::create(true), nullptr));
}

void BQNotificationController::showButtons()
{
    for (BQNotificationButton* button : _buttons) button->showOut(engine::Vec2(_buttonX, button->getPositionY()));
}

void BQNotificationController::hideButtons()
{
    for (BQNotificationButton* button : _buttons) {
        // Each button keeps its row; a column at x 50 slides to -70, and showButtons brings it
        // back to the stored x.
        button->hideOut(engine::Vec2(_buttonX - kHiddenShift, button->getPositionY()));
    }
}
