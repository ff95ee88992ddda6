#include "game/entities/BQTowerShaolinTemple.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kFigureAway = 0.3f;
// The temple skill whose every level-up adds a monk.
const char* const kMonksSkill = "shaolin_monks";

} // namespace

bool BQTowerShaolinTemple::init(ValueMap settings, bqTerrainType terrain, Vec2 position, Vec2 rallyPoint)
{
    if (!BQTower::init(std::move(settings), terrain, position, rallyPoint)) return false;
    _shaolin1 = createFigure("shaolin1_position");
    _shaolin2 = createFigure("shaolin2_position");
    if (_shaolin2 != nullptr) _shaolin2->flipX(true);
    _shaolin1Busy = false;
    _shaolin2Busy = false;
    // A tower still to be built shows its figures when its content comes.
    const bool waiting = getSkillByKey("build") != nullptr;
    for (BQGameObject* figure : {_shaolin1, _shaolin2}) {
        if (figure != nullptr) figure->setVisible(!waiting);
    }
    return true;
}

BQGameObject* BQTowerShaolinTemple::createFigure(const char* positionKey)
{
    BQGameObject* figure = BQGameObject::create();
    if (figure == nullptr) return nullptr;
    figure->loadAnimations(BQUtils::getValue(_settings, "shaolin_animation").asString());
    figure->setAnimationFrame("idle", 0);
    const Value& position = BQUtils::getValue(_settings, positionKey);
    figure->setPosition(position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : Vec2());
    addChild(figure);
    return figure;
}

void BQTowerShaolinTemple::createContent()
{
    BQTower::createContent();
    // Also for a temple the level placed ready-made: its "build" skill is gone before its content comes.
    for (BQGameObject* figure : {_shaolin1, _shaolin2}) {
        if (figure != nullptr) figure->setVisible(true);
    }
}

void BQTowerShaolinTemple::setupSoldiers(BQTower* newTower)
{
    BQTower::setupSoldiers(newTower);
    const BQSkill* monks = getSkillByKey(kMonksSkill);
    BQSkill* next = newTower != nullptr ? newTower->getSkillByKey(kMonksSkill) : nullptr;
    if (monks == nullptr || next == nullptr) return;
    for (int bought = monks->getLevel() - monks->getInitialLevel(); bought > 0; --bought) next->levelUp();
}

void BQTowerShaolinTemple::playShaolinAnimation()
{
    if (!isShaolin1Busy()) {
        setShaolin1Busy(true);
        sendOut(_shaolin1, &BQTowerShaolinTemple::setShaolin1Busy);
    } else if (!isShaolin2Busy()) {
        setShaolin2Busy(true);
        sendOut(_shaolin2, &BQTowerShaolinTemple::setShaolin2Busy);
    }
}

void BQTowerShaolinTemple::sendOut(BQGameObject* figure, void (BQTowerShaolinTemple::*setBusy)(bool))
{
    if (figure == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> steps;
    // A set without the animation still runs the rest, so the figure comes free again.
    if (engine::FiniteTimeAction* out = figure->createAnimate("out")) steps.pushBack(out);
    steps.pushBack(engine::Hide::create());
    steps.pushBack(engine::DelayTime::create(kFigureAway));
    steps.pushBack(engine::Show::create());
    if (engine::FiniteTimeAction* in = figure->createAnimate("in")) steps.pushBack(in);
    // The figure is a child: its actions stop with the tower, so the calls never outlive it.
    steps.pushBack(engine::CallFunc::create([figure]() { figure->setAnimationFrame("idle", 0); }));
    steps.pushBack(engine::CallFunc::create([this, setBusy]() { (this->*setBusy)(false); }));
    figure->runAction(engine::Sequence::create(steps));
}
