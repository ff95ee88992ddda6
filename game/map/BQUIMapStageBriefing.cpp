/*
 * Shows what a level offers before it is played and starts it in the chosen mode. initWithLevel()
 * builds the frame and its buttons, then the content, and plays the entrance. The chosen mode is
 * not kept here but in BQGameProgress: selectMode() writes it, refreshModeSection() reads it to
 * pick the visible text, and applyModeRules() reads it again when play is pressed. The briefing
 * ends either through onPlayButton(), which puts a loading door over the map, or through hide(),
 * which gives the map its interface back; two flags keep these ways from overlapping.
 */
#include "game/map/BQUIMapStageBriefing.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIDifficulty.h"
#include "game/map/BQUIMapStageBriefingModeButton.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"

#include <cmath>
#include <new>

namespace {

using engine::RGBAByteColor;
using engine::RGBByteColor;
using engine::Vec2;

const RGBByteColor kCream(255, 255, 204);
constexpr int kDoorZ = 10;
constexpr int kDialogZ = 4;
constexpr uint8_t kCoverOpacity = 180;

// The five colour sets: 0 orange, 1 blue, 2 green, 3 teal, 4 purple.
int colourSet(int level)
{
    // The sets are not one run of levels each: 29 to 31 return to set 0 and 20 to 22 to set 1.
    // Whatever no line names, such as 0, 25 or 32, gets set 4.
    if ((level >= 1 && level <= 6) || (level >= 29 && level <= 31)) return 0;
    if ((level >= 7 && level <= 11) || (level >= 20 && level <= 22)) return 1;
    if (level >= 12 && level <= 16) return 2;
    if (level >= 17 && level <= 19) return 3;
    return 4;
}

} // namespace

BQUIMapStageBriefing* BQUIMapStageBriefing::create(int level)
{
    auto* briefing = new (std::nothrow) BQUIMapStageBriefing();
    if (briefing == nullptr) return nullptr;
    if (!briefing->initWithLevel(level)) {
        delete briefing;
        return nullptr;
    }
    briefing->autorelease();
    return briefing;
}

BQUIMapStageBriefing::~BQUIMapStageBriefing() = default;

std::string BQUIMapStageBriefing::getBackgroundCode(int level)
{
    // The limits are tested in rising order, so each line covers only what the earlier ones left:
    // level 18 passes the test for 16 and stops at 19 with "0005". The order of the lines must be
    // kept. Codes are reused, and levels from 29 on share the one of levels 1 to 6.
    if (level == 0) return "0004";
    if (level <= 6) return "0003";
    if (level <= 11) return "0002";
    if (level <= 16) return "0001";
    if (level <= 19) return "0005";
    if (level <= 22) return "0002";
    if (level <= 25) return "0006";
    if (level <= 28) return "0004";
    return "0003";
}

std::string BQUIMapStageBriefing::getPictureNumber(int level)
{
    // The picture number is the level padded to four digits: 7 gives "0007" and 12 gives "0012".
    // Level 0 has a number outside that series, and levels from 32 on share one picture.
    if (level == 0) return "0106";
    if (level >= 32) return "0028";
    return (level <= 9 ? "000" : "00") + std::to_string(level);
}

RGBByteColor BQUIMapStageBriefing::getTitleColor(int level)
{
    // The colours stand in the order of colourSet()'s results, as in the three tables below; a new
    // set needs an entry in all four, or the index runs past the end.
    static const RGBByteColor kColours[] = {{220, 118, 29}, {28, 165, 186}, {85, 173, 49}, {38, 146, 131}, {166, 63, 221}};
    return kColours[colourSet(level)];
}

RGBAByteColor BQUIMapStageBriefing::getTitleOutlineColor(int level)
{
    static const RGBAByteColor kColours[] = {
        {35, 18, 1, 255}, {2, 29, 35, 255}, {1, 35, 2, 255}, {5, 33, 29, 255}, {39, 12, 54, 255}};
    return kColours[colourSet(level)];
}

RGBByteColor BQUIMapStageBriefing::getTitleShadeColor(int level)
{
    static const RGBByteColor kColours[] = {{246, 195, 58}, {75, 239, 255}, {171, 231, 66}, {122, 238, 216}, {215, 152, 255}};
    return kColours[colourSet(level)];
}

