// BQExoSkeletonAttachPointLabel: an attach point carrying a text label that also takes the point's scale.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQExoSkeletonAttachPoint.h"

#include <string>

namespace engine {
class Label;
}

class BQExoSkeletonAttachPointLabel : public BQExoSkeletonAttachPoint {
public:
    // Null (logged) when the label cannot be made, for instance when its font is missing.
    static BQExoSkeletonAttachPointLabel* create(const std::string& text, const engine::RGBByteColor& color,
                                                 const std::string& fontName, int fontSize,
                                                 const engine::Vec2& anchorPoint, BQExoSkeletonNode* skeleton,
                                                 const std::string& pointName, const engine::Size& dimensions);

    // The point, then a hidden TTF label of the font the current language uses, shrunk to fit the
    // dimensions and centred in them.
    [[nodiscard]] virtual bool initWithText(const std::string& text, const engine::RGBByteColor& color,
                                            const std::string& fontName, int fontSize,
                                            const engine::Vec2& anchorPoint, BQExoSkeletonNode* skeleton,
                                            const std::string& pointName, const engine::Size& dimensions);
    // The point with an empty label.
    bool initEmpty() override;
    // Shows the label, then takes the scale of the points of its name.
    void applyPointTransform() override;

    engine::Label* getLabel() const { return _label; }

private:
    engine::Label* _label = nullptr;
};
