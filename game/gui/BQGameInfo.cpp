/*
 * Describes one selected object on a panel that rises from below the screen edge and drops back
 * when nothing is selected. selectObject stores the object, marks a full refresh and calls
 * refresh, which reads the object's info map and looks up its type in the panel settings. That
 * type decides the layout and lists the keys of the values to show. Later "on_info_changed" events
 * for the same object come back to refresh without the mark, so just the health and the values are
 * rewritten. The label and icon lists are read by index, so buildNodes has to fill them before any
 * refresh.
 */
#include "game/gui/BQGameInfo.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionProgressTimer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gui/BQUISprites.h"
#include "game/map/BQUIUtils.h"

#include <cmath>
#include <cstdio>
#include <limits>

using engine::Label;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const char* const kCaller = "BQGameInfo";
constexpr float kHiddenDrop = 100.0f;
// Slide-in time follows the distance left: 100 points take 0.2 s, 40 points take 0.08 s. Sliding
// out has a fixed time instead.
constexpr float kSecondsPer100Points = 0.2f;
constexpr float kSlideOutSeconds = 0.2f;
// Seconds per percentage point of an animated health change.
constexpr float kSecondsPerPercent = 0.01f;
constexpr int kBottom = 4;
// Listed from left to right; setDataValue fills the armor pips in this same order.
const Vec2 kPipPositions[] = {Vec2(27.0f, 11.0f), Vec2(36.0f, 11.0f), Vec2(45.0f, 11.0f)};

// The result is a reference, so the map it was read from has to outlive its use.
const ValueMap& mapOf(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key).asValueMap();
}

