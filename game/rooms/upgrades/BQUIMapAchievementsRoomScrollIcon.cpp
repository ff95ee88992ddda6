/*
 * Builds one entry of the achievements list and gives it one of three looks: in progress,
 * claimable or collected. init() makes the icon, labels and flash that the looks share, then
 * setupState() picks the look from what BQGameAchievements says about the entry's index. A
 * finished touch on an earned, uncollected entry collects the award in the store, clears the
 * entry's claimable flag, plays the change to the collected look and then has the room recount its
 * indicators. The flash serves two looks, first as a faint endless pulse and then as one burst on
 * the claim.
 */
#include "game/rooms/upgrades/BQUIMapAchievementsRoomScrollIcon.h"

#include "engine/foundation/Vec3.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameAchievements.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoom.h"
#include "game/rooms/BQUIProgressBar.h"

#include <cstdio>
#include <new>
#include <string>

using engine::Vec2;

namespace {

const char* const kRoom = "BQUIMapAchievementsRoomScrollIcon";
const char* const kInProgress = "achievements_base_0001.png";
const char* const kCollected = "achievements_base_0002.png";
const char* const kClaimable = "achievements_base_0003.png";
// The same values as init() gives the two labels, so that playClaimEffect() can restore them on an
// entry that setupState() had dimmed as in progress.
const engine::RGBAByteColor kNameColour(247, 234, 34, 255);
const engine::RGBAByteColor kDescriptionColour(226, 209, 183, 255);
// The flash covers the icon and labels, which stay at 0, and the claim effect plays above the
// flash.
constexpr int kFlashZ = 1;
constexpr int kEffectZ = 2;

void recolour(engine::Label* label, const engine::RGBAByteColor& colour)
{
    if (label != nullptr) label->setTextColor(colour);
}

void show(engine::Label* label, bool visible)
{
    if (label != nullptr) label->setVisible(visible);
}

// The icon greyed and tinted towards the room's dark brown.
void desaturate(engine::Sprite* icon)
{
    // Without the shader program or its state the icon simply keeps its normal colours. The
    // uniforms are set on a state made here for this one icon.
    engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram("bqShaderDesaturateTint");
    engine::GLProgramState* state = program != nullptr ? engine::GLProgramState::create(program) : nullptr;
    if (state == nullptr) return;
    state->setUniformFloat("mixAmount", 0.6f);
    state->setUniformVec3("color", engine::Vec3(0.26f, 0.24f, 0.23f));
    icon->setGLProgramState(state);
}

} // namespace

