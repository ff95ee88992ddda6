/*
 * Turns a posted event into the cast of an ultimate. init subscribes to the event, onUltimate
 * stores the point it carries and does the part common to the ultimates, and startUltimate is left
 * to the derived skill.
 */
#include "game/skills/heroes/BQSkillUltimate.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/GLView.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;
using engine::Vec2;

bool BQSkillUltimate::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // The power button sets it off; the skill loop never does.
    setDummy(true);
    auto* listener = engine::EventListenerCustom::create(kEventName, [this](engine::EventCustom* event) {
        // The sender must attach a Vec2 as user data, since the cast checks nothing. onUltimate
        // copies it, so delayed steps can still read _targetPoint after the event is gone.
        onUltimate(*static_cast<const Vec2*>(event->getUserData()));
    });
    if (listener == nullptr) return false;
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillUltimate::onUltimate(const Vec2& point)
{
    _targetPoint = point;
    BQSkillTrace::record(this, "ultimate");
    grantExperience();
    if (_playsStartSound) playSounds(_soundStart);
    startUltimate();
}

float BQSkillUltimate::valueForLevel(const char* key) const
{
    // A skill at _level 0 reads its list at 1.
    return BQUtils::getFloatForLevel(listLevel(), BQUtils::getValue(_settings, key));
}

engine::Size BQSkillUltimate::designSize()
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->getDesignResolutionSize() : engine::Size(1024.0f, 768.0f);
}
