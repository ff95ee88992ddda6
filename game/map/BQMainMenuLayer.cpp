/*
 * Builds and runs the game's opening menu: a layered picture of sprites and looping animations, a
 * start button, and side buttons for more games, news and privacy. Setup makes the whole picture
 * at rest, with the side buttons waiting outside the window; playIntro then throws the groups out
 * of place and eases them home, and showButtons slides the side buttons in by fixed offsets that
 * match where they were built. Pressing start plays the way out and, half a second later, tells
 * the running main screen to start the game. The methods share plain pointers to nodes that the
 * scene graph keeps alive, so most uses check for null first.
 */
#include "game/map/BQMainMenuLayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQParticleSystemQuadExtended.h"
#include "game/gameplay/BQShake.h"
#include "game/map/BQMainMenuNewsView.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQBridgeAds.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/UserAgeConsent.h"

#include <new>

using engine::Vec2;

namespace {

// Put before the names of the picture's own frames and animation files; the side buttons' images
// are named without it.
const char* const kPrefix = "main_menu_layers_";
// The build offers the store's features (more games, news).
constexpr bool kStoreEnabled = true;
// Width above which the privacy label is boxed and shrunk instead of staying on one free line.
constexpr float kSideLabelMaxWidth = 150.0f;

// For example "sky.png" becomes "main_menu_layers_sky.png".
std::string layer(const std::string& name)
{
    return kPrefix + name;
}

// A sprite of the frame, or an empty one when the frame is missing.
engine::Sprite* frameSprite(const std::string& frame)
{
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame);
    // The empty sprite lets callers position it, animate it and hang children on it without a null
    // check; a missing frame costs just that part of the picture.
    return sprite != nullptr ? sprite : engine::Sprite::create();
}

// The parent takes the node, so the result is a borrowed pointer. Such nodes group several sprites
// so that one action moves or scales them together.
engine::Node* plainNode(engine::Node* parent, const Vec2& position)
{
    engine::Node* node = engine::Node::create();
    node->setPosition(position);
    parent->addChild(node);
    return node;
}

// A bare object of the animation file looping its "run", laid over its parent from the corner.
BQGameObject* loopingObject(engine::Node* parent, const std::string& file, int z = 0)
{
    BQGameObject* object = BQGameObject::create();
    if (object == nullptr) return nullptr;
    object->loadAnimations(layer(file));
    // Without a "run" animation the object is still added and returned, just not moving, so
    // callers can go on placing it.
    if (engine::ActionInterval* run = object->createAnimate("run")) {
        object->runAction(engine::RepeatForever::create(run));
    }
    object->setAnchorPoint(Vec2(0.0f, 0.0f));
    parent->addChild(object, z);
    return object;
}

// The counterpart of loopingObject for skeleton animations: it loops the named animation but
// leaves anchor, position and z order at their defaults, which the caller may change afterwards.
// Returns null when the object cannot be created.
BQGameObject* skeletonObject(engine::Node* parent, const std::string& key, const std::string& animation)
{
    BQGameObject* object = BQGameObject::create();
    if (object == nullptr) return nullptr;
    object->createExoSkeleton(layer(key));
    if (engine::ActionInterval* run = object->createAnimate(animation)) {
        object->runAction(engine::RepeatForever::create(run));
    }
    parent->addChild(object);
    return object;
}

// Starts fast and settles slowly; the intro uses it to let the groups glide to rest.
engine::ActionInterval* expOut(engine::ActionInterval* action)
{
    return engine::EaseExponentialOut::create(action);
}

// Starts slowly and speeds up: with the usual power curve of rate 2, a quarter of the way is done
// at half the time. Used for the way out.
engine::ActionInterval* easeIn2(engine::ActionInterval* action)
{
    return engine::EaseIn::create(action, 2.0f);
}

engine::ActionInterval* easeOut1(engine::ActionInterval* action)
{
    return engine::EaseOut::create(action, 1.0f);
}

} // namespace