RGBByteColor BQUIMapStageBriefing::getSectionTitleColor(int level)
{
    static const RGBByteColor kColours[] = {{255, 204, 51}, {98, 232, 252}, {186, 212, 96}, {84, 240, 201}, {199, 157, 254}};
    return kColours[colourSet(level)];
}

// Collects the tower keys listed under "rules" in the level's file for mode 2. A missing file,
// missing rules or a missing list gives an empty result, which createIronSection() shows as no
// icons; entries that are not strings are left out.
std::vector<std::string> BQUIMapStageBriefing::getIronTowers(int level)
{
    std::vector<std::string> towers;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(BQLayerEntities::getLevelModeFileName(level, 2));
    const engine::ValueMap file = path.empty() ? engine::ValueMap() : files->getValueMapFromFile(path);
    const engine::Value& rules = BQUtils::getValue(file, "rules");
    if (rules.getType() != engine::Value::Type::MAP) return towers;
    const engine::Value& keys = BQUtils::getValue(rules.asValueMap(), "towers");
    if (keys.getType() != engine::Value::Type::VECTOR) return towers;
    for (const engine::Value& key : keys.asValueVector()) {
        if (key.getType() == engine::Value::Type::STRING) towers.push_back(key.asString());
    }
    return towers;
}

bool BQUIMapStageBriefing::initWithLevel(int level)
{
    if (!engine::Sprite::init()) return false;
    // Each briefing starts in mode 0. This has to come before buildContent(), which asks for the
    // current mode to decide which section is visible.
    BQGameProgress::getInstance()->setGameMode(0);
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setPosition(Vec2(window.width / 2.0f, window.height / 2.0f + 9.0f));
    // The build steps below read the level from here. buildFrame() must run before buildContent(),
    // because the content is attached to the frame and to the stage base made there.
    _level = level;
    buildFrame();
    buildContent();
    const float scale = BQUtils::getWideScreenScale();
    _cover = SWCoverLayer::create(nullptr);
    if (_cover != nullptr) {
        _cover->setAnchorPoint(Vec2(0.0f, 0.0f));
        _cover->setOpacity(kCoverOpacity);
        // At z -2 the cover lies behind the frame. Being a child, it also leaves together with the
        // briefing.
        addChild(_cover, -2);
        // It follows the briefing to the window's corner on every draw.
        _cover->spanWindow();
    }
    // The button's title is set once when it is built, so a later change of difficulty reaches it
    // through this event. The listener is bound to the briefing node and goes with it.
    auto* difficulty = engine::EventListenerCustom::create("on_difficulty_change", [this](engine::EventCustom*) {
        if (_difficultyButton != nullptr) _difficultyButton->setTitleText(BQUtils::getDifficultyText());
    });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(difficulty, this);
    playIntro();
    setScale(scale);
    return true;
}