// A failed init() is followed by a plain delete because the entry is not yet autoreleased. A
// successful result is autoreleased, so the caller has to add it to a parent or retain it.
BQUIMapAchievementsRoomScrollIcon* BQUIMapAchievementsRoomScrollIcon::create(const engine::ValueMap& definition,
                                                                           BQUIMapAchievementsRoom* room)
{
    auto* entry = new (std::nothrow) BQUIMapAchievementsRoomScrollIcon();
    if (entry == nullptr) return nullptr;
    if (!entry->init(definition, room)) {
        delete entry;
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

// The index has to be known before any question to the store, and the labels and flash have to
// exist before setupState(), which hides, recolours or animates them.
bool BQUIMapAchievementsRoomScrollIcon::init(const engine::ValueMap& definition, BQUIMapAchievementsRoom* room)
{
    // The claimable picture is just a start: each branch of setupState() loads its own.
    if (!engine::ui::Button::init(kClaimable, "", "", TextureResType::PLIST)) return false;
    setZoomScale(0.0f);
    addTouchEventListener([this](engine::Ref* sender, TouchEventType type) { onTouch(sender, type); });
    _room = room;
    _definition = definition;
    BQGameAchievements* store = BQGameAchievements::getInstance();
    // One id serves both as the key to the store's index and as the stem of the text keys, with
    // _NAME and _DESCRIPTION added.
    const std::string id = BQUtils::getValue(definition, "id").asString();
    _achievementIndex = store->getAchievementIndex(id);

    // The number is padded to four digits, so icon 7 gives achievement_icon_0007.png. Even an
    // 11-character int needs just 33 bytes with the terminator.
    char icon[48];
    std::snprintf(icon, sizeof(icon), "achievement_icon_%04d.png", BQUtils::getValue(definition, "icon").asInt());
    _icon = BQUIMapRoomSprites::sprite(icon, this, Vec2(70.0f, 94.0f), 0, kRoom);
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    _nameLabel = BQUIUtils::createLabel(BQLocalization::translate(id + "_NAME"), comic, 16, engine::RGBByteColor(247, 234, 34),
                                        Vec2(130.0f, 135.0f), engine::Size(263.0f, 35.0f), Vec2(0.0f, 1.0f));
    _descriptionLabel =
        BQUIUtils::createLabel(BQLocalization::translate(id + "_DESCRIPTION"), comic, 15,
                               engine::RGBByteColor(226, 209, 183), Vec2(130.0f, 112.0f), engine::Size(263.0f, 60.0f),
                               Vec2(0.0f, 1.0f));
    _awardLabel = BQUIUtils::createLabel(std::to_string(store->getAwardGems(_achievementIndex)), "fonts/Comic_Book.ttf",
                                         16, engine::RGBByteColor(226, 209, 183), Vec2(62.0f, 29.0f),
                                         engine::Size::ZERO, Vec2(0.0f, 0.5f));
    // A long translated name is made smaller to fit its 263 by 35 box.
    if (_nameLabel != nullptr) _nameLabel->setOverflow(engine::Label::Overflow::SHRINK);
    for (engine::Label* label : {_nameLabel, _descriptionLabel, _awardLabel}) {
        if (label != nullptr) addChild(label);
    }
    // Anchor and position are both zero, so the white picture lies over the button from its bottom
    // left corner. It stays unseen until a pulse or a claim raises its opacity.
    _flash = BQUIMapRoomSprites::sprite("achievements_base_white.png", this, Vec2(), kFlashZ, kRoom);
    _flash->setAnchorPoint(Vec2());
    _flash->setOpacity(0);
    setupState();
    return true;
}

// Runs once per entry, at the end of init(): the claimable and in-progress branches add new
// children on each call and do not remove earlier ones.
void BQUIMapAchievementsRoomScrollIcon::setupState()
{
    BQGameAchievements* store = BQGameAchievements::getInstance();
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    // Collected is tested first because a collected achievement is also earned and would otherwise
    // be offered for claiming again.
    if (store->isEarned(_achievementIndex) && store->isAwardCollected(_achievementIndex)) {
        loadTextureNormal(kCollected, TextureResType::PLIST);
        show(_awardLabel, false);
        return;
    }
    if (store->isEarned(_achievementIndex)) {
        loadTextureNormal(kClaimable, TextureResType::PLIST);
        // The name and description give way to the claim text and the large award number.
        // playClaimEffect() swaps them back.
        show(_nameLabel, false);
        show(_descriptionLabel, false);
        show(_awardLabel, false);
        _claimLabel = BQUIUtils::createAlignedLabel(BQLocalization::translate("CLAIM_REWARD"), comic, 23,
                                                    engine::RGBByteColor(247, 234, 34), Vec2(250.0f, 120.0f),
                                                    engine::Size(220.0f, 30.0f), Vec2(0.5f, 0.5f),
                                                    engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
        if (_claimLabel != nullptr) {
            _claimLabel->setOverflow(engine::Label::Overflow::SHRINK);
            addChild(_claimLabel);
        }
        _bigAwardLabel = BQUIUtils::createLabel(std::to_string(store->getAwardGems(_achievementIndex)),
                                                "fonts/Comic_Book.ttf", 35, engine::RGBByteColor(255, 246, 233),
                                                Vec2(217.0f, 91.0f), engine::Size::ZERO, Vec2(0.0f, 1.0f));
        if (_bigAwardLabel != nullptr) addChild(_bigAwardLabel);
        _claimable = true;
        // Opacity climbs to 38 of 255 in half a second and sinks to 13 in the next, over and over
        // until playClaimEffect() stops it.
        _flash->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::FadeTo::create(0.5f, 38), engine::FadeTo::create(0.5f, 13))));
        return;
    }
    loadTextureNormal(kInProgress, TextureResType::PLIST);
    const int current = store->getQuantityCurrent(_achievementIndex);
    const int needed = store->getQuantityNeeded(_achievementIndex);
    _progressBar = BQUIProgressBar::create(Vec2(213.0f, 30.0f), current, needed, "achievements_bar_background.png",
                                           "achievements_bar.png", false, Vec2(0.0f, 3.5f));
    if (_progressBar != nullptr) {
        _progressBar->setCascadeOpacityEnabled(true);
        addChild(_progressBar);
    }
    // What remains is not earned yet, so the icon and both texts are dimmed. With 3 of 10 done the
    // label reads "3/10".
    desaturate(_icon);
    _progressLabel = BQUIUtils::createLabel(std::to_string(current) + "/" + std::to_string(needed), comic, 13,
                                            engine::RGBByteColor(226, 209, 183), Vec2(296.0f, 30.0f),
                                            engine::Size::ZERO, Vec2(0.0f, 0.5f));
    if (_progressLabel != nullptr) addChild(_progressLabel);
    recolour(_nameLabel, engine::RGBAByteColor(149, 135, 135, 255));
    recolour(_descriptionLabel, engine::RGBAByteColor(121, 112, 112, 255));
}

// Asks the store at each touch and does not rely on _claimable, so an achievement earned after
// this entry was built can still be claimed from it.
void BQUIMapAchievementsRoomScrollIcon::onTouch(engine::Ref* /*sender*/, TouchEventType type)
{
    BQGameAchievements* store = BQGameAchievements::getInstance();
    if (!store->isEarned(_achievementIndex)) return;
    if (store->isAwardCollected(_achievementIndex) || type != TouchEventType::ENDED) return;
    store->collectAward(_achievementIndex);
    // Cleared before the room recounts below, so that isClaimable() no longer reports this entry
    // by then.
    _claimable = false;
    playClaimEffect();
    if (_room != nullptr) _room->refreshIndicators();
}

void BQUIMapAchievementsRoomScrollIcon::playClaimEffect()
{
    loadTextureNormal(kCollected, TextureResType::PLIST);
    // The endless pulse has to stop first, or it would go on setting the opacity against the fade
    // out.
    _flash->stopAllActions();
    _flash->setOpacity(255);
    _flash->runAction(engine::FadeOut::create(0.6f));
    recolour(_nameLabel, kNameColour);
    recolour(_descriptionLabel, kDescriptionColour);
    show(_bigAwardLabel, false);
    show(_claimLabel, false);
    show(_descriptionLabel, true);
    show(_nameLabel, true);
    // The effect's description comes from the room's settings, so an entry without a room skips it
    // but still plays the sound.
    if (_room != nullptr) {
        BQUIMapRoomSprites::playEffectOnce(BQUtils::getValue(_room->getUiSettings(), "fx_claim").asValueMap(), "run",
                                           this, Vec2(188.0f, 80.0f), kEffectZ, kRoom);
    }
    BQGameSoundEngine::getInstance()->playSound("achievement_collect");
}