// Null when the memory or the setup fails. The result is autoreleased, so the caller has to add it
// to a parent or retain it before the pool is drained.
BQMainMenuLayer* BQMainMenuLayer::create()
{
    auto* menu = new (std::nothrow) BQMainMenuLayer();
    if (menu == nullptr) return nullptr;
    if (!menu->init()) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

// The order matters: buildPicture makes _root, which takes the start button, and refreshStartLabel
// writes onto that button. The language listener comes last, so a setup that fails leaves no
// listener behind.
bool BQMainMenuLayer::init()
{
    if (!engine::Layer::init()) return false;
    setName("main_menu");
    BQUtils::setCrashReportValue("scene", "main_menu");
    setScale(BQUtils::getWideScreenScale());
    // Passes the layer's opacity on to its children, so fading the menu fades what hangs on it.
    setCascadeOpacityEnabled(true);
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    buildPicture(window);
    BQGameSoundEngine::getInstance()->playSound("main_menu_music");

    // The position counts from the window's centre, since _root sits there: 10 to the right and
    // 225 below, or 205 below on a shrunken layer. The handler reads _startButton when touched, by
    // which time the assignment has been made.
    _startButton = BQUIUtils::createButton(
        layer("start_buttons.png"), layer("start_buttons.png"), layer("start_buttons.png"),
        Vec2(10.0f, getScale() < 1.0f ? -205.0f : -225.0f), [this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            switch (type) {
            case engine::ui::Widget::TouchEventType::BEGAN: BQUIUtils::onTouchBeganScale(_startButton); break;
            case engine::ui::Widget::TouchEventType::MOVED: BQUIUtils::onTouchMovedScale(_startButton); break;
            case engine::ui::Widget::TouchEventType::ENDED: onStartButton(); break;
            default: break;
            }
        });
    // The one button that is indispensable: the label and the disabling code use it without a null
    // check, so the menu is given up here rather than there.
    if (_startButton == nullptr) return false;
    // The runner and its tests find the button by this name.
    _startButton->setName("start_button");
    // Lets a touch on the button travel on to other listeners as well.
    _startButton->setSwallowTouches(false);
    _root->addChild(_startButton);

    refreshStartLabel();
    refreshTitle();
    createParticles();
    buildSideButtons(window);

    // Both texts are made anew in the new language. Tying the listener to this node makes it end
    // with the menu, which keeps the captured pointer valid.
    auto* language = engine::EventListenerCustom::create(kLanguageEvent, [this](engine::EventCustom*) {
        refreshStartLabel();
        refreshTitle();
    });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(language, this);
    return true;
}

// Everything but the logo hangs on _root, placed from the window's centre. The groups share one z
// order, so the order of adding is the drawing order, from the sky at the back to the arrows in
// front; moving a block changes what covers what.
void BQMainMenuLayer::buildPicture(const engine::Size& window)
{
    _root = plainNode(this, Vec2(window.width / 2.0f, window.height / 2.0f));
    _sky = frameSprite(layer("sky.png"));
    _sky->setPosition(Vec2(0.0f, 0.0f));
    _root->addChild(_sky);
    loopingObject(_sky, "sky_eyes_animations.plist");

    _floor = frameSprite(layer("floor.png"));
    _floor->setPosition(Vec2(0.0f, -75.0f));
    // The anchor is also the pivot for scaling: at 0.871 of the height, the floor stretches mostly
    // downwards during the intro while its upper part stays nearly still.
    _floor->setAnchorPoint(Vec2(0.5f, 0.871f));
    _root->addChild(_floor);

    _gargoyles = plainNode(_root, Vec2(369.0f, 148.0f));
    for (const char* frame : {"gargoyles_0001.png", "gargoyles_0002.png", "gargoyles_0003.png"}) {
        _gargoyles->addChild(frameSprite(layer(frame)));
    }

    _zeppelins = plainNode(_root, Vec2(-325.0f, 186.0f));
    const struct {
        const char* frame;
        float scale;
        Vec2 smoke;
    } airships[] = {{"zeppelines_0001.png", 0.5f, Vec2(10.0f, 60.0f)},
                    {"zeppelines_0002.png", 0.3f, Vec2(94.0f, 31.0f)},
                    {"zeppelines_0003.png", 1.0f, Vec2(150.0f, 100.0f)}};
    for (const auto& airship : airships) {
        engine::Sprite* sprite = frameSprite(layer(airship.frame));
        _zeppelins->addChild(sprite);
        // The smoke is a child of its airship, so it travels with it, and z -1 draws it behind the
        // hull. Its position counts from the airship's lower left corner.
        if (BQGameObject* smoke = loopingObject(sprite, "zeppelines_smoke_animations.plist", -1)) {
            smoke->setScale(airship.scale);
            smoke->setPosition(airship.smoke);
        }
    }

    _towersBack = plainNode(_root, Vec2(6.0f, -65.0f));
    engine::Sprite* back = frameSprite(layer("tower_towers_back_0001.png"));
    _towersBack->addChild(back);
    loopingObject(back, "tower_towers_back_eyes_animations.plist");
    _towersBack->addChild(frameSprite(layer("tower_towers_back_0002.png")));
    _towersBack->addChild(frameSprite(layer("tower_towers_back_0003.png")));

    _rocketeer = plainNode(_root, Vec2(221.0f, 64.0f));
    skeletonObject(_rocketeer, "tower_rocketeer", "anim_rocket");

    _units = plainNode(_root, Vec2(1.0f, -104.0f));
    _units->addChild(frameSprite(layer("units_0001.png")));
    engine::Sprite* middle = frameSprite(layer("units_0002.png"));
    _units->addChild(middle);
    loopingObject(middle, "units_eyes_animations.plist");
    _units->addChild(frameSprite(layer("units_0003.png")));

    _emberLord = frameSprite(layer("tower_ember_lord.png"));
    _emberLord->setPosition(Vec2(322.0f, -120.0f));
    _root->addChild(_emberLord);
    BQGameObject* first = nullptr;
    for (int k = 1; k <= 3; ++k) {
        BQGameObject* lava = BQGameObject::create();
        if (lava == nullptr) continue;
        // The animations are loaded once, into the first object that could be created; the others
        // play actions made by that one. If an object fails, the next one takes over the loading,
        // so first is set whenever createAnimate is reached.
        if (first == nullptr) {
            lava->loadAnimations(layer("tower_ember_lord_lava_animations.plist"));
            first = lava;
        }
        lava->setAnchorPoint(Vec2(0.0f, 0.0f));
        _emberLord->addChild(lava);
        engine::ActionInterval* run = first->createAnimate("run" + std::to_string(k));
        if (run == nullptr) continue;
        // Drawn once per object and then part of the repeated sequence: an object that draws 3 s
        // waits 3 s before each of its bursts. Different draws keep the three from erupting in
        // step.
        const float delay = BQUtils::randomUniform(1.0f, 6.0f, BQRandom::Stream::Presentation);
        lava->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::DelayTime::create(delay), run, nullptr)));
    }

    _shadowArcher = frameSprite(layer("tower_shadow_archer.png"));
    _shadowArcher->setPosition(Vec2(-323.0f, -116.0f));
    _root->addChild(_shadowArcher);
    loopingObject(_shadowArcher, "tower_shadow_archer_eyes_animations.plist");
    if (BQGameObject* mist = skeletonObject(_shadowArcher, "tower_shadow_archer_mist_particle", "Vanilla")) {
        mist->setPosition(Vec2(-20.0f, 280.0f));
        // Behind the archer; the helper added it at the default order.
        mist->setLocalZOrder(-1);
    }

    _arrows = plainNode(_root, Vec2(-280.0f, 75.0f));
    for (const char* frame : {"tower_shadow_archer_arrows_smoke.png", "tower_shadow_archer_arrows_0001.png",
                              "tower_shadow_archer_arrows_0002.png"}) {
        _arrows->addChild(frameSprite(layer(frame)));
    }

    _logo = frameSprite(layer("logo.png"));
    _logo->setName("logo");
    _logo->setPosition(Vec2(window.width / 2.0f + 5.0f, window.height / 2.0f + 115.0f));
    _logo->setCascadeOpacityEnabled(true);
    // On the layer rather than on _root, so the picture's zoom leaves the logo alone. Order 4 puts
    // it above the particles at 3 and below the title at 5.
    addChild(_logo, 4);
    loopingObject(_logo, "logo_eyes_animations.plist");
    loopingObject(_logo, "logo_cinderfall_animations.plist");
}