void BQUIMapStageBriefing::buildFrame()
{
    // The rectangle marks the part of the picture that stretches: 10 x 10 points starting at (53,
    // 58). The borders around it keep their size when the frame is enlarged below.
    _frame = engine::ui::Scale9Sprite::createWithSpriteFrameName("map_levelselect_totalframe_base.png",
                                                                 engine::Rect(53.0f, 58.0f, 10.0f, 10.0f));
    if (_frame == nullptr) {
        engine::log("ERROR: BQUIMapStageBriefing: no frame \"map_levelselect_totalframe_base.png\"");
        // An empty sprite takes the place of a missing picture, because the later steps add
        // children to _frame without checking it. The stage base below is handled the same way.
        _frame = engine::ui::Scale9Sprite::create();
    }
    _frame->setContentSize(engine::Size(888.0f, 480.0f));
    _frame->setPosition(Vec2(0.0f, 50.0f));
    addChild(_frame);
    const engine::Size frameSize = _frame->getContentSize();

    _stageModeBase = engine::Sprite::createWithSpriteFrameName("map_levelselect_base_stage_mode.png");
    if (_stageModeBase == nullptr) _stageModeBase = engine::Sprite::create();
    _stageModeBase->setPosition(Vec2(136.0f, 242.0f));
    _stageModeBase->setCascadeOpacityEnabled(true);
    _frame->addChild(_stageModeBase);

    _titleBase = engine::ui::Scale9Sprite::createWithSpriteFrameName("map_levelselect_title_base.png");
    if (_titleBase != nullptr) {
        // A provisional width: createTitle() fits the base to the title once its label exists.
        _titleBase->setContentSize(engine::Size(300.0f, 36.0f));
        _titleBase->setPosition(Vec2(frameSize.width / 2.0f, frameSize.height + 2.0f));
        _frame->addChild(_titleBase);
    }

    // A sprite without a picture but with a texture rectangle is drawn as a plain block. Black at
    // opacity 161 of 255, about 63 %, it darkens the stage picture behind the texts; z -1 puts it
    // above that picture, which lies at -2.
    engine::Sprite* dark = engine::Sprite::create();
    dark->setTextureRect(engine::Rect(0.0f, 0.0f, 618.0f, 225.0f));
    dark->setColor(RGBByteColor(0, 0, 0));
    dark->setOpacity(161);
    dark->setPosition(Vec2(552.0f, 140.0f));
    _frame->addChild(dark, -1);

    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    const std::string obelix = BQLocalization::getFontPath("ObelixPro.ttf");
    // Level 0 can be played in one mode only, so it gets neither the heading nor the buttons. The
    // code that uses _modeButtons checks each entry for null for this reason, and also because a
    // button may fail to be made.
    if (_level != 0) {
        addLabel(_frame, "LEVEL_SELECT_GAME_MODES", comic, 16, RGBByteColor(255, 236, 211), Vec2(124.0f, 194.0f),
                 Vec2(0.5f, 0.5f));
        const Vec2 places[] = {Vec2(53.0f, 145.0f), Vec2(124.0f, 145.0f), Vec2(198.0f, 145.0f)};
        for (int mode = 0; mode < 3; ++mode) {
            BQUIMapStageBriefingModeButton* button = BQUIMapStageBriefingModeButton::create(mode, _level);
            if (button == nullptr) continue;
            button->setPosition(places[mode]);
            // The button needs to know its briefing to report a choice back to it.
            button->setBriefing(this);
            _frame->addChild(button);
            _modeButtons[mode] = button;
        }
    }

    if (engine::Sprite* decoration = engine::Sprite::createWithSpriteFrameName("map_levelselect_close_0001.png")) {
        decoration->setPosition(Vec2(847.0f, 438.0f));
        decoration->setCascadeOpacityEnabled(true);
        _frame->addChild(decoration, 1);
    }
    const char* const close = "map_levelselect_close_0002.png";
    // The same picture serves all three button states. It sits exactly on the decoration placed
    // above, with a higher z, so it is drawn over it.
    _closeButton = BQUIUtils::createButton(close, close, close, Vec2(847.0f, 438.0f),
                                           BQUIUtils::standardTouch([this](engine::ui::Widget*) { onCloseButton(); }));
    if (_closeButton != nullptr) {
        _closeButton->setTouchAreaExtension(engine::Size(20.0f, 20.0f));
        _frame->addChild(_closeButton, 2);
    }

    engine::Sprite* bottom = engine::Sprite::createWithSpriteFrameName("map_levelselect_botton_base.png");
    if (bottom == nullptr) bottom = engine::Sprite::create();
    bottom->setPosition(Vec2(frameSize.width / 2.0f, -3.0f));
    bottom->setCascadeOpacityEnabled(true);
    _frame->addChild(bottom);

    const char* const play = "map_levelselect_playbutton.png";
    _playButton = BQUIUtils::createButtonWithTitle(play, play, play, "BUTTON_FIGHT", obelix, 29,
                                                   RGBByteColor(49, 28, 69), Vec2(123.0f, 30.0f),
                                                   BQUIUtils::standardTouch([this](engine::ui::Widget*) { onPlayButton(); }));
    if (_playButton != nullptr) {
        if (engine::Label* title = _playButton->getTitleRenderer()) {
            title->enableOutline(RGBAByteColor(205, 164, 255, 255), 3);
            // A long translation would crowd the button, so a title wider than 160 points is
            // shrunk slightly.
            if (title->getContentSize().width > 160.0f) title->setScale(0.95f);
        }
        bottom->addChild(_playButton);
    }

    const char* const difficulty = "map_levelselect_difficulty_button.png";
    _difficultyButton = BQUIUtils::createButtonWithOutlinedTitle(
        difficulty, difficulty, difficulty, BQUtils::getDifficultyText(), obelix, 29, RGBByteColor(229, 208, 194),
        Vec2(125.0f, 56.0f), BQUIUtils::standardTouch([this](engine::ui::Widget*) { onDifficultyButton(); }),
        Vec2(0.0f, 0.0f), RGBAByteColor(78, 55, 53, 255));
    // Unlike the play button, which hangs on the bottom base, this one is placed in the frame's
    // own coordinates.
    if (_difficultyButton != nullptr) _frame->addChild(_difficultyButton);
}

