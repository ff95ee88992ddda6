// Layout parameters: creation, cloning and copying.
#include "engine/ui/LayoutParameter.h"

#include <new>

namespace engine {
namespace ui {

// Two virtual steps: createCloneInstance picks the kind and copyProperties fills it, so a new kind
// needs both overrides. The copy is autoreleased; a caller that keeps it must retain it.
LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    if (copy == nullptr) return nullptr;
    copy->copyProperties(this);
    return copy;
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    if (model == nullptr) return;
    _margin = model->_margin;
}

// ---- linear ----

LinearLayoutParameter* LinearLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter != nullptr) parameter->autorelease();
    return parameter;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    // Brings over the margin for a model of either kind. The cast below gives null for a null
    // model or another kind, so a relative model passes on its margin and nothing else.
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) _linearGravity = linear->_linearGravity;
}

// ---- relative ----

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) RelativeLayoutParameter();
    if (parameter != nullptr) parameter->autorelease();
    return parameter;
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        // The widget's own name is copied too. If original and copy end up in one layout, a
        // sibling that refers to that name gets whichever comes first.
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace ui
} // namespace engine