// The position is the middle of the text's upper edge, so taller text grows downwards. The
// optional highlight is a second label laid on as a child, which moves and goes away with it.
// Returns null when the label cannot be made.
engine::Label* BQMainMenuLayer::createSideLabel(const std::string& key, const Vec2& position, bool highlight)
{
    engine::Label* label = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(key), BQLocalization::getFontPath("ObelixPro.ttf"), 20,
        engine::RGBByteColor(199, 177, 230), position, engine::Size(0.0f, 0.0f), Vec2(0.5f, 1.0f),
        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (label == nullptr) return nullptr;
    label->enableOutline(engine::RGBAByteColor(0, 25, 48, 255), 4);
    if (highlight) {
        if (engine::Label* top = BQUIUtils::createSecondColorLabel(label, engine::RGBByteColor(249, 243, 255), 4, 0.5f)) {
            label->addChild(top);
        }
    }
    addChild(label);
    return label;
}

// Places the buttons outside the window at exactly the distance showButtons later moves them. At
// full scale the lower ones wait at y -160 and rise by 225 to 65; the news button waits 90 above
// the window and drops by 150 to 60 below its top edge. Change a position here and the resting
// place shifts with it.
void BQMainMenuLayer::buildSideButtons(const engine::Size& window)
{
    const float s = getScale();
    // Takes the address of the button's field, not its value: the handler is built before
    // createButton returns, when the field does not yet hold the button. It is read at each touch
    // instead.
    auto touch = [](engine::ui::Button** button, void (BQMainMenuLayer::*action)(), BQMainMenuLayer* self) {
        return [button, action, self](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            switch (type) {
            case engine::ui::Widget::TouchEventType::BEGAN: BQUIUtils::onTouchBeganScale(*button); break;
            case engine::ui::Widget::TouchEventType::MOVED: BQUIUtils::onTouchMovedScale(*button); break;
            case engine::ui::Widget::TouchEventType::ENDED: (self->*action)(); break;
            default: break;
            }
        };
    };
    const float x = (s < 1.0f ? window.width : window.width - 75.0f) - 29.0f;
    const float y = s < 1.0f ? -195.0f : -160.0f;
    _moreGamesButton = BQUIUtils::createButton("main_menu_more_games.png", "main_menu_more_games.png",
                                               "main_menu_more_games.png", Vec2(x, y),
                                               touch(&_moreGamesButton, &BQMainMenuLayer::onMoreGamesButton, this));
    if (_moreGamesButton != nullptr) {
        _moreGamesButton->setName("more_games_button");
        // Stays invisible until showButtons fades it in.
        _moreGamesButton->setOpacity(0);
        addChild(_moreGamesButton);
    }
    _moreGamesLabel = createSideLabel("GENERAL_OPTIONS_MORE_GAMES", Vec2(x + 2.0f, y - 23.0f), true);

    const float nx = (s < 1.0f ? window.width - 10.0f : window.width - 85.0f) - 25.0f;
    const float ny = (s < 1.0f ? window.height + 50.0f : window.height) + 90.0f;
    _newsButton = BQUIUtils::createButton("main_menu_news.png", "main_menu_news.png", "main_menu_news.png",
                                          Vec2(nx, ny), touch(&_newsButton, &BQMainMenuLayer::onNewsButton, this));
    if (_newsButton != nullptr) {
        _newsButton->setName("news_button");
        _newsButton->setOpacity(0);
        addChild(_newsButton);
        // A child of the news button, so it arrives with it, but with its own zero opacity: it
        // appears when newsButtonAnimCallback finds new news.
        _newsAlert = frameSprite("main_menu_news_alert.png");
        _newsAlert->setOpacity(0);
        _newsAlert->setPosition(Vec2(130.0f, 85.0f));
        _newsButton->addChild(_newsAlert);
    }
    _newsLabel = createSideLabel("NEWS", Vec2(nx + 2.0f, ny - 50.0f), true);

    // The first term is zero when the layer is unscaled and as wide as the window. At a width of
    // 1000 and a scale of 0.9 it is 450 - 500 = -50, which shifts the button left on the shrunken
    // layer. The safe area's inset and a margin of 90 are added to it.
    const float px = (getContentSize().width * 0.5f * s - window.width * 0.5f) +
                     BQUtils::getSafeAreaPosition(Vec2(0.0f, 0.0f), 1).x + 90.0f;
    _privacyButton = BQUIUtils::createButton("privacy_policies_icon.png", "privacy_policies_icon.png",
                                             "privacy_policies_icon.png", Vec2(px, y),
                                             touch(&_privacyButton, &BQMainMenuLayer::onPrivacyButton, this));
    if (_privacyButton != nullptr) {
        _privacyButton->setName("privacy_button");
        _privacyButton->setOpacity(0);
        addChild(_privacyButton);
    }
    _privacyLabel = createSideLabel("GENERAL_OPTIONS_PRIVACY", Vec2(px + 2.0f, y - 23.0f), true);
    // The label was made without fixed dimensions, so this measures the natural width of the
    // translated text.
    if (_privacyLabel != nullptr && _privacyLabel->getContentSize().width > kSideLabelMaxWidth) {
        // Too wide for the corner: boxed, shrunk and without the highlight.
        _privacyLabel->removeAllChildren();
        // Ten higher than before, to make room for the box of 45, which then reaches from y - 13
        // down to y - 58.
        _privacyLabel->setPosition(Vec2(px + 2.0f, y - 13.0f));
        _privacyLabel->setDimensions(kSideLabelMaxWidth, 45.0f);
        _privacyLabel->setOverflow(engine::Label::Overflow::SHRINK);
    }
}

