/*
 * Plays a timed strike on one army as a chain of delayed callbacks. The init starts the dimmer,
 * whose action calls appear after 0.3 s; appear schedules burst 1.1 s later, and burst strikes,
 * starts the flashes, and schedules the flames, the second strike and the object's own removal.
 * The callbacks scheduled with runAction belong to this object, so it has to stay in the scene
 * until the last of them has run. The static reachesAnyUnit answers beforehand, from the settings
 * alone, whether a strike would find a unit.
 */
#include "game/modifiers/powers/BQCODizezuWrath.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCODizezuWrath::~BQCODizezuWrath()
{
    // Balances the retain in init; the pointer is null when no dimmer could be made.
    if (_dimmer != nullptr) _dimmer->release();
}

bool BQCODizezuWrath::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // The settings are moved into the base here, so everything after this line reads _settings and
    // not the emptied parameter.
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _army = BQUtils::getValue(_settings, "army").asInt();
    _flashCount = 0;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _dimmer = engine::LayerColor::create(engine::RGBAByteColor(0, 0, 0, 0), window.width, window.height);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_dimmer != nullptr) {
        // The flashes use this pointer long after init, so the object holds its own reference and
        // does not depend on the GUI layer keeping the dimmer.
        _dimmer->retain();
        _dimmer->setPosition(Vec2(0.0f, 0.0f));
        if (scene != nullptr) scene->addToGUI(_dimmer, 1);
        // The opacity goes from 0 to 90 of 255 in 0.3 s, and the figure's appearance hangs on the
        // end of that fade. The darkness then stays for 2.5 s and fades out in another 0.3 s, 3.1
        // s in all.
        _dimmer->runAction(engine::Sequence::create(engine::FadeTo::create(0.3f, 90),
                                                    engine::CallFunc::create([this] { appear(); }),
                                                    engine::DelayTime::create(2.5f), engine::FadeOut::create(0.3f),
                                                    nullptr));
    } else {
        // Without a dimmer the same 0.3 s wait keeps the rest of the sequence on its usual times.
        runAction(BQUtils::delayedCallback([this] { appear(); }, 0.3f));
    }
    return true;
}

void BQCODizezuWrath::appear()
{
    playSounds(ValueMap{{"id", Value("power_dizezu_wrath_appear")}});
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (BQGameObject* figure = BQGameObject::create()) {
        figure->createExoSkeleton("dizezu_wrath");
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        // Without a view the figure is centred for a width of 1024, at x = 512.
        const float width = view != nullptr ? view->getDesignResolutionSize().width : 1024.0f;
        figure->setPosition(Vec2(width / 2.0f, 0.0f));
        figure->setVisible(false);
        engine::Vector<engine::FiniteTimeAction*> steps;
        steps.pushBack(engine::DelayTime::create(0.37f));
        steps.pushBack(engine::Show::create());
        // Without the animation the figure is shown and removed in the same sequence, and the
        // burst still comes, since it is scheduled on this object below.
        if (engine::ActionInterval* anim = figure->createAnimate("anim")) steps.pushBack(anim);
        steps.pushBack(engine::RemoveSelf::create());
        figure->runAction(engine::Sequence::create(steps));
        if (scene != nullptr) scene->addToGUI(figure, 2);
    }
    runAction(BQUtils::delayedCallback([this] { burst(); }, kBurstDelay));
}

void BQCODizezuWrath::burst()
{
    BQCommonObjectTrace::record(this, "burst");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        if (BQShake* shake = BQShake::create(1.5f, 2.0f, 0.0f)) scene->runAction(shake);
    }
    playSounds(ValueMap{{"id", Value("power_dizezu_wrath_initialburst")}});
    flashOn();
    strikeAll();
    // Each flame draws its own delay between 0 and 1.5 s, so the 31 of them fall scattered and not
    // in a row.
    for (int flame = 0; flame < kFlames; ++flame) {
        runAction(BQUtils::delayedCallback([this] { dropFlame(); }, BQUtils::randomUniform(0.0f, kFlameWindow)));
    }
    runAction(BQUtils::delayedCallback([this] { strikeAgain(); }, kSecondStrike));
    // Removal with cleanup stops the actions still waiting here, so this delay has to outlast the
    // others: the second strike at 0.9 s, the flames up to 1.5 s and the flashes at about 1.9 s.
    runAction(BQUtils::delayedCallback([this] { removeFromParentAndCleanup(true); }, 5.0f));
}

void BQCODizezuWrath::flashOn()
{
    if (_dimmer != nullptr) _dimmer->setColor(engine::RGBByteColor(102, 255, 0));
    runAction(BQUtils::delayedCallback([this] { flashOff(); }, kFlashTime));
}

void BQCODizezuWrath::flashOff()
{
    if (_dimmer != nullptr) _dimmer->setColor(engine::RGBByteColor(0, 0, 0));
    const int before = _flashCount++;
    // The count before the increment is tested, so the values 0 to 13 each start another flash:
    // with the first one from burst that makes 15, and the last flashOff sees 14 and stops.
    if (before <= kLastFlashCount) runAction(BQUtils::delayedCallback([this] { flashOn(); }, kFlashTime));
}

void BQCODizezuWrath::strikeAll()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // A unit that bursts may leave the list meanwhile: walk a copy.
    const engine::Vector<BQUnit*> units = scene->getUnits(_army);
    for (BQUnit* unit : units) strikeUnit(unit);
}

void BQCODizezuWrath::strikeUnit(BQUnit* unit)
{
    if (unit == nullptr || unit->isDead()) return;
    // Away from the field: a diving boss, a unit out of play.
    if (!unit->isActive() || !unit->canBeTargeted()) return;
    if (unit->isBoss()) {
        // The division is between integers: a "boss_damage" of 501 gives 250 a strike, and a boss
        // that can be struck both times receives 500.
        unit->receiveDamage(BQUtils::getValue(_settings, "boss_damage").asInt() / 2, 3, 0, nullptr);
        return;
    }
    unit->explode(BQUtils::getValue(_settings, "fx_instakill").asString(), nullptr);
}

// The conditions repeat those of strikeUnit and have to change together with them; otherwise a
// power could be refused though it would strike, or spent where it strikes nothing.
bool BQCODizezuWrath::reachesAnyUnit(const ValueMap& settings)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    for (BQUnit* unit : scene->getUnits(BQUtils::getValue(settings, "army").asInt())) {
        if (!unit->isDead() && unit->isActive() && unit->canBeTargeted()) return true;
    }
    return false;
}

void BQCODizezuWrath::strikeAgain()
{
    strikeAll();
}

void BQCODizezuWrath::dropFlame()
{
    playSounds(ValueMap{{"id", Value("power_dizezu_wrath_flame")}});
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& flame = BQUtils::getValue(_settings, "fx_repeat");
    // The sound has already played by now; settings without an "fx_repeat" map give the noise of a
    // flame but no object.
    if (scene == nullptr || flame.getType() != Value::Type::MAP) return;
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(flame.asValueMap(), scene->getRandomPathPosition(),
                                                                         nullptr, nullptr);
    if (object != nullptr) scene->addToEntities(object, 0);
}
