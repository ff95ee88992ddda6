// engine::ui::Layout: the container widget: arranges its widget children, can clip them to its rectangle with the
// stencil buffer or the scissor box, and can draw a background colour, gradient or (nine-slice) image behind them.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Vec2.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class LayoutManager;
class Scale9Sprite;

// The interface the layout managers work on.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType : int { NONE = 0, SOLID = 1, GRADIENT = 2 };
    enum class TextureResType : int { LOCAL = 0, PLIST = 1 };

    // Null on failure, else autoreleased.
    ENGINE_CREATE_FUNC(Layout)

    // Releases the stencil node and deletes the stencil state manager.
    ~Layout() override;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // ---- clipping ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    // Disables clipping, stores the type and re-enables with the previous flag.
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // This layout's scissor box in world points, cut by the clipping layouts above it; cached.
    const Rect& getClippingRect();

    // ---- layout ----
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    virtual void forceDoLayout();
    virtual void requestDoLayout() { _doLayoutDirty = true; }
    // Only while dirty: sorts the children and lets the type's manager place them.
    void doLayout() override;
    // The type's manager, autoreleased; null for absolute, which places nothing.
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

    // ---- background ----
    // An empty name does nothing; otherwise one background sprite is created on first use and (re)loaded.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    // The gradient's start and end colours; applied to an existing gradient renderer.
    void setBackGroundColor(const RGBByteColor& startColor, const RGBByteColor& endColor);
    const RGBByteColor& getBackGroundStartColor() const { return _gStartColor; }
    const RGBByteColor& getBackGroundEndColor() const { return _gEndColor; }
    const RGBByteColor& getBackGroundColor() const { return _cColor; }
    std::uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // ---- focus ----
    // Moves the focus inside the layout in its axis, into child layouts, out to layout parents and, with
    // loop focus, around from one end to the other; returns the widget that has the focus afterwards.
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    // Picks the index of the child that gets the focus when it enters this layout (direction, base widget);
    // init binds the nearest-child search.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // ---- node overrides ----
    std::string getDescription() const override { return "Layout"; }
    bool init() override;
    void setGlobalZOrder(float globalZOrder) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Widget::visit;
    void setCameraMask(std::uint16_t mask, bool applyChildren = true) override;

    static ObjectFactory::TypeInfo s_typeInfo;

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    bool clipsChildTouches() const override { return isClippingEnabled(); }

    // ---- focus helpers ----
    // Hands the focus to the child chosen by onPassFocusToChild; this layout when no child can take it.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    // Binds onPassFocusToChild to the nearest or the farthest child search, seen from base.
    void findProperSearchingFunctor(FocusDirection direction, Widget* base);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    // Takes the child at index (or, when it cannot, the first or last focus-enabled one) for the search.
    Widget* focusChild(FocusDirection direction, Widget* current, Widget* child, bool forward);
    // Whether widget stands at the edge of every enclosing layout in the direction.
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    // Whether some layout above widget loops the focus in the direction's axis.
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    int findFirstFocusEnabledWidgetIndex() const;
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* base);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* base);
    float calculateNearestDistance(Widget* base);
    float calculateFarthestDistance(Widget* base);
    Vec2 getWorldCenterPoint(Widget* widget);
    Size getLayoutAccumulatedSize() const;
    // The first widget child at or after index, else the last one before it; null when none.
    Widget* getChildWidgetByIndex(int index) const;
    Widget* findFirstNonLayoutWidget();
    bool checkFocusEnabledChild() const;

    // Gives a widget child a linear (vertical, horizontal) or relative parameter when its current one is not.
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    RGBByteColor _backGroundImageColor = RGBByteColor::WHITE;
    std::uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    RGBByteColor _cColor = RGBByteColor::WHITE;
    RGBByteColor _gStartColor = RGBByteColor::WHITE;
    RGBByteColor _gEndColor = RGBByteColor::WHITE;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    std::uint8_t _cOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    // Retained while stencil clipping is on; not a child.
    DrawNode* _clippingStencil = nullptr;
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    // Not owned: the nearest clipping layout above this one.
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;
    // Owned.
    StencilStateManager* _stencilStateManager = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;

    friend class LayoutTestAccess;
};

} // namespace ui
} // namespace engine