// Replaces the text instead of changing it, since the highlight is a separate label built from it.
// The highlight is a child of the old label and is taken off first; both fields then hold a new
// label or null, never a removed one. Needs _startButton.
void BQMainMenuLayer::refreshStartLabel()
{
    if (_startLabelHighlight != nullptr) _startLabelHighlight->removeFromParent();
    if (_startLabel != nullptr) _startLabel->removeFromParent();
    _startLabelHighlight = nullptr;
    _startLabel = BQUIUtils::createAlignedLabel(
        BQLocalization::translate("BUTTON_START"), BQLocalization::getFontPath("ObelixPro.ttf"), 42,
        engine::RGBByteColor(255, 255, 255), Vec2(180.0f, 65.0f), engine::Size(0.0f, 0.0f), Vec2(0.5f, 0.5f),
        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (_startLabel == nullptr) return;
    _startLabel->setTextColor(engine::RGBAByteColor(157, 241, 0, 255));
    _startLabel->enableOutline(engine::RGBAByteColor(36, 38, 50, 255), 4);
    _startButton->addChild(_startLabel);
    _startLabelHighlight = BQUIUtils::createSecondColorLabel(_startLabel, engine::RGBByteColor(252, 255, 153), 4, 0.5f);
    if (_startLabelHighlight != nullptr) _startLabel->addChild(_startLabelHighlight);
}

// Shows a written title for languages 6 to 10 alone; 6 has a face of its own and 7 to 10 share the
// other. For the rest the old title is removed and the field stays null, which the exit animation
// accepts.
void BQMainMenuLayer::refreshTitle()
{
    if (_titleLabel != nullptr) _titleLabel->removeFromParent();
    _titleLabel = nullptr;
    const int language = BQGameSave::getInstance()->getLanguage();
    if (language < 6 || language > 10) return;
    // These paths stand as they are: the title keeps its own faces whatever the language's font.
    const std::string font = language == 6 ? "fonts/ObelixPro.ttf" : "fonts/NotoSansCJKjp-Medium.otf";
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _titleLabel = BQUIUtils::createAlignedLabel(
        BQLocalization::translate("MARROW_GATE_CINDERFALL"), font, 30, engine::RGBByteColor(240, 210, 245),
        Vec2(window.width / 2.0f, window.height / 2.0f - 35.0f), engine::Size(0.0f, 0.0f), Vec2(0.5f, 0.5f),
        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (_titleLabel == nullptr) return;
    _titleLabel->setName("title_label");
    _titleLabel->enableOutline(engine::RGBAByteColor(63, 17, 56, 255), 3);
    _titleLabel->setOpacity(0);
    // Fully visible after 2 s, both when the menu opens and after a change of language.
    _titleLabel->runAction(
        engine::Sequence::create(engine::DelayTime::create(1.5f), engine::FadeIn::create(0.5f), nullptr));
    addChild(_titleLabel, 5);
}

// Reads the list "particles" in the map "main_menu" of the settings file. A missing or wrongly
// typed level leaves the menu without particles, and a bad entry is skipped while the others are
// still made.
void BQMainMenuLayer::createParticles()
{
    const engine::ValueMap settings = engine::FileUtils::getInstance()->getValueMapFromFile("metagame_settings.plist");
    const engine::Value& menu = BQUtils::getValue(settings, "main_menu");
    if (menu.getType() != engine::Value::Type::MAP) return;
    const engine::Value& particles = BQUtils::getValue(menu.asValueMap(), "particles");
    if (particles.getType() != engine::Value::Type::VECTOR) return;
    for (const engine::Value& entry : particles.asValueVector()) {
        if (entry.getType() != engine::Value::Type::MAP) continue;
        BQParticleSystemQuadExtended* system = BQParticleSystemQuadExtended::create(entry.asValueMap());
        if (system == nullptr) continue;
        system->setFadeInTime(BQUtils::getValue(entry.asValueMap(), "fadein").asFloat());
        // Above the whole picture, which is at 0, and below the logo at 4.
        addChild(system, 3);
    }
}

// Sets each group to its starting pose and eases it back to rest. Call it while the picture is at
// rest: the current positions are taken as the final ones, so a call in the middle of a movement
// would fix the groups in the wrong place.
void BQMainMenuLayer::playIntro(bool showButtons)
{
    engine::Size frame = engine::Director::getInstance()->getWinSize();
    if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) frame = view->getFrameSize();
    if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene()) {
        // Added to the running scene and not to this layer, so the menu's scale does not shrink
        // it. It fades for 1 s and then removes itself; without a running scene the intro simply
        // plays without it.
        engine::LayerColor* black = engine::LayerColor::create(engine::RGBAByteColor(0, 0, 0, 255), frame.width,
                                                               frame.height);
        black->setPosition(Vec2(0.0f, 0.0f));
        black->setName("intro_black");
        scene->addChild(black, 4);
        black->runAction(engine::Sequence::create(engine::FadeOut::create(1.0f), engine::RemoveSelf::create(true), nullptr));
    }
    _root->setScale(0.87f);
    _root->runAction(expOut(engine::ScaleTo::create(2.0f, 1.0f)));
    _floor->setScale(0.945f, 0.89f);
    _floor->runAction(expOut(engine::ScaleTo::create(2.0f, 1.0f, 1.0f)));
    const struct {
        engine::Node* node;
        float sx;
        float sy;
        Vec2 offset;
        float seconds;
    } groups[] = {
        {_shadowArcher, 0.89f, 0.89f, Vec2(30.0f, 0.0f), 2.0f},  {_emberLord, 0.89f, 0.89f, Vec2(-30.0f, 0.0f), 2.0f},
        {_arrows, 0.8f, 0.8f, Vec2(-35.0f, -20.0f), 3.0f},       {_zeppelins, 0.96f, 0.96f, Vec2(-25.0f, -45.0f), 4.0f},
        {_gargoyles, 0.987f, 0.987f, Vec2(-2.0f, -15.0f), 3.0f}, {_rocketeer, 1.0f, 0.89f, Vec2(10.0f, -45.0f), 4.0f},
    };
    // These scales multiply with that of _root: the archer starts at 0.89 * 0.87, about 0.77 of
    // its size. The offset gives the start and home the end, so the ember lord begins at x 292 and
    // slides back to 322. The times from 2 to 4 s give the groups different depths of motion.
    for (const auto& group : groups) {
        const Vec2 home = group.node->getPosition();
        group.node->setScale(group.sx, group.sy);
        group.node->setPosition(home + group.offset);
        group.node->runAction(engine::Spawn::create(expOut(engine::MoveTo::create(group.seconds, home)),
                                                    expOut(engine::ScaleTo::create(group.seconds, 1.0f, 1.0f)), nullptr));
    }
    // Starts large and invisible, waits 0.4 s and falls to its size in 0.8 s, faster towards the
    // end, so it lands at 1.2 s.
    _logo->setScale(1.9f);
    _logo->setOpacity(0);
    _logo->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.4f),
        engine::Spawn::create(engine::EaseQuinticActionIn::create(engine::ScaleTo::create(0.8f, 1.0f)),
                              engine::EaseIn::create(engine::FadeIn::create(0.8f), 2.0f), nullptr),
        nullptr));
    // The same 1.2 s as the logo's landing: the shake is the impact. Change the two together.
    runAction(engine::Sequence::create(engine::DelayTime::create(1.2f), BQShake::create(0.2f, 3.0f), nullptr));
    // The parameter hides the method of the same name, hence the explicit this.
    if (showButtons) this->showButtons(true);
}

