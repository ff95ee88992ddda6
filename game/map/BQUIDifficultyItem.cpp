/*
 * Builds one portrait of the difficulty dialog and turns a tap on it into a change of the stored
 * difficulty. init() asks BQGameDifficulty which difficulty is in use and whether the last one is
 * unlocked, and picks frame and picture by the answers. The touch handlers scale the frame and
 * pass a release inside it on to select(), unless the item is locked. select() stores the value,
 * announces it and tells the owner to hide.
 */
#include "game/map/BQUIDifficultyItem.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIMapMenu.h"
#include "game/map/BQUIUtils.h"

#include <new>
#include <string>

namespace {

// Both the highest valid index and the one difficulty that can be locked; kNames needs an entry
// for each index up to it.
constexpr int kImpossible = 3;
const char* const kNames[] = {"DIFFICULTY_EASY", "DIFFICULTY_NORMAL", "DIFFICULTY_HARD", "DIFFICULTY_IMPOSSIBLE"};
const engine::RGBByteColor kNameColour(250, 217, 183);
const engine::RGBByteColor kDescriptionColour(160, 129, 121);

} // namespace

BQUIDifficultyItem* BQUIDifficultyItem::create(int difficulty, BQUIMapMenu* owner)
{
    auto* item = new (std::nothrow) BQUIDifficultyItem();
    if (item == nullptr) return nullptr;
    if (!item->init(difficulty, owner)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool BQUIDifficultyItem::init(int difficulty, BQUIMapMenu* owner)
{
    if (!engine::ui::Layout::init()) return false;
    // Keeps the index into kNames further down within its four entries.
    if (difficulty < 0 || difficulty > kImpossible) {
        engine::log("ERROR: BQUIDifficultyItem: no difficulty %d", difficulty);
        return false;
    }
    _difficulty = difficulty;
    _owner = owner;
    BQGameDifficulty* store = BQGameDifficulty::getInstance();
    const bool current = store->getDifficulty() == difficulty;
    _frame = engine::Sprite::createWithSpriteFrameName(current ? "difficulty_portraits_background_selected.png"
                                                               : "difficulty_portraits_background.png");
    // The picture numbers start at 1, so difficulty 2 shows difficulty_portraits_0003.png. Number
    // 0005 is the locked picture, which replaces 0004.
    std::string picture = "difficulty_portraits_000" + std::to_string(difficulty + 1) + ".png";
    // Asking may unlock it at this moment, when the campaign has reached its level.
    if (difficulty == kImpossible && !store->isImpossibleEnabled()) {
        picture = "difficulty_portraits_0005.png";
        _enabled = false;
    }
    _portrait = engine::Sprite::createWithSpriteFrameName(picture);
    // Frame and picture are required, and the dialog leaves out an item without them; a missing
    // text is merely skipped below.
    if (_frame == nullptr || _portrait == nullptr) {
        engine::log("ERROR: BQUIDifficultyItem: no frame or picture for difficulty %d", difficulty);
        return false;
    }
    // Half its own size puts the lower left corner of the centred frame on the item's origin: a
    // frame 240 wide sits at x 120.
    _frame->setPosition(engine::Vec2(_frame->getContentSize().width, _frame->getContentSize().height) * 0.5f);
    addChild(_frame);
    // The dialog fades only the item itself; these flags pass its opacity down to the frame, the
    // picture and the texts.
    setCascadeOpacityEnabled(true);
    _frame->setCascadeOpacityEnabled(true);
    _portrait->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    _portrait->setPosition(engine::Vec2(0.0f, 0.0f));
    // Picture and texts hang on the frame, not on the item, so the press scaling of _frame carries
    // them along.
    _frame->addChild(_portrait);

    const std::string name = kNames[difficulty];
    engine::Label* title = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(name), BQLocalization::getFontPath("ObelixPro.ttf"), 23, kNameColour,
        engine::Vec2(133.0f, 130.0f), engine::Size(0.0f, 0.0f), engine::Vec2(0.5f, 1.0f),
        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    // The key is derived from the name's, such as DIFFICULTY_HARD_DESC, so each name needs a
    // second translation. The text wraps at 200 points and grows down from y 100.
    engine::Label* description = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(name + "_DESC"), BQLocalization::getFontPath("Comic_Book.ttf"), 14,
        kDescriptionColour, engine::Vec2(133.0f, 100.0f), engine::Size(200.0f, 0.0f), engine::Vec2(0.5f, 1.0f),
        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    for (engine::Label* label : {title, description}) {
        if (label == nullptr) continue;
        label->setCascadeOpacityEnabled(true);
        _frame->addChild(label);
    }

    auto* touches = engine::EventListenerTouchOneByOne::create();
    // The touch goes on to other listeners, so each portrait can judge it by its own bounds.
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    touches->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // A cancelled touch inside chooses like a release.
    touches->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

bool BQUIDifficultyItem::touchInside(engine::Touch* touch)
{
    return BQUtils::getTouchRect(_frame, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(convertTouchToNodeSpace(touch));
}

bool BQUIDifficultyItem::onTouchBegan(engine::Touch* touch, engine::Event*)
{
    // A touch refused here sends no moves or end, so a finger sliding in from outside cannot
    // choose.
    if (!touchInside(touch)) return false;
    BQUIUtils::pressScale(_frame, true, 1.0f);
    return true;
}

// Lets the player back out: leaving the frame undoes the press and returning renews it, as the
// place of the release decides.
void BQUIDifficultyItem::onTouchMoved(engine::Touch* touch, engine::Event*)
{
    if (touchInside(touch)) {
        BQUIUtils::pressScale(_frame, true, 1.0f);
    } else {
        BQUIUtils::releaseScale(_frame, true, 1.0f);
    }
}

void BQUIDifficultyItem::onTouchEnded(engine::Touch* touch, engine::Event*)
{
    if (!touchInside(touch)) return;
    BQUIUtils::playPressAnimation(_frame, "generic_button", 1.0f);
    // A locked portrait still answers the press but goes no further. The lock is tested here, not
    // in select().
    if (_enabled) select();
}

void BQUIDifficultyItem::select()
{
    // More taps while the dialog fades must not store and announce the choice again.
    if (_chosen) return;
    _chosen = true;
    // Stored before the event goes out, so a listener that asks the store gets the new difficulty.
    BQGameDifficulty::getInstance()->setDifficulty(_difficulty);
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_difficulty_change");
    // Must stay last: with no backdrop, hide() removes the dialog at once, and this item is its
    // child.
    if (_owner != nullptr) _owner->hide();
}