engine::Label* BQUIMapStageBriefing::addLabel(engine::Node* parent, const std::string& key, const std::string& font,
                                              int size, const RGBByteColor& color, const Vec2& position,
                                              const Vec2& anchor)
{
    // The key is translated here, so callers pass keys and not finished text. The label is
    // returned for further styling, such as an outline, and is null when it could not be made;
    // with a null parent it is left unattached.
    engine::Label* label =
        BQUIUtils::createAlignedLabel(BQLocalization::translate(key), font, size, color, position, engine::Size::ZERO,
                                      anchor, engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (label != nullptr && parent != nullptr) parent->addChild(label);
    return label;
}

void BQUIMapStageBriefing::buildContent()
{
    // For level 8 the code is "0002", which gives "map_levelselect_backimages_stage_0002.png". A
    // missing picture is simply left out.
    const std::string background = "map_levelselect_backimages_stage_" + getBackgroundCode(_level) + ".png";
    _backgroundPicture = engine::Sprite::createWithSpriteFrameName(background);
    if (_backgroundPicture != nullptr) {
        _backgroundPicture->setPosition(Vec2(553.0f, 249.0f));
        _frame->addChild(_backgroundPicture, -2);
    }
    createTitle();
    createCampaignSection();
    createHeroicSection();
    createIronSection();
    // The three sections are created visible and on top of each other, so this call must follow
    // all of them; it leaves only the one of the current mode showing.
    refreshModeSection();

    _levelPicture = engine::Sprite::createWithSpriteFrameName("map_levelselect_images_" + getPictureNumber(_level) + ".png");
    if (_levelPicture != nullptr) {
        _levelPicture->setPosition(Vec2(112.0f, 331.0f));
        _stageModeBase->addChild(_levelPicture);
    }
    // Level 0 has no challenge marks: its slots move one place right.
    const float first = _level == 0 ? 78.0f : 46.0f;
    // The slots stand 32 points apart: at x 46, 78 and 110 for ordinary levels, and at 78, 110 and
    // 142 for level 0. The marks at 145 and 181 continue the row.
    for (int k = 0; k < 3; ++k) {
        engine::Sprite* slot = engine::Sprite::createWithSpriteFrameName("map_levelselect_star_modes_icons_0004.png");
        if (slot == nullptr) continue;
        slot->setPosition(Vec2(first + 32.0f * static_cast<float>(k), 210.0f));
        _stageModeBase->addChild(slot);
        _starSlots.push_back(slot);
    }
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    const int stars = campaign->getLevelStars(_level);
    // A count outside 1 to 3 fills no slot. The second limit in the loop matters when a slot's
    // picture was missing and the list is shorter than three.
    if (stars >= 1 && stars <= 3) {
        for (int k = 0; k < stars && k < static_cast<int>(_starSlots.size()); ++k) addEarnedStar(_starSlots[k]);
    }
    if (_level == 0) return;
    // Draws the mark's plain icon in any case and lays the completed icon over it at the same
    // place when the challenge is done. The plain icon is what is returned, or null when its frame
    // is missing.
    const auto mark = [this](const char* frame, const char* done, bool completed, float x) -> engine::Sprite* {
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame);
        if (sprite == nullptr) return nullptr;
        sprite->setPosition(Vec2(x, 210.0f));
        _stageModeBase->addChild(sprite);
        if (completed) {
            if (engine::Sprite* overlay = engine::Sprite::createWithSpriteFrameName(done)) {
                overlay->setPosition(Vec2(x, 210.0f));
                _stageModeBase->addChild(overlay);
            }
        }
        return sprite;
    };
    _heroicMark = mark("map_levelselect_star_modes_icons_0005.png", "map_levelselect_star_modes_icons_0001.png",
                       campaign->isHeroicCompleted(_level), 145.0f);
    _ironMark = mark("map_levelselect_star_modes_icons_0006.png", "map_levelselect_star_modes_icons_0003.png",
                     campaign->isIronCompleted(_level), 181.0f);
}

