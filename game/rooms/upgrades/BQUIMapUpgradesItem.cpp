/*
 * Builds one tappable upgrade from its configuration and keeps its look in step with what the
 * player owns. Setup turns upgrade ids into store indices, so that refreshState can ask the store
 * about dependencies and excluding upgrades and settle _purchasable. Taps act on that flag: the
 * first selects, and one on a selected, purchasable item goes on to buy, which then refreshes the
 * screen. The pieces hang under three parents: icons and price box under the item, branch lines
 * under the group, the tooltip under the screen.
 */
#include "game/rooms/upgrades/BQUIMapUpgradesItem.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameProgress.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/upgrades/BQUIMapUpgrades.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItemCost.h"

#include <new>

using engine::Vec2;

namespace {

const char* const kRoom = "BQUIMapUpgradesItem";
const char* const kTooltipStyle = "towerselect_powers_text_container";
const char* const kFont = "Comic_Book.ttf";
const Vec2 kCostBoxPosition(44.0f, 8.0f);
const Vec2 kEffectPosition(-10.0f, -10.0f);
const Vec2 kBranchShift(-20.0f, 0.0f);
constexpr float kTooltipWidth = 230.0f;
constexpr float kTooltipOffset = 195.0f;
constexpr float kScreenMiddle = 512.0f;
constexpr float kBuyFade = 0.4666f;
constexpr int kCostBoxZ = 2;
constexpr int kTooltipZ = 3;
constexpr int kAlignLeft = 0;

Vec2 pointOf(const engine::Value& value)
{
    const engine::ValueMap& map = value.asValueMap();
    return Vec2(BQUtils::getValue(map, "x").asFloat(), BQUtils::getValue(map, "y").asFloat());
}

void setProgram(engine::Sprite* sprite, const char* program)
{
    if (auto* state = engine::GLProgramState::getOrCreateWithGLProgramName(program)) sprite->setGLProgramState(state);
}

} // namespace