// Call it once per menu. The moves are relative, so a second call would push the buttons another
// 225 or 150 beyond their places.
void BQMainMenuLayer::showButtons(bool afterIntro)
{
    // After the intro the buttons set off just after the logo lands at 1.2 s and are in place at
    // 1.75 s.
    const float d = afterIntro ? 1.25f : 0.25f;
    BQUtils::onSceneStart();
    // Waits, then moves the node while fading it in, and runs the optional last step once it has
    // arrived. Null nodes are skipped, because the buttons and labels may have failed to load.
    auto arrive = [d](engine::Node* node, const Vec2& by, bool fade, engine::FiniteTimeAction* then) {
        if (node == nullptr) return;
        engine::Vector<engine::FiniteTimeAction*> steps;
        steps.pushBack(engine::DelayTime::create(d));
        if (fade) {
            steps.pushBack(engine::Spawn::create(engine::FadeIn::create(0.5f),
                                                 easeOut1(engine::MoveBy::create(0.5f, by)), nullptr));
        } else {
            steps.pushBack(easeOut1(engine::MoveBy::create(0.5f, by)));
        }
        if (then != nullptr) steps.pushBack(then);
        node->runAction(engine::Sequence::create(steps));
    };
    // Until the privacy policy is accepted, the more games and news buttons are disabled and
    // hidden; the privacy button below arrives in both cases.
    if (kStoreEnabled && BQGameSave::getInstance()->getAcceptedPrivacyPolicy()) {
        arrive(_moreGamesButton, Vec2(0.0f, 225.0f), true, engine::CallFunc::create([this] { wiggleMoreGames(); }));
        arrive(_moreGamesLabel, Vec2(0.0f, 225.0f), true, nullptr);
        arrive(_newsButton, Vec2(0.0f, -150.0f), true, engine::CallFunc::create([this] { newsButtonAnimCallback(); }));
        if (_newsLabel != nullptr) _newsLabel->setOpacity(0);
        arrive(_newsLabel, Vec2(0.0f, -150.0f), true, nullptr);
    } else {
        for (engine::ui::Button* button : {_moreGamesButton, _newsButton}) {
            if (button == nullptr) continue;
            button->setEnabled(false);
            button->setVisible(false);
        }
        for (engine::Node* node : {static_cast<engine::Node*>(_moreGamesLabel), static_cast<engine::Node*>(_newsLabel),
                                   static_cast<engine::Node*>(_newsAlert)}) {
            if (node != nullptr) node->setVisible(false);
        }
    }
    arrive(_privacyButton, Vec2(0.0f, 225.0f), true, nullptr);
    arrive(_privacyLabel, Vec2(0.0f, 225.0f), true, nullptr);
}

