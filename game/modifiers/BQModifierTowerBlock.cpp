/*
 * Switches a tower off at init and on again through unblock, which acts once per block however
 * many paths lead to it. Taps arrive in canBeApplied, which counts them or opens the pay menu. The
 * last needed tap calls customRemove, which schedules unblock on the block node and then starts
 * the base ending. Remove calls unblock as well, so the tower is freed even when the delay was cut
 * short. The icy tint has its own flag and is given back at the first of the ending steps that
 * reaches it.
 */
#include "game/modifiers/BQModifierTowerBlock.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Node.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"

using engine::Value;
using engine::ValueMap;


bool BQModifierTowerBlock::init(BQGameObject* target, ValueMap settings)
{
    if (dynamic_cast<BQTower*>(target) == nullptr) {
        engine::log("ERROR: BQModifierTowerBlock: %s works on towers only, not applied",
                    BQUtils::getValue(settings, "key").asString().c_str());
        return false;
    }
    if (!BQModifier::init(target, std::move(settings))) return false;
    _tower->setOperational(false);
    _tower->setEnabled(false);
    _tower->cancelAllSkills(true);
    if (BQUtils::getValue(_settings, "force_tower_idle").asBool()) _tower->playIdleAnimation();
    _touches = 0;
    _unblocking = false;
    _freezeMix = 0.0f;
    _blockNode = engine::Node::create();
    _tower->addChild(_blockNode);
    // A true answer also means that there is a scene, so the pointer below needs no check.
    if (quickMenuIsOpenOnTower()) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        scene->hideQuickMenu();
        scene->selectObject(nullptr);
    }
    if (BQUtils::getValue(_settings, "shader").asBool()) {
        applyIcyTint();
        // Remembers that this block took the tint, so that restoreShader gives back only what was
        // taken, and only once.
        _shaderApplied = true;
    }
    return true;
}

void BQModifierTowerBlock::update()
{
    if (BQUtils::getValue(_settings, "shader").asBool()) _freezeMix = stepIcyTintMix(_freezeMix);
}

bool BQModifierTowerBlock::canBeApplied()
{
    // False is returned only for the tap that completes the count; every other path returns true,
    // the one that opens the pay menu included.
    if (isRemoved()) return true;
    // Once the release has begun, further taps are neither counted nor given an effect.
    if (BQUtils::hasValue(_settings, "touches_to_remove") && !_unblocking) {
        const Value& fx = BQUtils::getValue(_settings, "fx_on_touch");
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (fx.getType() == Value::Type::MAP && scene != nullptr) {
            ValueMap config = fx.asValueMap();
            BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(
                BQGameSettings::getInstance()->resolveCommonSettings(config, _level), _tower->getEffectivePosition(),
                nullptr, nullptr);
            if (object != nullptr) scene->addToEntities(object, 0);
        }
        ++_touches;
        // With "touches_to_remove" at 3, the first two taps only count and the third starts the
        // release.
        if (_touches >= BQUtils::getValue(_settings, "touches_to_remove").asInt()) {
            _countsDown = false;
            customRemove();
            const Value& achievement = BQUtils::getValue(_settings, "achievement_on_touch");
            if (achievement.getType() != Value::Type::NONE) {
                BQGameAchievements::getInstance()->addProgress(achievement.asString(), 1);
            }
            return false;
        }
    }
    if (BQUtils::hasValue(_settings, "pay_to_remove")) {
        // A tower already being released must not offer its pay menu again.
        if (_unblocking) return true;
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
            scene->showQuickMenu(_tower,
                                 _tower->getQuickMenuPlace(),
                                 BQUtils::getValue(_settings, "quickmenu").asValueMap());
        }
    }
    return true;
}

void BQModifierTowerBlock::customRemove()
{
    // The release can be asked for by more than one route; the flag lets the first through, so the
    // delayed unblock is scheduled once.
    if (isRemoved() || _unblocking) return;
    _unblocking = true;
    const float delay = BQUtils::getValue(_settings, "unblock_delay").asFloat();
    // The action holds a bare pointer to this modifier. It runs on the block node, and remove
    // takes that node away with cleanup, so the callback cannot fire after the removal.
    _blockNode->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay),
                                                                 engine::CallFunc::create([this]() { unblock(); })));
    // The modifier may go inside the base call; it lives on to the end of the frame.
    retain();
    BQModifier::customRemove();
    // Called here as well as from removeEffects, since the tint should go when the release starts;
    // the flag makes the second call do nothing.
    restoreShader();
    release();
}

void BQModifierTowerBlock::remove()
{
    if (isRemoved()) return;
    // The delayed unblock goes with the block node: when it has not run yet, the removal frees the tower, so
    // that no block ever outlives its modifier.
    unblock();
    if (BQUtils::hasValue(_settings, "pay_to_remove") && quickMenuIsOpenOnTower()) {
        BQUtils::getGameplayScene()->hideQuickMenu();
    }
    if (_blockNode != nullptr) {
        _blockNode->removeFromParentAndCleanup(true);
        // Cleared because the tower held the node as its child, and the pointer may dangle once
        // the node has left it.
        _blockNode = nullptr;
    }
    BQModifier::remove();
}

void BQModifierTowerBlock::removeEffects()
{
    BQModifier::removeEffects();
    restoreShader();
}

void BQModifierTowerBlock::restoreShader()
{
    if (!_shaderApplied) return;
    _shaderApplied = false;
    releaseIcyTint();
}

void BQModifierTowerBlock::unblock()
{
    // Keeps the customRemove and remove paths from switching the tower on twice for one block,
    // which could undo another block's hold.
    if (_unblocked || _tower == nullptr) return;
    _unblocked = true;
    _tower->setOperational(true);
    _tower->setEnabled(true);
}

bool BQModifierTowerBlock::quickMenuIsOpenOnTower() const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->getQuickMenuOwner() == _tower;
}