std::string formatted(const char* format, double value)
{
    // A text longer than 63 characters is cut, never written past the buffer.
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

BQGameInfo* BQGameInfo::create()
{
    return createEmptyInstance<BQGameInfo>();
}

bool BQGameInfo::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    // Copied into the panel before buildNodes runs, because the node positions are read from it.
    // The copy also keeps later references into these settings valid for the panel's lifetime.
    _panelSettings = mapOf(BQGameSettings::getInstance()->guiIngameSettings, "bottom_info");
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    buildNodes();
    setVisible(false);

    _scale = (BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f) * BQUtils::getIPhoneSafeAreaScale();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // The x comes out 50 points right of the visible middle: a width of 1024 gives 207 + 355 =
    // 562. The y comes from the safe area, and the device corrections below are added before the
    // hidden place is derived from the result.
    _shownPosition = Vec2((visible.width - 610.0f) * 0.5f + 355.0f,
                          BQUtils::getSafeAreaPosition(Vec2(0.0f, 2.0f), kBottom).y);
    if (BQUtils::isIPhoneWithSafeArea()) {
        _shownPosition += Vec2(-8.0f, -17.0f);
    } else if (BQUtils::isIPadWithSafeArea()) {
        _shownPosition.y += 10.0f;
    }
    setScale(_scale);
    setPosition(Vec2(_shownPosition.x, _shownPosition.y - kHiddenDrop));
    _fullRefreshPending = true;

    // The event's user data is compared as a bare address and never followed. A sender therefore
    // has to pass the object's BQGameObject pointer, and events about other objects are ignored.
    auto* listener = engine::EventListenerCustom::create("on_info_changed", [this](engine::EventCustom* event) {
        if (_selectedObject != nullptr && event->getUserData() == static_cast<void*>(_selectedObject)) refresh();
    });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQGameInfo::buildNodes()
{
    BQUISprites::setFrame(this, "gui_bottom_info.png", kCaller);
    // The anchor is the middle of the bottom edge, so the y of _shownPosition is where the panel's
    // lower edge rests.
    setAnchorPoint(Vec2(0.5f, 0.0f));
    const std::string font = BQLocalization::getFontPath("Comic_Book.ttf");
    const engine::RGBByteColor white(255, 255, 255);

    _image = BQUISprites::create("gui_bottom_info_image.png", kCaller);
    if (_image != nullptr) {
        _image->setPosition(settingsPoint("image_position"));
        // Starts without a frame; refresh gives it the picture of the selected object. Its
        // bottom-left anchor lines it up with the corner of the surrounding image.
        _imageContent = engine::Sprite::create();
        if (_imageContent != nullptr) {
            _imageContent->setAnchorPoint(Vec2(0.0f, 0.0f));
            _image->addChild(_imageContent, 0);
        }
        addChild(_image, 0);
    }

    // The fill sprite becomes the timer's content. If its frame is missing _healthBar stays null,
    // which is why later uses check it.
    engine::Sprite* fill = BQUISprites::create("gui_bottom_info_health_bar.png", kCaller);
    if (fill != nullptr) _healthBar = engine::ProgressTimer::create(fill);
    if (_healthBar != nullptr) {
        _healthBar->setType(engine::ProgressTimer::Type::BAR);
        _healthBar->setAnchorPoint(Vec2(0.0f, 0.5f));
        // With the midpoint on the left and change along x alone, the bar empties from its right
        // end: 50 percent shows the left half at full height.
        _healthBar->setMidpoint(Vec2(0.0f, 0.5f));
        _healthBar->setBarChangeRate(Vec2(1.0f, 0.0f));
        _healthBar->setPercentage(100.0f);
        _healthBar->setPosition(settingsPoint("health_life_bar_position"));
        if (engine::Sprite* background = BQUISprites::create("gui_bottom_info_health_bar_background.png", kCaller)) {
            // The background is a child with a negative order, so it is drawn behind the fill and
            // moves and hides with the bar.
            background->setAnchorPoint(Vec2(0.0f, 0.0f));
            _healthBar->addChild(background, -1);
        }
        addChild(_healthBar, 0);
    }

    _healthLabel = BQUIUtils::createLabel("100/100", font, 13.0f, white, settingsPoint("health_life_bar_text_position"),
                                          engine::Size::ZERO, Vec2(0.0f, 0.5f));
    if (_healthLabel != nullptr) addChild(_healthLabel, 0);

    _nameLabel = BQUIUtils::createLabel("", font, 15.0f, white, Vec2(58.0f, 48.0f), engine::Size(170.0f, 20.0f),
                                        Vec2(0.0f, 0.5f));
    if (_nameLabel != nullptr) {
        _nameLabel->setOverflow(Label::Overflow::SHRINK);
        _nameLabel->setMaxLineWidth(BQUtils::getValue(_panelSettings, "name_text_max_width").asFloat());
        addChild(_nameLabel, 0);
    }

    _descriptionLabel = BQUIUtils::createLabel("", font, 13.0f, engine::RGBByteColor(253, 244, 0),
                                               settingsPoint("description_position"), engine::Size::ZERO,
                                               Vec2(0.0f, 0.5f));
    if (_descriptionLabel != nullptr) {
        _descriptionLabel->setMaxLineWidth(BQUtils::getValue(_panelSettings, "description_text_max_width").asFloat());
        _descriptionLabel->setLineHeight(28.0f);
        addChild(_descriptionLabel, 0);
    }

    for (int i = 0; i < kSlots; ++i) {
        Label* label = BQUIUtils::createAlignedLabel("", font, 13.0f, white, Vec2(), engine::Size(80.0f, 17.0f),
                                                     Vec2(0.0f, 0.5f), engine::TextHAlignment::LEFT,
                                                     engine::TextVAlignment::CENTER);
        // An empty label stands in for one that could not be created, so label i and icon i always
        // belong to the same slot and at(i) stays in range.
        if (label == nullptr) label = Label::create();
        label->setOverflow(Label::Overflow::SHRINK);
        _dataLabels.pushBack(label);
        addChild(label, 0);
    }
    for (int i = 0; i < kSlots; ++i) {
        engine::Sprite* icon = engine::Sprite::create();
        _dataIcons.pushBack(icon);
        addChild(icon, 0);
    }
}

Vec2 BQGameInfo::settingsPoint(const char* key) const
{
    return BQUtils::getVec2(mapOf(_panelSettings, key));
}

void BQGameInfo::cleanup()
{
    BQGameObject::cleanup();
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->removeTargetListener(this);
}

void BQGameInfo::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    if (object == nullptr || object != _selectedObject) return;
    // The pointer is dropped first, so no later event or refresh can reach the object. The texts
    // stay as they were while the panel slides away.
    _selectedObject = nullptr;
    slideOut();
}

// --- Selection and slides ---

void BQGameInfo::selectObject(BQGameObject* object)
{
    // The slide is chosen while _selectedObject still holds the previous object: selecting nothing
    // when nothing was selected moves nothing.
    if (object != nullptr) {
        slideIn();
    } else if (_selectedObject != nullptr) {
        slideOut();
    }
    // The old object is told while it is still the selected one. The new one is stored before its
    // onSelected runs, so an "on_info_changed" it sends from there already passes the listener's
    // check.
    if (_selectedObject != nullptr) _selectedObject->onDeselected();
    _selectedObject = object;
    _fullRefreshPending = true;
    if (object != nullptr) {
        object->onSelected();
        // Runs after onSelected, so the info map read here includes whatever that call changed.
        refresh();
    }
}