void BQUIMapStageBriefing::addEarnedStar(engine::Sprite* slot)
{
    engine::Sprite* star = engine::Sprite::createWithSpriteFrameName("map_levelselect_star_modes_icons_0002.png");
    if (star == nullptr) return;
    const engine::Size& size = slot->getContentSize();
    // The star is a child of its slot, so its centre is given in the slot's own coordinates and it
    // moves and fades with the slot.
    star->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    slot->addChild(star);
}

void BQUIMapStageBriefing::createTitle()
{
    const std::string key = BQGameCampaign::getInstance()->getLevelTitleKey(_level);
    // A level without a title key gets an empty title rather than a translation of an empty key.
    const std::string text = key.empty() ? std::string() : BQLocalization::translate(key);
    _titleLabel = BQUIUtils::createAlignedLabel(text, BQLocalization::getFontPath("ObelixPro.ttf"), 30,
                                                getTitleColor(_level), Vec2(_frame->getContentSize().width / 2.0f, 475.0f),
                                                engine::Size::ZERO, Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER,
                                                engine::TextVAlignment::TOP);
    if (_titleLabel == nullptr) return;
    _titleLabel->enableOutline(getTitleOutlineColor(_level), 3);
    _titleLabel->setCascadeOpacityEnabled(true);
    _frame->addChild(_titleLabel);
    // The shade is a child of the title, so it follows the title's place and, through the cascade
    // set above, its fade.
    if (engine::Label* shade = BQUIUtils::createSecondColorLabel(_titleLabel, getTitleShadeColor(_level), 3, 0.5f)) {
        _titleLabel->addChild(shade);
    }
    if (_titleBase != nullptr) {
        // The base leaves 85 points around the text: a title 215 points wide gets a base of 300.
        // The label must have its text and font by now, since its size is measured here.
        _titleBase->setContentSize(engine::Size(_titleLabel->getBoundingBox().size.width + 85.0f, 36.0f));
    }
}

void BQUIMapStageBriefing::createCampaignSection()
{
    engine::Node* section = engine::Node::create();
    section->setCascadeOpacityEnabled(true);
    _frame->addChild(section);
    // The index into _sections is the game mode, here 0; refreshModeSection() relies on that.
    _sections[0] = section;
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    if (engine::Label* title = addLabel(section, "LEVEL_SELECT_CAMPAIGN_TITLE", comic, 21, getSectionTitleColor(_level),
                                        Vec2(270.0f, 230.0f), Vec2(0.0f, 0.5f))) {
        title->enableOutline(RGBAByteColor(0, 0, 0, 255), 2);
    }
    const std::string key = BQGameCampaign::getInstance()->getLevelDescriptionKey(_level);
    // The text wraps at 570 points and its height is left open. With the anchor at the top left, a
    // longer description grows downwards from the fixed first line.
    _descriptionLabel = BQUIUtils::createAlignedLabel(key.empty() ? std::string() : BQLocalization::translate(key), comic,
                                                      18, kCream, Vec2(270.0f, 202.0f), engine::Size(570.0f, 0.0f),
                                                      Vec2(0.0f, 1.0f), engine::TextHAlignment::LEFT,
                                                      engine::TextVAlignment::CENTER);
    if (_descriptionLabel != nullptr) section->addChild(_descriptionLabel);
}

