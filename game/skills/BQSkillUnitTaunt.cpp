/*
 * Speaks translated lines through one tooltip that is built hidden at init and reused for each
 * taunt. execAction picks a line, fills and places the bubble and aims its arrow; finish, a cancel
 * or the owner's removal takes it away. setTauntTexts refills keys, texts, count and index
 * together, both at init and when the wave listener swaps in the battle lines. The font
 * preparation is static and reads the same settings before a skill exists.
 */
#include "game/skills/BQSkillUnitTaunt.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQUITooltip.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>
#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const char* const kTitleKey = "TEXT_TAUNT";
const char* const kFont = "Comic_Book.ttf";
constexpr int kFontSize = 15;
constexpr float kMargin = 13.0f;
constexpr float kArrowDistance = 2.0f;
const engine::RGBByteColor kTextColor(67, 61, 56);

// A value that is not a map gives the zero vector, so an offset without a setting adds nothing to
// the position it is summed with.
Vec2 vec2At(const ValueMap& settings, const char* key)
{
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? BQUtils::getVec2(value.asValueMap()) : Vec2();
}

// A value that is not a list gives an empty one, so callers loop over the result without a test of
// their own.
ValueVector listAt(const ValueMap& settings, const char* key)
{
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::VECTOR ? value.asValueVector() : ValueVector();
}

} // namespace

void BQSkillUnitTaunt::prepareFonts(const ValueMap& skill, BQLevelFonts& fonts)
{
    BQUITooltip::prepareFonts(kTitleKey, kFont, kFontSize, fonts);
    const std::string config = BQUtils::getValue(skill, "tooltip_taunt_config").asString();
    const Value& entry = BQUtils::getValue(BQGameSettings::getInstance()->tooltipSettings, config);
    if (entry.getType() != Value::Type::MAP) return;
    const Value& mainSettings = BQUtils::getValue(entry.asValueMap(), "main_text");
    if (mainSettings.getType() != Value::Type::MAP) return;
    // As execAction lays a line out: the translated line in the main text's section.
    std::string lines;
    // Both sets go in, since the battle lines replace the first ones in mid-level. They are joined
    // into one string because only their letters matter here.
    for (const char* list : {"text", "text_battle"}) {
        for (const Value& key : listAt(skill, list)) lines += BQLocalization::translate(key.asString());
    }
    if (lines.empty()) return;
    ValueMap main = mainSettings.asValueMap();
    main["text"] = Value(lines);
    BQUITooltip::prepareFonts(ValueMap{{"main_text", Value(main)}}, fonts);
}

BQSkillUnitTaunt::~BQSkillUnitTaunt()
{
    if (_bubble != nullptr) _bubble->release();
}

bool BQSkillUnitTaunt::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _checkBounds = BQUtils::getBool(_settings, "check_bounds", true);
    const std::string config = BQUtils::getValue(_settings, "tooltip_taunt_config").asString();
    const Value& entry = BQUtils::getValue(BQGameSettings::getInstance()->tooltipSettings, config);
    if (entry.getType() == Value::Type::MAP) {
        const Value& main = BQUtils::getValue(entry.asValueMap(), "main_text");
        if (main.getType() == Value::Type::MAP) _mainTextSettings = main.asValueMap();
    }
    _bubbleSize = vec2At(_settings, "tooltip_size");
    _arrowOffset = vec2At(_settings, "tooltip_arrow_offset");

    _bubble = BQUITooltip::create(getTooltipPosition(), BQUtils::getValue(_settings, "taunt_sprite").asString(),
                                  engine::Size(_bubbleSize.x, _bubbleSize.y), vec2At(_settings, "tooltip_anchor"),
                                  kTitleKey, kFont, kFontSize, kMargin, kMargin, kTextColor, 0,
                                  _owner->getFloorPosition() + _arrowOffset, BQUITooltip::kIntroPop);
    if (_bubble != nullptr) {
        // The skill's own reference keeps the bubble alive after onOwnerRemoved takes it from its
        // parent; the destructor gives that reference back.
        _bubble->retain();
        _bubble->hide(false);
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(_bubble, kBubbleZOrder);
    }
    setTauntTexts(listAt(_settings, "text"));

    listenToNextWave([this](int wave) { onNextWave(wave); });
    return true;
}

void BQSkillUnitTaunt::onNextWave(int wave)
{
    // Without "text_battle" the first set stays in use and its index runs on.
    if (wave == 1 && BQUtils::hasValue(_settings, "text_battle")) setTauntTexts(listAt(_settings, "text_battle"));
}

void BQSkillUnitTaunt::setTauntTexts(const ValueVector& keys)
{
    _textKeys = keys;
    _texts.clear();
    for (const Value& key : keys) _texts.emplace_back(BQLocalization::translate(key.asString()));
    _textCount = static_cast<int>(keys.size());
    // One before the first line: the in-order branch of execAction adds 1 before it reads, and the
    // random branch never draws -1, so its first line can be any of them.
    _textIndex = -1;
}