// Waits 3 to 5 s, shakes the button for 0.3 s and calls itself again. Starting anew, rather than
// repeating one action, draws a fresh delay each round. The turns end at 0 and the 8 up is undone
// by 8 down, so the button does not drift.
void BQMainMenuLayer::wiggleMoreGames()
{
    if (_moreGamesButton == nullptr) return;
    const float delay = BQUtils::randomUniform(3.0f, 5.0f, BQRandom::Stream::Presentation);
    _moreGamesButton->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::Spawn::create(
            engine::Sequence::create(engine::RotateTo::create(0.07f, 2.8f), engine::RotateTo::create(0.07f, -2.2f),
                                     engine::RotateTo::create(0.07f, 3.8f), engine::RotateTo::create(0.07f, 0.0f), nullptr),
            engine::Sequence::create(engine::MoveBy::create(0.15f, Vec2(0.0f, 8.0f)),
                                     engine::MoveBy::create(0.15f, Vec2(0.0f, -8.0f)), nullptr),
            nullptr),
        engine::CallFunc::create([this] { wiggleMoreGames(); }), nullptr));
}

// Runs once the news button has arrived. Forced news opens at once and skips both the alert and
// the bobbing; without new news nothing happens.
void BQMainMenuLayer::newsButtonAnimCallback()
{
    BQNewsChecker* news = BQNewsChecker::getInstance();
    if (news->forceShowNews()) {
        _newsView = BQMainMenuNewsView::create();
        if (_newsView != nullptr) addChild(_newsView, 5);
        return;
    }
    if (!news->hasNewNews()) return;
    if (_newsAlert != nullptr) {
        _newsAlert->setScale(0.9f);
        _newsAlert->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f),
            engine::Spawn::create(engine::FadeIn::create(0.333f),
                                  engine::Sequence::create(engine::ScaleTo::create(0.333f, 1.1f),
                                                           engine::ScaleTo::create(0.333f, 1.0f), nullptr),
                                  nullptr),
            engine::CallFunc::create([this] {
                // Started as a separate action because an endless one cannot be a step of a
                // sequence. The pulse goes between 1.1 and 1.0.
                _newsAlert->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::ScaleTo::create(0.333f, 1.1f), engine::ScaleTo::create(0.333f, 1.0f), nullptr)));
            }),
            nullptr));
    }
    bobNewsButton();
}

