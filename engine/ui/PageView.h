// engine::ui::PageView: a list view of full-size pages that snaps the page nearest the centre into place, turns
// one page on a fast flick and can drive a row of dots marking the current page.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"

#include <cstdint>
#include <string>

namespace engine {
namespace ui {

// A row of dots, one per page, with one marker over the current page's dot.
class PageViewIndicator : public ProtectedNode {
public:
    // Null on failure, else autoreleased.
    ENGINE_CREATE_FUNC(PageViewIndicator)

    bool init() override;
    // Lays the row along the direction (vertical rows run downwards).
    void setDirection(ScrollView::Direction direction);
    // As many dots as pages; the marker shows only with at least one.
    void reset(ssize_t numberOfPages);
    // Moves the marker over the dot of the page; nothing outside the row.
    void indicate(ssize_t index);
    ssize_t getNumberOfPages() const { return _indexNodes.size(); }
    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }
    void setSpaceBetweenIndexNodes(float space);

protected:
    PageViewIndicator() = default;

    void increaseNumberOfPages();
    void decreaseNumberOfPages();
    void rearrange();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    // A protected child.
    Sprite* _currentIndexNode = nullptr;
    // Not owned: the dot hidden under the marker.
    Sprite* _currentOverlappingIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 23.0f;
    float _indexNodesScale = 1.0f;
    RGBByteColor _indexNodesColor = RGBByteColor::WHITE;
    std::uint8_t _indexNodesOpacity = 255;
    bool _useDefaultTexture = true;
    std::string _indexNodesTextureFile;
    // 0 image file, 1 sprite-frame name.
    int _indexNodesTexType = 0;
};

class PageView : public ListView {
public:
    // Null on failure, else autoreleased.
    ENGINE_CREATE_FUNC(PageView)
    static Ref* createInstance();

    std::string getDescription() const override { return "PageView"; }
    bool init() override;

    void setDirection(Direction direction) override;
    // The index of the page closest to the view's centre; -1 before the first layout or move.
    ssize_t getCurrentPageIndex() const { return _currentPageIndex; }
    // Creates or removes the dot row.
    void setIndicatorEnabled(bool enabled);
    PageViewIndicator* getIndicator() const { return _indicator; }
    void refreshIndicatorPosition();
    void doLayout() override;

    static ObjectFactory::TypeInfo s_typeInfo;

protected:
    PageView() = default;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onItemListChanged() override;
    // Every page is exactly as large as the view.
    void applyItemLayoutParameter(Widget* item) override;
    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void handlePressLogic(Touch* touch) override;
    // A slow release snaps to the nearest page; a fast flick turns one page.
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override { return _autoScrollStopEpsilon; }

    void refreshCurrentPageIndex();

    // A protected child while enabled.
    PageViewIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    ssize_t _currentPageIndex = -1;
    float _autoScrollStopEpsilon = 0.001f;
    bool _isTouchBegin = false;
};

} // namespace ui
} // namespace engine
