/*
 * Puts a text label on a skeleton's attach point and scales it with the pose. The label starts
 * hidden and is a child of the point, so it inherits the position, opacity and scale set there.
 * The base class's late update drives it by calling applyPointTransform for each matching point.
 */
#include "game/gameplay/BQExoSkeletonAttachPointLabel.h"

#include "engine/foundation/Log.h"
#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"

#include <new>

BQExoSkeletonAttachPointLabel* BQExoSkeletonAttachPointLabel::create(
    const std::string& text, const engine::RGBByteColor& color, const std::string& fontName, int fontSize,
    const engine::Vec2& anchorPoint, BQExoSkeletonNode* skeleton, const std::string& pointName,
    const engine::Size& dimensions)
{
    auto* point = new (std::nothrow) BQExoSkeletonAttachPointLabel();
    if (point == nullptr) return nullptr;
    if (!point->initWithText(text, color, fontName, fontSize, anchorPoint, skeleton, pointName, dimensions)) {
        delete point;
        return nullptr;
    }
    point->autorelease();
    return point;
}

bool BQExoSkeletonAttachPointLabel::initWithText(const std::string& text, const engine::RGBByteColor& color,
                                                 const std::string& fontName, int fontSize,
                                                 const engine::Vec2& anchorPoint, BQExoSkeletonNode* skeleton,
                                                 const std::string& pointName, const engine::Size& dimensions)
{
    if (!BQExoSkeletonAttachPoint::init(skeleton, pointName)) return false;
    engine::Label* label =
        engine::Label::createWithTTF(text, BQLocalization::getFontPath(fontName), static_cast<float>(fontSize),
                                     dimensions, engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    if (label == nullptr) {
        engine::log("ERROR: attach point %s: no label in font %s", pointName.c_str(), fontName.c_str());
        return false;
    }
    label->setOverflow(engine::Label::Overflow::SHRINK);
    label->setLineBreakWithoutSpace(false);
    label->setColor(color);
    label->setAnchorPoint(anchorPoint);
    // Until the first matching point is found the object has no place in the pose, so the text
    // would show at the wrong spot.
    label->setVisible(false);
    label->setLineSpacing(-2.0f);
    // Replaces the left and top alignment passed when the label was created.
    label->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    addChild(label);
    // A plain pointer: the label belongs to this node as its child, and the pointer holds only
    // while it stays one.
    _label = label;
    return true;
}

bool BQExoSkeletonAttachPointLabel::initEmpty()
{
    if (!BQExoSkeletonAttachPoint::initEmpty()) return false;
    // This label is not hidden: without a skeleton the late update returns early and would never
    // reach the call that shows it.
    engine::Label* label = engine::Label::create();
    if (label == nullptr) return false;
    addChild(label);
    _label = label;
    return true;
}

void BQExoSkeletonAttachPointLabel::applyPointTransform()
{
    // Runs only once a matching point exists. Nothing here hides the label again, so it stays
    // visible if a later pose lacks the point.
    if (_label != nullptr && !_label->isVisible()) _label->setVisible(true);
    if (_skeleton == nullptr || _skeleton->getData() == nullptr) return;
    for (const BQExoSkeletonAttachPointFrame& point : _skeleton->getData()->getAttachPoints()) {
        // The hook is not told which point it is called for, so it searches the list again; the
        // last match decides the scale, as it does the position.
        if (point.name != _pointName) continue;
        engine::Vec3 scale;
        // Only the scale is taken from the matrix; a rotation in it does not turn the label.
        point.matrix.getScale(&scale);
        setScaleX(scale.x);
        setScaleY(scale.y);
    }
}
