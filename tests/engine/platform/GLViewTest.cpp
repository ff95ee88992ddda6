#include "engine/platform/GLView.h"

#include <gtest/gtest.h>

namespace {

using engine::Rect;
using engine::Size;
using engine::Vec2;

// The smallest back end: nothing to present or end.
class BareGLView : public engine::GLView {
public:
    explicit BareGLView(const Size& designSize) { _designResolutionSize = designSize; }
    void end() override {}
    void swapBuffers() override {}
};

TEST(GLView, VisibleAndSafeAreasAreTheWholeDesignArea)
{
    for (const Size& design : {Size(1024, 768), Size(1136, 640), Size()}) {
        SCOPED_TRACE(testing::Message() << design.width << "x" << design.height);
        BareGLView view(design);
        EXPECT_TRUE(view.getDesignResolutionSize().equals(design));
        EXPECT_TRUE(view.getVisibleSize().equals(design));
        EXPECT_EQ(view.getVisibleOrigin(), Vec2(0, 0));
        EXPECT_TRUE(view.getVisibleRect().equals(Rect(0, 0, design.width, design.height)));
        EXPECT_TRUE(view.getSafeAreaRect().equals(view.getVisibleRect()));
    }
}

// The safe area defaults to the visible rectangle, whatever a back end makes of the visible area.
TEST(GLView, SafeAreaFollowsAnOverriddenVisibleArea)
{
    class CroppedGLView : public BareGLView {
    public:
        CroppedGLView() : BareGLView(Size(1024, 768)) {}
        Size getVisibleSize() const override { return Size(1024, 473); }
        Vec2 getVisibleOrigin() const override { return Vec2(0, 147.5f); }
    };
    CroppedGLView view;
    EXPECT_TRUE(view.getVisibleRect().equals(Rect(0, 147.5f, 1024, 473)));
    EXPECT_TRUE(view.getSafeAreaRect().equals(Rect(0, 147.5f, 1024, 473)));
}

} // namespace