// Builds what the two challenge modes share: title, rules heading, and the rows for waves and
// lives. The mode is used as an index into _sections without a check, so it must be 1 or 2. The
// section is returned so that the caller can add its own parts.
engine::Node* BQUIMapStageBriefing::createChallengeSection(int mode, const std::string& titleKey, int titleSize,
                                                           const std::string& wavesKey)
{
    engine::Node* section = engine::Node::create();
    section->setCascadeOpacityEnabled(true);
    _frame->addChild(section);
    _sections[mode] = section;
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    // The two heights match those of the waves and lives labels below, so each icon stands beside
    // its line; a change to one needs the same change to the other.
    for (const auto& [frame, y] : {std::make_pair("map_levelselect_rules_icon_0002.png", 142.0f),
                                   std::make_pair("map_levelselect_rules_icon_0001.png", 107.0f)}) {
        if (engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(frame)) {
            icon->setPosition(Vec2(285.0f, y));
            section->addChild(icon);
        }
    }
    if (engine::Label* title = addLabel(section, titleKey, comic, titleSize, getSectionTitleColor(_level),
                                        Vec2(270.0f, 230.0f), Vec2(0.0f, 0.5f))) {
        title->enableOutline(RGBAByteColor(0, 0, 0, 255), 2);
    }
    addLabel(section, "LEVEL_SELECT_CHALLENGE_RULES", comic, 21, kCream, Vec2(270.0f, 202.0f), Vec2(0.0f, 1.0f));
    // The heading stands at x = 695, the centre that createIronSection() uses for the tower icons
    // beneath it.
    if (mode == 2) {
        addLabel(section, "LEVEL_SELECT_AVAILABLE_TOWERS", comic, 21, kCream, Vec2(695.0f, 202.0f), Vec2(0.5f, 1.0f));
    }
    addLabel(section, wavesKey, comic, 18, kCream, Vec2(310.0f, 142.0f), Vec2(0.0f, 0.5f));
    addLabel(section, "LEVEL_SELECT_LIVES", comic, 18, kCream, Vec2(310.0f, 107.0f), Vec2(0.0f, 0.5f));
    return section;
}

void BQUIMapStageBriefing::createHeroicSection()
{
    createChallengeSection(1, "LEVEL_SELECT_HEROIC_TITLE", 21, "LEVEL_SELECT_HEROIC_WAVES");
}

void BQUIMapStageBriefing::createIronSection()
{
    // The iron title is one point larger than the other two.
    engine::Node* section = createChallengeSection(2, "LEVEL_SELECT_IRON_TITLE", 22, "LEVEL_SELECT_IRON_WAVES");
    // The challenge's towers, 70 points apart and centred on x = 695.
    const std::vector<std::string> towers = getIronTowers(_level);
    const int count = static_cast<int>(towers.size());
    // The row is as wide as the gaps between its icons, so half of that is taken off the centre.
    // Four towers give 695 - 210 / 2 = 590, and the icons stand at 590, 660, 730 and 800. A single
    // tower stands at 695 itself.
    const float x0 = std::floor(695.0f - (70.0f * static_cast<float>(count) - 70.0f) / 2.0f);
    BQTowerMetagameData* data = BQTowerMetagameData::getInstance();
    for (int i = 0; i < count; ++i) {
        const std::string frame = data->getLevelSelectImage(data->getTowerIndex(towers[i]));
        engine::Sprite* icon = frame.empty() ? nullptr : engine::Sprite::createWithSpriteFrameName(frame);
        // A tower without a picture is skipped, but the places are counted by i, so its gap stays
        // in the row and the others do not move.
        if (icon == nullptr) {
            engine::log("ERROR: BQUIMapStageBriefing: no picture of the iron tower \"%s\"", towers[i].c_str());
            continue;
        }
        icon->setScale(0.85f);
        icon->setPosition(Vec2(x0 + 70.0f * static_cast<float>(i), 123.0f));
        section->addChild(icon);
        _ironTowerIcons.push_back(icon);
    }
}

void BQUIMapStageBriefing::refreshModeSection()
{
    // Hiding everything first means the previous section need not be known. A mode outside 0 to 2
    // leaves all of them hidden.
    for (engine::Node* section : _sections) {
        if (section != nullptr) section->setVisible(false);
    }
    const int mode = BQGameProgress::getInstance()->getGameMode();
    if (mode >= 0 && mode <= 2 && _sections[mode] != nullptr) _sections[mode]->setVisible(true);
}

