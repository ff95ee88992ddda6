/*
 * Builds one entry for each reported event and hands it to a single callback held for the whole
 * process. Every recording call tests that callback first and returns before it composes text or
 * an entry while none is set. The calls about a skill end in the plain record, which reads owner
 * and id from the skill; the call about an object fills its own entry instead, since it has no
 * skill to ask.
 */
#include "game/skills/BQSkillTrace.h"

#include "engine/foundation/Director.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

namespace {

BQSkillTrace::Sink& sink()
{
    // Built at the first call, so a sink can be set even during the static initialisation of
    // another file.
    static BQSkillTrace::Sink s_sink;
    return s_sink;
}

} // namespace

void BQSkillTrace::setSink(Sink newSink)
{
    sink() = std::move(newSink);
}

bool BQSkillTrace::isOn()
{
    return static_cast<bool>(sink());
}

void BQSkillTrace::record(const BQSkill* skill, const char* event)
{
    if (!isOn()) return;
    BQSkillTraceEntry entry;
    entry.frame = engine::Director::getInstance()->getTotalFrames();
    // An ownerless skill is still recorded, with an empty type and tag 0, but the skill itself
    // must not be null.
    if (BQGameObject* owner = skill->getOwner()) {
        entry.ownerType = owner->getName();
        entry.ownerTag = owner->getTag();
    }
    entry.skillId = skill->getId();
    entry.event = event;
    sink()(entry);
}

void BQSkillTrace::recordShooter(const BQSkill* skill, int index, const std::string& animation)
{
    if (!isOn()) return;
    record(skill, ("shooter " + std::to_string(index) + " " + animation).c_str());
}

void BQSkillTrace::recordOn(const BQSkill* skill, const std::string& what, const BQGameObject* object)
{
    if (!isOn()) return;
    record(skill, (what + " " + (object != nullptr ? object->getName() : std::string("-"))).c_str());
}

void BQSkillTrace::recordObject(const BQGameObject* object, const std::string& skillId, const std::string& event)
{
    if (!isOn() || object == nullptr) return;
    BQSkillTraceEntry entry;
    entry.frame = engine::Director::getInstance()->getTotalFrames();
    entry.ownerType = object->getName();
    entry.ownerTag = object->getTag();
    entry.skillId = skillId;
    entry.event = event;
    sink()(entry);
}

std::string BQSkillTrace::formatLine(const BQSkillTraceEntry& entry)
{
    return std::to_string(entry.frame) + " " + entry.ownerType + "#" + std::to_string(entry.ownerTag) + " " +
           entry.skillId + " " + entry.event;
}