// Hops first and then waits 5 to 10 s before calling itself again, with a new delay each round. Up
// 10 and down 10 cancel out, so the resting place is kept.
void BQMainMenuLayer::bobNewsButton()
{
    if (_newsButton == nullptr) return;
    const float delay = BQUtils::randomUniform(5.0f, 10.0f, BQRandom::Stream::Presentation);
    _newsButton->runAction(engine::Sequence::create(
        engine::EaseBounceIn::create(engine::MoveBy::create(0.25f, Vec2(0.0f, 10.0f))),
        engine::EaseBounceOut::create(engine::MoveBy::create(0.25f, Vec2(0.0f, -10.0f))),
        engine::DelayTime::create(delay), engine::CallFunc::create([this] { bobNewsButton(); }), nullptr));
}

// Fetched values take effect at the first press of start or more games, and the flag keeps later
// presses on this menu from applying them again.
void BQMainMenuLayer::applyRemoteConfigOnce()
{
    if (_remoteConfigApplied) return;
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    _remoteConfigApplied = true;
}

void BQMainMenuLayer::onStartButton()
{
    // Has to come before the rating check, which reads its level from the remote values.
    applyRemoteConfigOnce();
    BQGameSave* save = BQGameSave::getInstance();
    if (!save->getHasRatedGame() &&
        BQGameCampaign::getInstance()->isLevelCompleted(BQGameRemoteConfig::getInstance()->getAskForRatingAfterLevel())) {
        save->setAskForRatingPending(true);
    }
    BQUIUtils::playPressAnimation(_startButton, "generic_button");
    // The result is dropped; the call is made for its effect alone.
    BQBridgeAds::getInstance();
    if (_moreGamesButton != nullptr) _moreGamesButton->setEnabled(false);
    if (_newsButton != nullptr) _newsButton->setEnabled(false);
    BQUtils::enableDataCollection();
    // Messaging is left out for players under the age of consent; the waiting analytics event is
    // logged in either case, if there is one.
    if (!UserAgeConsent::getInstance()->isUnderConsentAge()) BQUtils::initMessaging();
    if (!_pendingAnalyticsEvent.empty()) BQGameAnalytics::getInstance()->logEvent(_pendingAnalyticsEvent);
    // Blocks a second press during the half second before the game starts, which would otherwise
    // schedule another start.
    disableStartButton();
    // Ends the layer's own actions, such as a shake still running. It must stand before the
    // runAction below, or it would cancel the start of the game; the children's actions are not
    // touched.
    stopAllActions();
    playExitAnimation();
    // The exit animations last 0.8 s, so the game is started while they are still moving. The
    // scene is looked up when the delay ends, and if it is not a main screen by then, nothing is
    // started.
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), engine::CallFunc::create([] {
                                           auto* screen = dynamic_cast<BQMainScreen*>(
                                               engine::Director::getInstance()->getRunningScene());
                                           if (screen != nullptr) screen->startGame();
                                       }),
                                       nullptr));
}

