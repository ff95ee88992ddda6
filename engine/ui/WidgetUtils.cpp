#include "engine/ui/WidgetUtils.h"

#include "engine/scene/Node.h"
#include "engine/ui/LayoutComponent.h"

namespace engine {
namespace ui {

namespace {

// The process-wide active-layout flag; nothing turns it off.
bool s_activeLayout = true;

} // namespace

void WidgetUtils::doLayout(Node* root)
{
    if (!s_activeLayout || root == nullptr) return;
    // A snapshot, so a refresh that changes the child list cannot disturb the walk.
    const Vector<Node*> children = root->getChildren();
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kComponentName));
        if (component != nullptr && child->getParent() != nullptr) component->refreshLayout();
    }
}

Rect WidgetUtils::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    float x = capInsets.origin.x, y = capInsets.origin.y;
    float width = capInsets.size.width, height = capInsets.size.height;
    if (textureSize.width < width) {
        x = textureSize.width / 2.0f;
        width = textureSize.width > 0.0f ? 1.0f : 0.0f;
    }
    if (textureSize.height < height) {
        y = textureSize.height / 2.0f;
        height = textureSize.height > 0.0f ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

} // namespace ui
} // namespace engine