void BQUIMapStageBriefing::selectMode(int mode)
{
    // Clears the selected look on all the buttons, the one for the new mode included; no button is
    // marked as selected in this method.
    for (BQUIMapStageBriefingModeButton* button : _modeButtons) {
        if (button != nullptr) button->deselect();
    }
    // The mode must be stored before the refresh, which takes it from BQGameProgress and not from
    // the argument.
    BQGameProgress::getInstance()->setGameMode(mode);
    refreshModeSection();
}

BQUIMapStageBriefingModeButton* BQUIMapStageBriefing::getModeButton(int mode) const
{
    // Null stands both for a mode out of range and for a button that was not made, as on level 0.
    return mode >= 0 && mode <= 2 ? _modeButtons[mode] : nullptr;
}

engine::Node* BQUIMapStageBriefing::getSection(int mode) const
{
    return mode >= 0 && mode <= 2 ? _sections[mode] : nullptr;
}

void BQUIMapStageBriefing::playIntro()
{
    // The resting height of the frame; on phones with a safe area it sits 13 points higher.
    const float y = BQUtils::isIPhoneWithSafeArea() ? 13.0f : 0.0f;
    // Without the cascade the fade would change the frame alone and leave its texts and buttons
    // fully visible from the start.
    _frame->setCascadeOpacityEnabled(true);
    _frame->setOpacity(0);
    // The frame was built at y = 50. After a short wait it drops to 6 points below its resting
    // height while it fades in, then settles: 50, -6, 0, or 50, 7, 13 with a safe area. The
    // notifications come last, about 0.23 s after the start, so they appear on a frame that no
    // longer moves.
    _frame->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.0833f),
        engine::Spawn::createWithTwoActions(
            engine::EaseOut::create(engine::MoveTo::create(0.115f, Vec2(0.0f, y - 6.0f)), 2.0f),
            engine::EaseOut::create(engine::FadeIn::create(0.115f), 2.0f)),
        engine::MoveTo::create(0.0333f, Vec2(0.0f, y)),
        engine::CallFunc::create([this] { showModeNotifications(); }), nullptr));
    if (_cover != nullptr) {
        // The cover was given its final opacity when it was made; it is cleared here so that it
        // can darken together with the entrance.
        _cover->setOpacity(0);
        _cover->runAction(engine::FadeTo::create(0.1f, kCoverOpacity));
    }
}

void BQUIMapStageBriefing::showModeNotifications()
{
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    // Before the level is completed nothing is announced. Afterwards a challenge is announced on
    // its button as long as that challenge is still undone.
    if (!campaign->isLevelCompleted(_level)) return;
    const auto notify = [](BQUIMapStageBriefingModeButton* button) {
        if (button == nullptr) return;
        BQGameObject* notification = BQGameObject::create();
        if (notification == nullptr) return;
        // The animations have to be loaded before "in" can be made from them; when there is none,
        // the notification stays without it.
        notification->loadAnimations("map_levelselect_button_notification_animations.plist");
        notification->setPosition(Vec2(62.0f, 62.0f));
        button->addChild(notification);
        if (engine::ActionInterval* in = notification->createAnimate("in")) notification->runAction(in);
    };
    if (!campaign->isHeroicCompleted(_level)) notify(_modeButtons[1]);
    if (!campaign->isIronCompleted(_level)) notify(_modeButtons[2]);
}

void BQUIMapStageBriefing::onCloseButton()
{
    hide();
}

void BQUIMapStageBriefing::onPlayButton()
{
    // Blocks a second tap and a tap during the closing fade. Once _playing is set, hide() does
    // nothing either, so the briefing stays in place under the door.
    if (_playing || _closing) return;
    _playing = true;
    // The rules must be in force before the level begins to load, so they are applied before the
    // door is put up.
    applyModeRules(_level);
    startLevel();
}

