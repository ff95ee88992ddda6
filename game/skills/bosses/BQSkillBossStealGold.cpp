/*
 * Sends the boss from the field to the heads-up display, where it takes gold in loops until they
 * run out or the player taps it off. start leads to hop, which seats the boss on the display and
 * calls execAction; that repeats the steal animation and take, then leads through jumpDown to hop
 * again, which brings it home. The loop count, _stealing and _knockedOff connect the taps with
 * this chain: a tap changes them, and the next execAction acts on them.
 */
#include "game/skills/bosses/BQSkillBossStealGold.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/map/BQUIUtils.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// Places on the display, not on the field: the boss, the loss label and the glow are all added as
// its children.
const Vec2 BQSkillBossStealGold::kSeat(267.0f, -57.0f);
const Vec2 BQSkillBossStealGold::kLossPosition(157.0f, 45.0f);
const Vec2 BQSkillBossStealGold::kGlowPosition(147.0f, 46.0f);

namespace {

const char* const kFont = "fonts/Comic_Book.ttf";
constexpr int kLossFontSize = 16;
constexpr float kJumpPause = 0.5f;
// The gold label holds the first colour during the theft, flashes to the second at each take and
// is tinted to the third when the boss leaves.
const engine::RGBByteColor kStealing(250, 162, 94);
const engine::RGBByteColor kFlash(255, 98, 0);
const engine::RGBByteColor kCalm(243, 236, 207);
const engine::RGBByteColor kRed(255, 0, 0);

} // namespace

bool BQSkillBossStealGold::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _loops = BQUtils::getValue(_settings, "loops").asInt();
    _tapsNeeded = BQUtils::getValue(_settings, "touchs").asInt();
    _loopsDone = 0;
    _taps = 0;
    _stealing = false;
    _knockedOff = false;
    // The place on the entities layer that hop puts the boss back to, whatever position it had on
    // the display.
    _home = _owner->getPosition();
    return true;
}

// Reaching the minimum is enough: with "min_gold" 100, a purse of 100 passes and 99 does not.
// Without a scene the skill cannot run.
bool BQSkillBossStealGold::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->getGold() >= BQUtils::getValue(_settings, "min_gold").asInt();
}

BQGameHud* BQSkillBossStealGold::hud() const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    return gui != nullptr ? gui->getHud() : nullptr;
}

void BQSkillBossStealGold::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    // This hold must be given up on each way out, so finish, onCanceled and onOwnerRemoved all
    // release it.
    _untouchable.hold(_owner);
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("up"), engine::DelayTime::create(kJumpPause),
                                               createOwnerAnimate("jump"),
                                               engine::CallFunc::create(bindCallback([this] { hop(); })), nullptr));
}

void BQSkillBossStealGold::finish()
{
    _untouchable.release(_owner);
    BQSkill::finish();
}

void BQSkillBossStealGold::onCanceled()
{
    BQSkill::onCanceled();
    _untouchable.release(_owner);
}

void BQSkillBossStealGold::onOwnerRemoved()
{
    _untouchable.release(_owner);
    BQSkill::onOwnerRemoved();
}