Vec2 BQSkillUnitTaunt::getTooltipPosition()
{
    if (BQUtils::hasValue(_settings, "position")) return vec2At(_settings, "position");
    return _owner != nullptr ? _owner->getPosition() + vec2At(_settings, "position_unit_offset") : Vec2();
}

void BQSkillUnitTaunt::execAction()
{
    if (_bubble == nullptr || _owner == nullptr) return;
    // Nothing to say: no index to draw and no bubble to show.
    if (_textCount <= 0 || _texts.empty()) {
        engine::log("ERROR: BQSkillUnitTaunt: %s has no lines to say", _owner->getName().c_str());
        return;
    }
    // A hide still pending from the last taunt would take this one down.
    _bubble->stopAllActions();
    _bubble->show(true);
    // The setters can change the count and the texts separately, so the smaller bounds the index:
    // a count of 5 with 3 texts picks from 0 to 2.
    const int count = std::min(_textCount, static_cast<int>(_texts.size()));
    if (BQUtils::getValue(_settings, "random_text").asBool()) {
        // One line cannot differ from itself: it is shown again.
        if (count == 1) {
            _textIndex = 0;
        } else {
            // Starting at the last index forces at least one draw, and drawing goes on until the
            // result differs, so the same line never comes twice in a row.
            int index = _textIndex;
            while (index == _textIndex) index = BQUtils::randomInt(0, count - 1);
            _textIndex = index;
        }
    } else {
        // With three lines the index goes from -1 to 0, 1, 2 and back to 0.
        _textIndex = (_textIndex + 1) % count;
    }
    // The line is written into a copy, which keeps the font and layout settings of the main text
    // for the next taunt.
    ValueMap main = _mainTextSettings;
    main["text"] = _texts[static_cast<std::size_t>(_textIndex)];
    // The position is read again for each taunt because the owner may have moved. The order
    // matters: the screen check reads the placed bubble, and the arrow is aimed last so that it
    // allows for a shift.
    _bubble->setPosition(getTooltipPosition());
    _bubble->setTexts(engine::Size(_bubbleSize.x, _bubbleSize.y), ValueMap{{"main_text", Value(main)}}, 0.0f, 0.0f);
    if (_checkBounds) keepTooltipOnScreen();
    const Vec2 target = BQUtils::hasValue(_settings, "unit_position") ? vec2At(_settings, "unit_position")
                                                                      : _owner->getFloorPosition() + _arrowOffset;
    _bubble->placeArrowTowards(target, kArrowDistance);
    // setTexts can leave more texts than keys; such a line is traced with an empty key.
    _shownKey = static_cast<std::size_t>(_textIndex) < _textKeys.size()
                    ? _textKeys[static_cast<std::size_t>(_textIndex)].asString()
                    : std::string();
    BQSkillTrace::record(this, ("say " + _shownKey).c_str());
}

void BQSkillUnitTaunt::keepTooltipOnScreen()
{
    if (_bubble == nullptr || _bubble->getBackground() == nullptr) return;
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) return;
    // The background's box is in the bubble's coordinates, so the bubble's own x is added. At a
    // design width of 1000 a right edge of 1030 overflows by 30, and the bubble moves left by 50,
    // which leaves the margin of 20.
    const float right = _bubble->getPositionX() + _bubble->getBackground()->getBoundingBox().getMaxX();
    const float overflow = right - view->getDesignResolutionSize().width;
    if (overflow > 0.0f) _bubble->setPositionX(_bubble->getPositionX() - (overflow + kScreenMargin));
}

void BQSkillUnitTaunt::finish()
{
    if (_bubble != nullptr) {
        if (BQUtils::hasValue(_settings, "taunt_remove_delay")) {
            // The delayed hide runs as an action of the bubble and captures only the bubble, not
            // the skill. execAction and onOwnerRemoved drop it by stopping the bubble's actions.
            BQUITooltip* bubble = _bubble;
            _bubble->runAction(BQUtils::delayedCallback([bubble] { bubble->hide(true); },
                                                        BQUtils::getValue(_settings, "taunt_remove_delay").asFloat()));
        } else {
            _bubble->hide(true);
        }
    }
    BQSkillUnitAnimation::finish();
}

void BQSkillUnitTaunt::onCanceled()
{
    // Starts the hide at once, without the "taunt_remove_delay" that finish respects.
    hideTooltip();
}

void BQSkillUnitTaunt::hideTooltip()
{
    if (_bubble != nullptr) _bubble->hide(true);
}

void BQSkillUnitTaunt::onOwnerRemoved()
{
    BQSkillUnitAnimation::onOwnerRemoved();
    if (_bubble == nullptr) return;
    _bubble->stopAllActions();
    _bubble->removeFromParentAndCleanup(true);
}