BQUIMapUpgradesItem* BQUIMapUpgradesItem::create(BQUIMapUpgrades* screen, const engine::ValueMap& entry,
                                                 int parentIndex, const engine::ValueMap& ui, engine::Node* group)
{
    auto* item = new (std::nothrow) BQUIMapUpgradesItem();
    if (item == nullptr) return nullptr;
    if (!item->initWithConfiguration(screen, entry, parentIndex, ui, group)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

BQUIMapUpgradesItem::~BQUIMapUpgradesItem()
{
    if (_languageListener != nullptr) {
        // A listener with a fixed priority belongs to no node and its callback holds this, so left
        // registered it would call into a destroyed item.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_languageListener);
    }
}

bool BQUIMapUpgradesItem::initWithConfiguration(BQUIMapUpgrades* screen, const engine::ValueMap& entry,
                                                int parentIndex, const engine::ValueMap& ui, engine::Node* group)
{
    if (!engine::Sprite::init()) return false;
    setCascadeOpacityEnabled(true);
    _screen = screen;
    _group = group;
    _entry = entry;
    _ui = ui;
    BQGameUpgrades* store = BQGameUpgrades::getInstance();
    _upgradeType = BQUtils::getValue(entry, "upgrade_type").asString();
    _upgradeIndex = store->getUpgradeIndex(_upgradeType);
    setPosition(pointOf(BQUtils::getValue(entry, "position")));
    createBranches();

    _disabledIcon = icon("icon_disabled", true);
    _borderIcon = icon("icon_border", true);
    _boughtIcon = icon("icon_bought", false);

    _cost = BQUtils::getValue(entry, "cost").asInt();
    _costBox = BQUIMapUpgradesItemCost::create();
    if (_costBox != nullptr) {
        _costBox->setPosition(kCostBoxPosition);
        _costBox->setCost(_cost);
        addChild(_costBox, kCostBoxZ);
    }
    _onlyOneDependency = BQUtils::getValue(entry, "only_dependencie_is_enough").asBool();
    // The parent joins the extra dependencies in one list, so with _onlyOneDependency set either
    // an active parent or one active extra dependency is enough.
    if (parentIndex != -1) _dependencies.push_back(parentIndex);
    const auto indices = [store](const engine::Value& ids, std::vector<int>& into) {
        // An entry without a list here adds nothing; an empty _dependencies counts as met.
        if (ids.getType() != engine::Value::Type::VECTOR) return;
        for (const engine::Value& id : ids.asValueVector()) into.push_back(store->getUpgradeIndex(id.asString()));
    };
    indices(BQUtils::getValue(entry, "extra_dependencies"), _dependencies);
    indices(BQUtils::getValue(entry, "conditionals"), _conditionals);

    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    _languageListener =
        engine::EventListenerCustom::create("on_language_change", [this](engine::EventCustom*) { dropTooltip(); });
    dispatcher->addEventListenerWithFixedPriority(_languageListener, 1);
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    touches->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    // Comes last because it runs refreshState, which uses _disabledIcon and _boughtIcon without a
    // null test. It also gives the item its picture and creates the two hidden frames.
    deselect(false);
    return true;
}

std::string BQUIMapUpgradesItem::uiFrame(const char* key) const
{
    return BQUtils::getValue(_ui, key).asString();
}

engine::Sprite* BQUIMapUpgradesItem::icon(const char* key, bool visible, int z)
{
    engine::Sprite* made = BQUIMapRoomSprites::sprite(uiFrame(key), this, Vec2(), z, kRoom);
    made->setAnchorPoint(Vec2());
    made->setCascadeOpacityEnabled(true);
    made->setVisible(visible);
    return made;
}

void BQUIMapUpgradesItem::createBranches()
{
    // One map describes a single line, a list several; list elements that are not maps are
    // skipped.
    const engine::Value& branch = BQUtils::getValue(_entry, "branch");
    if (branch.getType() == engine::Value::Type::MAP) {
        createBranch(branch.asValueMap());
    } else if (branch.getType() == engine::Value::Type::VECTOR) {
        for (const engine::Value& one : branch.asValueVector()) {
            if (one.getType() == engine::Value::Type::MAP) createBranch(one.asValueMap());
        }
    }
}

// The dim line at z -2 stays visible and the lit one at z -1 covers it when shown. For a branch at
// (300, 200) in a group at (100, 50) both go to (180, 150): 300 - 100 - 20 and 200 - 50.
void BQUIMapUpgradesItem::createBranch(const engine::ValueMap& branch)
{
    if (_group == nullptr) return;
    // Branch positions are the screen's; the group node moved its items by its own position.
    const Vec2 at = pointOf(BQUtils::getValue(branch, "position")) - _group->getPosition() + kBranchShift;
    engine::Sprite* dim = nullptr;
    engine::Sprite* lit = nullptr;
    if (BQUtils::hasValue(branch, "sprite")) {
        dim = BQUIMapRoomSprites::sprite(BQUtils::getValue(branch, "sprite").asString(), _group, at, -2, kRoom);
    }
    if (BQUtils::hasValue(branch, "sprite_on")) {
        lit = BQUIMapRoomSprites::sprite(BQUtils::getValue(branch, "sprite_on").asString(), _group, at, -1, kRoom);
        lit->setVisible(false);
        // Both lists must grow together, since refreshState reads _branchDependencies at the index
        // of the lit line.
        _litBranches.push_back(lit);
        _branchDependencies.push_back(BQUtils::getValue(branch, "dependency").asString());
    }
    for (engine::Sprite* line : {dim, lit}) {
        if (line == nullptr) continue;
        if (BQUtils::hasValue(branch, "flipX")) line->setFlippedX(BQUtils::getValue(branch, "flipX").asBool());
        if (BQUtils::hasValue(branch, "flipY")) line->setFlippedY(BQUtils::getValue(branch, "flipY").asBool());
    }
}

// When one dependency is enough, the first active one gives true and running out of them gives
// false; otherwise the first inactive one gives false and running out gives true. With one of two
// active, the first rule passes and the second fails.
bool BQUIMapUpgradesItem::dependenciesMet() const
{
    if (_dependencies.empty()) return true;
    BQGameUpgrades* store = BQGameUpgrades::getInstance();
    for (int dependency : _dependencies) {
        const bool active = store->isUpgradeActive(dependency);
        if (_onlyOneDependency && active) return true;
        if (!_onlyOneDependency && !active) return false;
    }
    return !_onlyOneDependency;
}

// _purchasable starts from the dependencies and can only be taken away after that: by the upgrade
// being active already, by a cost above the free points, or by an active conditional. A cost of 3
// passes with 3 free points and fails with 2.
void BQUIMapUpgradesItem::refreshState()
{
    BQGameUpgrades* store = BQGameUpgrades::getInstance();
    const bool active = store->isUpgradeActive(_upgradeIndex);
    _purchasable = dependenciesMet();
    if (_costBox != nullptr) _costBox->setVisible(!active);
    _boughtIcon->setVisible(active);
    if (active) {
        _purchasable = false;
        for (std::size_t i = 0; i < _litBranches.size(); ++i) {
            const std::string& dependency = _branchDependencies[i];
            // A lit line needs this upgrade active and the one it names too; without a name, this
            // upgrade alone lights it.
            _litBranches[i]->setVisible(dependency.empty() ||
                                        store->isUpgradeActive(store->getUpgradeIndex(dependency)));
        }
    } else {
        for (engine::Sprite* lit : _litBranches) lit->setVisible(false);
        if (_cost > BQGameProgress::getInstance()->getFreeUpgradePoints()) _purchasable = false;
    }
    for (int conditional : _conditionals) {
        if (store->isUpgradeActive(conditional)) _purchasable = false;
    }
    // An owned upgrade is not purchasable yet keeps its normal colours; only an item that is
    // neither turns grey and shows _disabledIcon.
    const bool normal = _purchasable || active;
    if (_costBox != nullptr) {
        if (normal) {
            _costBox->showAvailable();
        } else {
            _costBox->showUnavailable();
        }
    }
    setProgram(this, normal ? engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP
                            : engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE);
    _disabledIcon->setVisible(!normal);
}

void BQUIMapUpgradesItem::select()
{
    _selected = true;
    if (_screen != nullptr) _screen->setSelectedItem(this);
    showSelectedFrame(true);
    showTooltip();
    // Relies on the last refreshState; select does not work the flag out again.
    if (_purchasable) showPurchasableFrame(true);
}

// Puts the item back to rest and works out its state anew, which is why setup and buy end in it
// too. Only the tooltip can leave with an animation; the frames go at once.
void BQUIMapUpgradesItem::deselect(bool animated)
{
    _selected = false;
    if (_tooltip != nullptr) _tooltip->hide(animated);
    BQUIMapRoomSprites::setFrame(this, BQUtils::getValue(_entry, "sprite").asString(), kRoom);
    showSelectedFrame(false);
    showPurchasableFrame(false);
    refreshState();
}

void BQUIMapUpgradesItem::showSelectedFrame(bool visible)
{
    if (_selectedFrame == nullptr) _selectedFrame = icon("icon_selected", false);
    _selectedFrame->setVisible(visible);
}

void BQUIMapUpgradesItem::showPurchasableFrame(bool visible)
{
    if (_purchasableFrame == nullptr) _purchasableFrame = icon("icon_purchasable", false);
    _purchasableFrame->setVisible(visible);
}

// The tooltip is built on the first selection and shown again later, until dropTooltip discards
// it. It goes to the roomier side: an item at x 600 is past 512 and gets it at 405, one at 400
// gets it at 595.
void BQUIMapUpgradesItem::showTooltip()
{
    if (_tooltip != nullptr) {
        _tooltip->show(true);
        return;
    }
    if (_screen == nullptr) return;
    // The item's position is relative to its group, but the tooltip becomes a child of the screen,
    // so the group's position is added.
    const Vec2 b = getPosition() + (_group != nullptr ? _group->getPosition() : Vec2());
    const Vec2 at(b.x > kScreenMiddle ? b.x - kTooltipOffset : b.x + kTooltipOffset, b.y);
    _tooltip = BQUITooltip::create(at, kTooltipStyle, engine::Size(kTooltipWidth, 0.0f), Vec2(0.5f, 0.5f),
                                   BQLocalization::translate(_upgradeType + "_TEXT"), kFont, 16, 13.0f, 13.0f, 0.0f,
                                   engine::RGBByteColor(67, 61, 56), kAlignLeft,
                                   BQLocalization::translate(_upgradeType + "_TITLE"), kFont, 16,
                                   engine::RGBByteColor(79, 73, 162), kAlignLeft, b, BQUITooltip::kIntroPop);
    if (_tooltip == nullptr) return;
    // Both edges are tested against the first place; a tooltip taller than the band ends at its bottom.
    const float half = _tooltip->getBackgroundSize().height / 2.0f;
    // With at.y 640 and a height of 80 the top edge is at 680, 25 above the band, so the tooltip
    // moves down by 25. The arrow is placed again because the item it points to has not moved.
    if (at.y + half > kTooltipTop) {
        _tooltip->setPositionY(_tooltip->getPositionY() - (at.y + half - kTooltipTop));
        _tooltip->placeArrowTowards(b, 0.0f);
    }
    if (at.y - half < kTooltipBottom) {
        _tooltip->setPositionY(_tooltip->getPositionY() + (kTooltipBottom - (at.y - half)));
        _tooltip->placeArrowTowards(b, 0.0f);
    }
    _screen->addChild(_tooltip, kTooltipZ);
}

// The text was translated when the tooltip was made, so a language change discards it and the next
// showTooltip builds a new one. The pointer must be cleared, because showTooltip reuses whatever
// is not null.
void BQUIMapUpgradesItem::dropTooltip()
{
    if (_tooltip == nullptr) return;
    _tooltip->removeFromParentAndCleanup(true);
    _tooltip = nullptr;
}

// Does not test _purchasable itself; onTouchEnded does that before the call. The upgrade is
// activated before deselect, whose refreshState then finds it owned, and the screen refreshes last
// so that the other items see the purchase.
void BQUIMapUpgradesItem::buy()
{
    playBuyEffect();
    BQGameUpgrades::getInstance()->setUpgradeActive(_upgradeIndex, true);
    deselect(false);
    if (_screen != nullptr) _screen->refresh();
}

void BQUIMapUpgradesItem::playBuyEffect()
{
    // Each flash is a child of the item that fades out and then removes itself, so nothing has to
    // keep track of it.
    const auto flash = [this](const char* key) {
        engine::Sprite* made = BQUIMapRoomSprites::sprite(uiFrame(key), this, kEffectPosition, 0, kRoom);
        made->setAnchorPoint(Vec2());
        made->runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(kBuyFade),
                                                               engine::RemoveSelf::create(true)));
    };
    flash("icon_effect_buy_white");
    BQUIMapRoomSprites::playEffectOnce(BQUtils::getValue(_ui, "fx_buy").asValueMap(), "run", this, kEffectPosition, 0,
                                       kRoom);
    flash("icon_effect_buy_glow");
}