void BQGameInfo::slideIn()
{
    // Cancels a slide-out under way together with its final Hide, which would otherwise blank the
    // panel after it had come back.
    stopAllActions();
    const float duration = std::fabs(getPositionY() - _shownPosition.y) / 100.0f * kSecondsPer100Points;
    // Already in place, so no zero-length move is started. Visibility needs no change here,
    // because Hide runs only after a complete drop.
    if (duration < std::numeric_limits<float>::epsilon()) {
        setPosition(_shownPosition);
        return;
    }
    setVisible(true);
    runAction(engine::MoveTo::create(duration, _shownPosition));
}

void BQGameInfo::slideOut()
{
    // A slide-in that has not finished is dropped, and the panel leaves from the height it had
    // reached, still in 0.2 s.
    stopAllActions();
    runAction(engine::Sequence::create(
        engine::MoveTo::create(kSlideOutSeconds, Vec2(_shownPosition.x, _shownPosition.y - kHiddenDrop)),
        engine::Hide::create(), nullptr));
}

// --- Describing the selected object ---

void BQGameInfo::refresh()
{
    // These early exits leave _fullRefreshPending untouched, so an object without usable info at
    // selection still gets the full treatment on the first refresh that gets through.
    if (_selectedObject == nullptr || _selectedObject->isRemoved()) {
        slideOut();
        return;
    }
    // Held in a local for the whole call, because basic and the icon map passed on below are
    // references into it.
    const ValueMap info = _selectedObject->getInfo();
    if (info.empty() || !BQUtils::hasValue(info, "basic_info")) {
        slideOut();
        return;
    }
    const ValueMap& basic = mapOf(info, "basic_info");
    const std::string type = BQUtils::getValue(basic, "type").asString();
    const ValueMap& typeSettings = mapOf(mapOf(_panelSettings, "types"), type.c_str());

    if (_fullRefreshPending) {
        // Has to come before the values are written: it sets _placedSlots and builds the icon
        // children that setDataValue and the skulls case switch on and off.
        if (type != _lastType) layoutForType(typeSettings, mapOf(basic, "icons"));
        if (_nameLabel != nullptr) {
            // Shrinking is off while the text changes and comes back once the new text is in
            // place; the value labels below are handled the same way.
            _nameLabel->setOverflow(Label::Overflow::NONE);
            setLabelText(_nameLabel, BQLocalization::translate(BQUtils::getValue(basic, "display_name").asString(), ""));
            _nameLabel->setOverflow(Label::Overflow::SHRINK);
        }
        // Without a picture both the image and its content are hidden, and the description uses
        // the position meant for a panel without one.
        const bool picture = BQUtils::hasValue(basic, "display_bottom_image");
        if (_image != nullptr) _image->setVisible(picture);
        if (_imageContent != nullptr) {
            _imageContent->setVisible(picture);
            if (picture) {
                BQUISprites::setFrame(_imageContent, BQUtils::getValue(basic, "display_bottom_image").asString(),
                                      kCaller);
            }
        }
        if (BQUtils::getValue(typeSettings, "has_description").asBool() && _descriptionLabel != nullptr) {
            setLabelText(_descriptionLabel,
                         BQLocalization::translate(BQUtils::getValue(basic, "description_short").asString(), ""));
            _descriptionLabel->setPosition(
                settingsPoint(picture ? "description_position_with_image" : "description_position"));
        }
    }

    // Called while _fullRefreshPending still has its value, since refreshHealth uses it to choose
    // between a jump and an animation.
    if (BQUtils::getValue(typeSettings, "has_life_bar").asBool()) refreshHealth(info);

    const ValueVector& data = BQUtils::getValue(typeSettings, "data").asValueVector();
    // With four values listed but positions for three, shown is 3 and slot 3 is hidden.
    // _placedSlots never exceeds kSlots, so longer lists are cut as well.
    const int shown = std::min(static_cast<int>(data.size()), _placedSlots);
    for (int i = 0; i < kSlots; ++i) {
        Label* label = _dataLabels.at(i);
        engine::Sprite* icon = _dataIcons.at(i);
        if (i >= shown) {
            label->setVisible(false);
            icon->setVisible(false);
            continue;
        }
        label->setVisible(true);
        icon->setVisible(true);
        label->setOverflow(Label::Overflow::NONE);
        const std::string key = data[i].asString();
        // A value the object does not supply still keeps its slot, filled with the translated
        // "emptyValue" text from the settings.
        if (BQUtils::hasValue(info, key)) {
            setDataValue(label, key, info.at(key), icon);
        } else {
            const ValueMap& dataSettings = mapOf(mapOf(_panelSettings, "data"), key.c_str());
            setLabelText(label, BQLocalization::translate(BQUtils::getValue(dataSettings, "emptyValue").asString(), ""));
        }
        label->setOverflow(Label::Overflow::SHRINK);
        // For skulls 999 stands for no limit. The test reads the formatted text, so an integer and
        // a string value both match; the number then gives way to the infinite sign that
        // layoutForType hid on the icon.
        if (key == "skulls" && label->getString() == "999") {
            label->setVisible(false);
            for (engine::Node* child : icon->getChildren()) child->setVisible(true);
        }
    }
    // As the objects write their maps the type sits only in "basic_info", so this stays empty and every typed
    // selection lays the panel out again.
    _lastType = BQUtils::getValue(info, "type").asString();
    _fullRefreshPending = false;
}