// Serves both directions and chooses by the owner's parent: from the entities layer it goes up to
// the display, from elsewhere it goes home. Each path must release the reference taken here, the
// early return included.
void BQSkillBossStealGold::hop()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerEntities* entities = scene != nullptr ? scene->getEntitiesLayer() : nullptr;
    BQGameHud* display = hud();
    BQGameObject* owner = _owner;
    // The move keeps the boss's running actions: it is held while it has no parent.
    owner->retain();
    if (owner->getParent() == entities) {
        if (display == nullptr) {
            engine::log("ERROR: skill %s: no heads-up display to steal from", getId().c_str());
            owner->release();
            finish();
            return;
        }
        // Off the field: its fight ends, whatever aims at it lets go (a blow or a shot on its way too) and
        // nothing takes it as a target until it is back.
        if (auto* unit = dynamic_cast<BQUnit*>(owner)) {
            unit->stopFighting();
            // A copy, so that the loop stays valid if an aimer leaves the listeners while it is
            // being told.
            const engine::Vector<BQGameObject*> aimers = scene->getTargetListeners();
            for (BQGameObject* aimer : aimers) {
                if (aimer != unit) aimer->onTargetRemoved(unit);
            }
            // Remembered rather than assumed true, so the way home gives back the state the boss
            // had before the jump.
            _wasTargetable = unit->canBeTargeted();
            unit->setCanBeTargeted(false);
        }
        // False keeps the running actions and callbacks; a cleanup would stop them along with the
        // chain that called this method.
        owner->removeFromParentAndCleanup(false);
        display->addChild(owner);
        owner->setPosition(kSeat);
        BQSkillTrace::record(this, "on the display");
        owner->runAction(engine::Sequence::create(createOwnerAnimate("jumpOn"),
                                                  engine::CallFunc::create(bindCallback([this] { execAction(); })),
                                                  nullptr));
    } else {
        owner->removeFromParentAndCleanup(false);
        if (scene != nullptr) scene->addToEntities(owner, 0);
        owner->setPosition(_home);
        // The boss becomes a target again only after it is back on the field at its home.
        if (auto* unit = dynamic_cast<BQUnit*>(owner)) unit->setCanBeTargeted(_wasTargetable);
        BQSkillTrace::record(this, "home");
        owner->runAction(engine::Sequence::create(createOwnerAnimate("fall"), createOwnerAnimate("back"),
                                                  engine::CallFunc::create(bindCallback([this] { finish(); })),
                                                  nullptr));
    }
    owner->release();
}

// Called after the landing and after each steal animation. With "loops" at 3, three calls steal
// and raise the count to 3, and the fourth sends the boss down. With 0 it goes down on the first
// call.
void BQSkillBossStealGold::execAction()
{
    if (_owner == nullptr) return;
    if (_loopsDone >= _loops) {
        engine::Vector<engine::FiniteTimeAction*> down;
        // A boss that has finished its loops waits a moment before leaving; one knocked off leaves
        // at once. The label's tint below follows the same rule, so both stay in step.
        if (!_knockedOff) down.pushBack(engine::DelayTime::create(kPause));
        down.pushBack(engine::CallFunc::create(bindCallback([this] { jumpDown(); })));
        _owner->runAction(engine::Sequence::create(down));
        BQGameHud* display = hud();
        if (engine::Label* label = display != nullptr ? display->getGoldLabel() : nullptr) {
            engine::Vector<engine::FiniteTimeAction*> calm;
            if (!_knockedOff) calm.pushBack(engine::DelayTime::create(kPause));
            calm.pushBack(engine::TintTo::create(0.5f, kCalm));
            label->runAction(engine::Sequence::create(calm));
        }
        // Taps during the wait and the way down no longer count.
        _stealing = false;
        return;
    }
    ++_loopsDone;
    _stealing = true;
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) unit->setCanBeSelected(true);
    BQSkillTrace::record(this, ("loop " + std::to_string(_loopsDone)).c_str());
    // Two tracks run side by side: the animation, whose end calls this method again, and the take,
    // which falls kTakeTime into the loop.
    _owner->runAction(engine::Spawn::create(
        engine::Sequence::create(createOwnerAnimate("steal"),
                                 engine::CallFunc::create(bindCallback([this] { execAction(); })), nullptr),
        engine::Sequence::create(engine::DelayTime::create(kTakeTime),
                                 engine::CallFunc::create(bindCallback([this] { take(); })), nullptr),
        nullptr));
}

