/*
 * Shows one translated word as a child label, plays a fixed run of scaling, waiting and fading on
 * itself and ends by removing itself, so nothing else has to drive or release it. init picks the
 * key, passes its translation to addLabel and starts the run. Both random choices draw from the
 * presentation stream. prepareFonts works without an instance: it reads the same "text" setting as
 * chooseText and has to use the same font, size and outline as makeLabel, or the prepared letters
 * would not be the ones shown.
 */
#include "game/objects/BQCOPop.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Label.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The pop's look is drawn from the presentation stream, so it never shifts the gameplay sequence.
constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;
const char* const kFont = "ObelixPro.ttf";

// Red, green and blue from a list of three; missing parts are 0, and a short list is reported.
engine::RGBByteColor colorOf(const ValueMap& settings, const char* key)
{
    const Value& value = BQUtils::getValue(settings, key);
    std::uint8_t parts[3] = {0, 0, 0};
    std::size_t count = 0;
    if (value.getType() == Value::Type::VECTOR) {
        const engine::ValueVector& list = value.asValueVector();
        count = std::min<std::size_t>(list.size(), 3);
        // The mask keeps the low eight bits instead of clamping: 256 becomes 0 and -1 becomes 255.
        for (std::size_t i = 0; i < count; ++i) parts[i] = static_cast<std::uint8_t>(list[i].asInt() & 0xFF);
    }
    // A value of type NONE gives black without a message; any other value that is not a list
    // leaves count at 0 and is reported.
    if (value.getType() != Value::Type::NONE && count < 3) {
        engine::log("BQCOPop: \"%s\" gives %zu of the 3 colour parts: the missing ones are 0", key, count);
    }
    return engine::RGBByteColor(parts[0], parts[1], parts[2]);
}

} // namespace

bool BQCOPop::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // The fade at the end runs on this node, and the label is its child: without the cascade the
    // word would stay opaque until it vanished.
    setCascadeOpacityEnabled(true);
    setPositionY(getPositionY() + BQUtils::getValue(_settings, "y_adjust").asFloat());
    std::string key;
    if (chooseText(key)) addLabel(BQLocalization::translate(key, ""));
    // The whole number first, then its sign: a whole tilt from -21 to 21 degrees.
    const int tilt = BQUtils::randomInt(0, kMaxTilt, kLooks);
    // A draw of 7 with the sign -1 tilts by -7 degrees; a draw of 0 stays upright with either
    // sign.
    setRotation(static_cast<float>(tilt * BQUtils::randomSign(kLooks)));
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::ScaleTo::create(0.1f, 1.2f));
    steps.pushBack(engine::ScaleTo::create(0.1f, 1.0f));
    steps.pushBack(engine::ScaleTo::create(0.1f, 1.1f));
    steps.pushBack(engine::ScaleTo::create(0.1f, 1.0f));
    steps.pushBack(engine::DelayTime::create(0.5f));
    steps.pushBack(engine::FadeOut::create(0.15f));
    // Has to be the last step, since removal with cleanup also ends the actions of this node.
    steps.pushBack(engine::RemoveSelf::create(true));
    runAction(engine::Sequence::create(steps));
    return true;
}

bool BQCOPop::chooseText(std::string& key) const
{
    const Value& text = BQUtils::getValue(_settings, "text");
    // Anything but a list is taken as the key itself.
    if (text.getType() != Value::Type::VECTOR) {
        key = text.asString();
        return true;
    }
    const engine::ValueVector& list = text.asValueVector();
    if (list.empty()) {
        // A draw from no entries would read before the list.
        engine::log("ERROR: BQCOPop: the \"text\" list is empty: no label");
        return false;
    }
    // Both ends of the range can be drawn, hence the size less one: three entries give an index
    // from 0 to 2.
    key = list[BQUtils::randomInt(0, static_cast<int>(list.size()) - 1, kLooks)].asString();
    return true;
}

engine::Label* BQCOPop::makeLabel(const std::string& text, const ValueMap& settings)
{
    engine::Label* label = BQUIUtils::createAlignedLabel(
        text, BQLocalization::getFontPath(kFont), kFontSize, colorOf(settings, "color_inside"),
        Vec2(0.0f, 0.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER,
        engine::TextVAlignment::TOP);
    if (label != nullptr) label->enableOutline(engine::RGBAByteColor(colorOf(settings, "color_outside"), 255), kOutlineSize);
    return label;
}

void BQCOPop::addLabel(const std::string& text)
{
    _label = makeLabel(text, _settings);
    // The node tree holds the label from here on; _label is a plain pointer to it.
    if (_label != nullptr) addChild(_label);
}

void BQCOPop::prepareFonts(const ValueMap& commons, BQLevelFonts& fonts)
{
    std::string letters;
    for (const auto& entry : commons) {
        if (entry.second.getType() != Value::Type::MAP) continue;
        const ValueMap& settings = entry.second.asValueMap();
        if (BQUtils::getValue(settings, "key").asString() != "pop") continue;
        const Value& text = BQUtils::getValue(settings, "text");
        if (text.getType() == Value::Type::VECTOR) {
            // Takes the letters of every entry, because which one a pop will show is drawn only
            // when it is made.
            for (const Value& key : text.asValueVector()) letters += BQLocalization::translate(key.asString(), "");
        } else if (text.getType() != Value::Type::NONE) {
            letters += BQLocalization::translate(text.asString(), "");
        }
    }
    // Without pops, or with nothing but empty texts, no font is prepared.
    if (letters.empty()) return;
    // A label is laid out plain before its outline comes.
    const std::string font = BQLocalization::getFontPath(kFont);
    fonts.prepare(font, kFontSize, 0, letters);
    fonts.prepare(font, kFontSize, kOutlineSize, letters);
}