void BQGameInfo::refreshHealth(const ValueMap& info)
{
    const int full = BQUtils::getValue(info, "initHealth").asInt();
    float percent = 100.0f;
    // A full health below 1 marks an object that cannot die: a word replaces the numbers and the
    // bar stays at 100 percent. Leaving early here also keeps zero out of the ratio.
    if (full < 1) {
        if (_healthLabel != nullptr) setLabelText(_healthLabel, BQLocalization::translate("IMMORTAL", ""));
    } else {
        const int health = BQUtils::getValue(info, "health").asInt();
        char text[32];
        std::snprintf(text, sizeof(text), "%i/%i", health, full);
        if (_healthLabel != nullptr) setLabelText(_healthLabel, text);
        percent = BQUtils::getFillRatio(static_cast<float>(health), static_cast<float>(full)) * 100.0f;
    }
    if (_healthBar != nullptr) {
        // A new selection sets the bar at once, so it does not glide from the previous object's
        // health to this one's. For the same object the change is animated at 0.01 s per point:
        // from 80 to 50 percent takes 0.3 s.
        if (_fullRefreshPending || full < 1) {
            _healthBar->stopAllActions();
            _healthBar->setPercentage(percent);
        } else {
            const float current = _healthBar->getPercentage();
            _healthBar->runAction(
                engine::ProgressFromTo::create(std::fabs(percent - current) * kSecondsPerPercent, current, percent));
        }
        _healthBar->setVisible(true);
    }
    if (_healthLabel != nullptr) _healthLabel->setVisible(true);
}

void BQGameInfo::layoutForType(const ValueMap& typeSettings, const ValueMap& icons)
{
    const ValueVector& data = BQUtils::getValue(typeSettings, "data").asValueVector();
    // Values beyond the fourth get no slot.
    const int count = std::min(static_cast<int>(data.size()), kSlots);
    const bool lifeBar = BQUtils::getValue(typeSettings, "has_life_bar").asBool();
    const char* positionsKey = "data_positions";
    if (!lifeBar) {
        // Without a life bar three values have their own set of positions; any other count, not
        // just four, uses the "four" set.
        positionsKey = count == 3 ? "data_positions_without_lifebar" : "data_positions_without_lifebar_four";
    }
    if (_healthBar != nullptr) _healthBar->setVisible(lifeBar);
    if (_healthLabel != nullptr) _healthLabel->setVisible(lifeBar);
    if (_nameLabel != nullptr) _nameLabel->setPosition(BQUtils::getVec2(mapOf(typeSettings, "name_position")));
    if (_descriptionLabel != nullptr) {
        _descriptionLabel->setVisible(BQUtils::getValue(typeSettings, "has_description").asBool());
    }
    // The slots are left as the previous type had them; hiding them is up to the loop in refresh.
    if (!BQUtils::hasValue(typeSettings, "data")) return;

    const ValueVector& positions = BQUtils::getValue(_panelSettings, positionsKey).asValueVector();
    // The settings may hold fewer positions than values. With 2 positions for 4 values the first
    // two are placed, the rest are hidden and the shortage is logged.
    _placedSlots = std::min(static_cast<int>(positions.size()), kSlots);
    if (_placedSlots < count) {
        engine::log("ERROR: BQGameInfo: \"%s\" places %d of %d values; the others stay hidden", positionsKey,
                    _placedSlots, count);
    }
    const ValueMap& dataSettings = mapOf(_panelSettings, "data");
    for (int i = 0; i < kSlots; ++i) {
        Label* label = _dataLabels.at(i);
        engine::Sprite* icon = _dataIcons.at(i);
        // Pips and the infinite sign from the last layout go first; otherwise they would pile up
        // with each selection, and setDataValue would count old pips along with new ones.
        icon->removeAllChildren();
        if (i >= count || i >= _placedSlots) {
            label->setVisible(false);
            icon->setVisible(false);
            continue;
        }
        label->setVisible(true);
        icon->setVisible(true);
        const std::string key = data[i].asString();
        const ValueMap& settings = mapOf(dataSettings, key.c_str());
        // An icon named by the object itself wins over the one in the settings for that key.
        const std::string frame = BQUtils::hasValue(icons, key) ? icons.at(key).asString()
                                                                 : BQUtils::getValue(settings, "icon").asString();
        BQUISprites::setFrame(icon, frame, kCaller);
        // Builds icon, pip, fill as three levels: each pip is an empty mark whose one child is a
        // hidden fill. setDataValue walks exactly this structure, so another child on the icon
        // would be counted as a pip.
        if (BQUtils::hasValue(settings, "armorIcon")) {
            const std::string pipFrame = settings.at("armorIcon").asString();
            for (const Vec2& position : kPipPositions) {
                engine::Sprite* pip = BQUISprites::create("gui_bottom_info_armor_0003.png", kCaller);
                engine::Sprite* pipFill = BQUISprites::create(pipFrame, kCaller);
                // A pip is attached only when both of its sprites exist; otherwise this position
                // stays empty.
                if (pip == nullptr || pipFill == nullptr) continue;
                pipFill->setAnchorPoint(Vec2(0.0f, 0.0f));
                pipFill->setVisible(false);
                pip->addChild(pipFill, 0);
                pip->setPosition(position);
                icon->addChild(pip, 0);
            }
        }
        if (key == "skulls") {
            if (engine::Sprite* infinite = BQUISprites::create("gui_bottom_info_icon_infinite.png", kCaller)) {
                infinite->setPosition(Vec2(31.0f, 10.0f));
                // Stays hidden until refresh meets a skulls value of 999.
                infinite->setVisible(false);
                icon->addChild(infinite, 0);
            }
        }
        // The index is in range because slots from _placedSlots upwards were skipped above.
        const ValueMap& slot = positions[i].asValueMap();
        label->setPosition(BQUtils::getVec2(mapOf(slot, "text_position")));
        icon->setPosition(BQUtils::getVec2(mapOf(slot, "icon_position")));
    }
}