// The effect object is created before the purse is looked at, so it shows even when there is
// nothing to take.
void BQSkillBossStealGold::take()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameHud* display = hud();
    if (scene == nullptr || display == nullptr) {
        engine::log("ERROR: skill %s: no heads-up display to steal from", getId().c_str());
        return;
    }
    const ValueMap& object = BQUtils::getValue(_settings, "object").asValueMap();
    if (!object.empty()) {
        const Vec2 place = BQUtils::getVec2(BQUtils::getValue(object, "position").asValueMap());
        if (BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(object, place, nullptr, nullptr)) {
            display->addChild(effect);
        }
    }
    const int gold = scene->getGold();
    if (gold <= 0) return;
    // Capped by what is there: "gold_steal" 50 with 30 in the purse takes 30 and leaves 0, not
    // -20.
    const int amount = std::min(BQUtils::getValue(_settings, "gold_steal").asInt(), gold);
    // A zero or negative setting stops here; a negative one would otherwise add gold through the
    // minus sign below.
    if (amount <= 0) return;
    scene->addGold(-amount);
    BQSkillTrace::record(this, ("take " + std::to_string(amount)).c_str());

    if (engine::Label* label = display->getGoldLabel()) {
        // Set outright first, so the flash starts from the stealing colour even if the label was
        // still tinting. Colour and size both take 0.2 s and return to their starting values.
        label->setColor(kStealing);
        label->runAction(engine::Spawn::create(
            engine::Sequence::create(engine::TintTo::create(0.1f, kFlash), engine::TintTo::create(0.1f, kStealing),
                                     nullptr),
            engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.15f), engine::ScaleTo::create(0.1f, 1.0f),
                                     nullptr),
            nullptr));
    }
    if (engine::Label* loss = BQUIUtils::createLabel(BQUtils::toString(-amount), kFont, kLossFontSize, kRed,
                                                     kLossPosition, engine::Size::ZERO, Vec2(1.0f, 1.0f))) {
        loss->setName("stolen_gold");
        display->addChild(loss);
        // The label shows the amount with its minus sign, grows while it fades, then removes
        // itself, so loops leave no labels behind.
        loss->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::FadeOut::create(0.366f), engine::ScaleTo::create(0.366f, 1.5f), nullptr),
            engine::RemoveSelf::create(), nullptr));
    }
    // The glow is decoration: by now the gold is taken, so a missing frame is logged and nothing
    // is undone.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kGlowFrame) == nullptr) {
        engine::log("ERROR: skill %s: no frame %s", getId().c_str(), kGlowFrame);
        return;
    }
    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName(kGlowFrame);
    if (glow == nullptr) return;
    glow->setName("coins_glow");
    glow->setPosition(kGlowPosition);
    glow->setScale(0.8f);
    // Starts invisible: it fades in for 0.1 s, out for 0.1 s, then removes itself.
    glow->setOpacity(0);
    display->addChild(glow);
    glow->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::FadeIn::create(0.1f), engine::ScaleTo::create(0.1f, 1.0f), nullptr),
        engine::Spawn::create(engine::FadeOut::create(0.1f), engine::ScaleTo::create(0.1f, 0.8f), nullptr),
        engine::RemoveSelf::create(), nullptr));
}

void BQSkillBossStealGold::jumpDown()
{
    // Read before the flag is cleared, because the trace and the choice of animations still need
    // it. Clearing the flag and the loop count lets the next theft start from its first loop.
    const bool knocked = _knockedOff;
    _knockedOff = false;
    _loopsDone = 0;
    BQSkillTrace::record(this, knocked ? "knocked off" : "jump down");
    // The boss is still a child of the display here, so this hop takes the way home.
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(knocked ? "down2" : "down"),
                                               createOwnerAnimate(knocked ? "downOut2" : "downOut"),
                                               engine::CallFunc::create(bindCallback([this] { hop(); })), nullptr));
}

// A tap counts only while a loop is running. From a count of 0 with 3 needed, two taps just add up
// and the third knocks the boss off.
void BQSkillBossStealGold::onOwnerTouched()
{
    BQSkill::onOwnerTouched();
    if (!_stealing) return;
    ++_taps;
    BQSkillTrace::record(this, ("tap " + std::to_string(_taps)).c_str());
    if (_taps < _tapsNeeded) return;
    // Marks the loops as used up instead of stopping anything: the running steal animation plays
    // to its end, and the execAction it calls then sends the boss down.
    _loopsDone = _loops;
    _stealing = false;
    _knockedOff = true;
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) unit->setCanBeSelected(false);
}