bool BQUIMapUpgradesItem::isTouchInside(engine::Touch* touch) const
{
    // The border stays visible in every state, so the touch area does not change with the icons.
    return BQUIMapRoomSprites::touchInside(_borderIcon, touch);
}

bool BQUIMapUpgradesItem::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    if (!isVisible() || !isTouchInside(touch)) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    return true;
}

void BQUIMapUpgradesItem::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    if (isTouchInside(touch)) {
        BQUIUtils::pressScale(this, true, 1.0f);
    } else {
        BQUIUtils::releaseScale(this, true, 1.0f);
    }
}

void BQUIMapUpgradesItem::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    // A finger that slid off has already had its release in onTouchMoved.
    if (!isTouchInside(touch)) return;
    if (_screen == nullptr || _screen->isBusy()) {
        BQUIUtils::releaseScale(this, true, 1.0f);
        return;
    }
    std::string sound = "hero_skill_select";
    if (!_selected) {
        select();
    } else if (_purchasable) {
        buy();
        sound = "hero_skill_confirm";
    } else {
        // A selected item that cannot be bought is selected afresh: deselect hides the tooltip
        // without animation and renews the state, then select shows it again, with the purchasable
        // frame if the item can be bought by now.
        deselect(false);
        select();
    }
    BQUIUtils::playPressAnimation(this, sound, 1.0f);
}