void BQMainMenuLayer::disableStartButton()
{
    _startButton->setEnabled(false);
    _startButton->setTouchEnabled(false);
}

// Moves are relative to where each node is now, so this also works when the intro has not
// finished. The archer, the ember lord and the gargoyles go back the way they came; the arrows,
// airships and rocketeer carry on to the opposite side, such as the arrows, which came from (-35,
// -20) and leave by (35, 20).
void BQMainMenuLayer::playExitAnimation()
{
    auto leave = [](engine::Node* node, float sx, float sy, const Vec2& by) {
        if (node == nullptr) return;
        engine::ActionInterval* scale = easeIn2(engine::ScaleTo::create(0.8f, sx, sy));
        // No offset means scaling alone, without an idle move.
        if (by.x == 0.0f && by.y == 0.0f) {
            node->runAction(scale);
        } else {
            node->runAction(engine::Spawn::create(scale, easeIn2(engine::MoveBy::create(0.8f, by)), nullptr));
        }
    };
    leave(_root, 0.87f, 0.87f, Vec2(0.0f, 0.0f));
    leave(_floor, 0.945f, 0.89f, Vec2(0.0f, 0.0f));
    leave(_shadowArcher, 0.89f, 0.89f, Vec2(30.0f, 0.0f));
    leave(_emberLord, 0.89f, 0.89f, Vec2(-30.0f, 0.0f));
    leave(_arrows, 0.8f, 0.8f, Vec2(35.0f, 20.0f));
    leave(_zeppelins, 0.96f, 0.96f, Vec2(25.0f, 45.0f));
    leave(_gargoyles, 0.987f, 0.987f, Vec2(-2.0f, -15.0f));
    leave(_rocketeer, 1.0f, 0.89f, Vec2(-10.0f, 45.0f));
    leave(_logo, 0.91f, 0.91f, Vec2(0.0f, -30.0f));
    // Null for languages without a written title, which leave skips.
    leave(_titleLabel, 0.91f, 0.91f, Vec2(0.0f, -30.0f));
    for (engine::Node* node : {static_cast<engine::Node*>(_moreGamesButton), static_cast<engine::Node*>(_moreGamesLabel),
                               static_cast<engine::Node*>(_newsButton), static_cast<engine::Node*>(_newsLabel)}) {
        // These are not children of _root, so its zoom does not reach them and they are shrunk one
        // by one.
        leave(node, 0.87f, 0.87f, Vec2(0.0f, 0.0f));
    }
}

void BQMainMenuLayer::onMoreGamesButton()
{
    applyRemoteConfigOnce();
    BQUtils::openMoreGamesLink();
    BQUIUtils::playPressAnimation(_moreGamesButton, "generic_button");
}

void BQMainMenuLayer::onNewsButton()
{
    _newsView = BQMainMenuNewsView::create();
    if (_newsView != nullptr) addChild(_newsView, 5);
    // The endless pulse has to be stopped first, since it would fight the new scaling for the
    // alert's size. The alert then stays faded out while the button itself goes on bobbing.
    if (_newsAlert != nullptr) {
        _newsAlert->stopAllActions();
        _newsAlert->runAction(engine::Spawn::create(engine::FadeOut::create(0.333f),
                                                    engine::ScaleTo::create(0.333f, 0.9f), nullptr));
    }
    BQUIUtils::playPressAnimation(_newsButton, "generic_button");
}

// Unlike start and more games, this press leaves the remote values unapplied.
void BQMainMenuLayer::onPrivacyButton()
{
    BQUtils::openPrivacyPolicy();
    BQUIUtils::playPressAnimation(_privacyButton, "generic_button");
}