void BQGameInfo::setDataValue(Label* label, const std::string& key, const Value& value, engine::Sprite* icon)
{
    // Keys with a special form are matched first; whatever is left is formatted by its value type.
    if (key == "armor_0" || key == "armor_1") {
        setLabelText(label, "");
        // Armor is shown by pips, not text. At level 2 the fills at index 0 and 1 are visible and
        // the third is hidden.
        const int pips = BQUtils::getArmorLevel(value.asInt());
        int index = 0;
        for (engine::Node* pip : icon->getChildren()) {
            for (engine::Node* fill : pip->getChildren()) fill->setVisible(index < pips);
            ++index;
        }
    } else if (key == "respawn") {
        // Rounded to whole seconds: 12.6 shows as "13s".
        setLabelText(label, formatted("%.0fs", value.asDouble()));
    } else if (key == "damage") {
        // Damage arrives as a nested map; min 4 and max 7 give "4-7".
        const ValueMap& damage = value.asValueMap();
        char text[48];
        std::snprintf(text, sizeof(text), "%d-%d", BQUtils::getValue(damage, "min").asInt(),
                      BQUtils::getValue(damage, "max").asInt());
        setLabelText(label, text);
    } else if (key == "cooldown") {
        // The player sees a translated word for the speed, not the number; range below works the
        // same way.
        setLabelText(label, BQLocalization::translate(BQUtils::getCooldownKey(value.asFloat()), ""));
    } else if (key == "range") {
        const std::string rangeKey = BQUtils::getRangeKey(value.asInt());
        // An empty key means there is no word for this range, and the label is cleared without
        // asking for a translation.
        setLabelText(label, rangeKey.empty() ? "" : BQLocalization::translate(rangeKey, ""));
    } else {
        // Whole numbers are printed as they are and fractions rounded, so 3.7 shows as "4".
        // Strings and the remaining types fall to asString.
        switch (value.getType()) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::UNSIGNED: setLabelText(label, BQUtils::toString(value.asInt())); break;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: setLabelText(label, formatted("%.0f", value.asDouble())); break;
        default: setLabelText(label, value.asString()); break;
        }
    }
}

void BQGameInfo::setLabelText(Label* label, const std::string& text)
{
    // Refreshes come often with mostly unchanged values, so the comparison spares the label
    // needless updates. A null label is ignored.
    if (label != nullptr && label->getString() != text) label->setString(text);
}