void BQUIMapStageBriefing::onDifficultyButton()
{
    // No choice may be opened once the level is starting or the briefing is leaving.
    if (_playing || _closing) return;
    BQMapScene* map = BQMapScene::getRunning();
    BQUIDifficulty* dialog = BQUIDifficulty::create(false);
    if (map == nullptr || dialog == nullptr) {
        engine::log("ERROR: BQUIMapStageBriefing: the difficulty choice could not be opened");
        return;
    }
    // The dialog goes into the map's interface layer and not into the briefing. The title of the
    // difficulty button follows through the event listened to in initWithLevel().
    map->addChildToUILayer(dialog, kDialogZ);
}

void BQUIMapStageBriefing::applyModeRules(int level)
{
    const int mode = BQGameProgress::getInstance()->getGameMode();
    // Mode 0 is played with the player's own towers and levels, so there is nothing to impose.
    if (mode != 1 && mode != 2) return;
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    // Rules already in force (the level was left without passing the map's restore) are not imposed on top
    // of themselves: the player's own choice stays the one kept aside.
    if (towers->isKeepingSelection() || BQGameProgress::getInstance()->isKeepingTowerLevels()) {
        engine::log("BQUIMapStageBriefing: a mode's rules are in force already; not applied again");
        return;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // For mode 2 this is the file that getIronTowers() reads, so the icons shown in the briefing
    // and the rules applied here come from one list. A missing file or missing rules change
    // nothing.
    const std::string path = files->fullPathForFilename(BQLayerEntities::getLevelModeFileName(level, mode));
    const engine::ValueMap file = path.empty() ? engine::ValueMap() : files->getValueMapFromFile(path);
    const engine::Value& rules = BQUtils::getValue(file, "rules");
    if (rules.getType() != engine::Value::Type::MAP) return;
    // The same rules go to two places: the tower selection and the player's progress. The check
    // above tests both, so neither part is applied while the other is still being kept.
    towers->applyLevelTowers(rules.asValueMap());
    BQGameProgress::getInstance()->applyModeRules(rules.asValueMap());
}

void BQUIMapStageBriefing::startLevel()
{
    BQMapScene* map = BQMapScene::getRunning();
    // The door carries the level's number but not the mode, which remains in BQGameProgress as
    // selectMode() left it.
    BQLoadingLayer* door = BQLoadingLayer::create(
        BQLoadingScene::kMap, BQLoadingScene::kLevel,
        {{"level", engine::Value(_level)}, {"openDoor", engine::Value(true)}}, true, true);
    if (map == nullptr || door == nullptr) {
        engine::log("ERROR: BQUIMapStageBriefing: no door towards level %d", _level);
        return;
    }
    map->addChild(door, kDoorZ);
}

void BQUIMapStageBriefing::hide()
{
    // Closing runs once, and not at all after play was pressed; otherwise the mode would be set
    // back to 0 while the level is loading.
    if (_closing || _playing) return;
    _closing = true;
    getEventDispatcher()->dispatchCustomEvent("bq_briefing_hide");
    if (BQMapScene* map = BQMapScene::getRunning()) {
        // The map is released at once, before the fade, so it no longer counts the briefing as its
        // open menu while the frame is still leaving.
        map->setMenuOpen(false);
        map->setCurrentMenu(nullptr);
        map->showMapInterface();
    }
    // The entrance may still be running. Its moves would pull against the exit, and its last step
    // would add notifications to a briefing that is closing.
    _frame->stopAllActions();
    // Relative moves let the exit start from wherever the entrance was cut off: 3 points down,
    // then 15 up while fading, about 0.1 s in all.
    _frame->runAction(engine::Sequence::create(
        engine::MoveBy::create(0.016f, Vec2(0.0f, -3.0f)),
        engine::Spawn::createWithTwoActions(engine::MoveBy::create(0.0833f, Vec2(0.0f, 15.0f)),
                                            engine::FadeOut::create(0.0833f)),
        engine::CallFunc::create([this] {
            // A mode picked but not played must not outlast the briefing. The removal follows as
            // the last step, since the briefing may be destroyed by it.
            BQGameProgress::getInstance()->setGameMode(0);
            removeFromParentAndCleanup(true);
        }),
        nullptr));
    if (_cover != nullptr) _cover->runAction(engine::FadeOut::create(0.1f));
}
