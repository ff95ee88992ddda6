/*
 * Lays a paper at the listed places and counts pick-ups until the number equals the papers it
 * actually made, then adds the slender man to the scene from the "slender" settings. init creates
 * the papers and hands each a pointer back to this controller; onPaperTaken advances the count.
 */
#include "game/objects/BQCOSlenderManController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCOPaperSlenderMan.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOSlenderManController::~BQCOSlenderManController()
{
    // Papers may outlive the controller, so their back pointers are cleared here; otherwise one
    // would keep the address of a destroyed object.
    for (BQCOPaperSlenderMan* paper : _papers) paper->setController(nullptr);
}

bool BQCOSlenderManController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _papersTaken = 0;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& paperValue = BQUtils::getValue(_settings, "paper");
    const ValueMap paper = paperValue.getType() == Value::Type::MAP ? paperValue.asValueMap() : ValueMap{};
    const Value& places = BQUtils::getValue(_settings, "positions_papers");
    // Without a list or a scene the object still exists, holding no papers.
    if (places.getType() != Value::Type::VECTOR || scene == nullptr) return true;
    for (const Value& place : places.asValueVector()) {
        const Vec2 at = place.getType() == Value::Type::MAP ? BQUtils::getVec2(place.asValueMap()) : Vec2();
        auto* made = dynamic_cast<BQCOPaperSlenderMan*>(scene->addCommonObject(paper, at));
        if (made == nullptr) {
            engine::log("ERROR: BQCOSlenderManController: no paper made at %.0f,%.0f: it is not waited for", at.x,
                        at.y);
            continue;
        }
        made->setController(this);
        _papers.pushBack(made);
    }
    return true;
}

void BQCOSlenderManController::onPaperTaken()
{
    ++_papersTaken;
    // Equality rather than a lower bound makes him come once only: with four places and three
    // papers made, the third pick-up passes and a further call would not.
    if (_papersTaken != static_cast<int>(_papers.size())) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& slender = BQUtils::getValue(_settings, "slender");
    if (scene == nullptr || slender.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOSlenderManController: no \"slender\" settings: nobody comes");
        return;
    }
    const ValueMap& settings = slender.asValueMap();
    const Value& place = BQUtils::getValue(settings, "position");
    const Vec2 at = place.getType() == Value::Type::MAP ? BQUtils::getVec2(place.asValueMap()) : Vec2();
    scene->addCommonObject(settings, at);
}
