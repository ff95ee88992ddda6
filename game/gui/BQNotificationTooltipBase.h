// BQNotificationTooltipBase: the parchment that explains a notification: a tooltip panel with a title plate and
// an OK button over a dimming cover, which pauses the level and hides the GUI while it shows; one that is
// open is registered with the level, which then opens no pause menu and asks it to close on the back key.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

#include <string>
#include <vector>

namespace engine {
class Label;
class Sprite;
namespace ui {
class Button;
}
}

class BQLevelFonts;
class BQUITooltip;
class SWCoverLayer;

class BQNotificationTooltipBase : public engine::Node {
public:
    // What tells the kinds apart in the shared construction.
    struct Layout {
        const char* settingsKey;
        float horizontalMargin;
        float verticalMargin;
        float titleGap;
        float bottomGap;
        // 0.85 (and 8 points up on a notched phone) when the design height is under 576.
        bool smallerOnShortScreens;
        const char* titleFrame;
        const char* titleKey;
        // The title label is fitted into 360 x 34.
        bool fittedTitle;
    };

    // Starts the closing: the panel hides, the GUI comes back, the parts fade out. Only the first call acts.
    virtual void close();
    // The panel has hidden: the level resumes and the tooltip leaves.
    virtual void onClosed();

    // The OK button: press feedback, and a release that closes.
    void onOkButtonTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type);

    BQUITooltip* getPanel() const { return _panel; }
    engine::ui::Button* getOkButton() const { return _okButton; }
    SWCoverLayer* getCover() const { return _cover; }
    engine::Sprite* getTitleSprite() const { return _titleSprite; }
    bool isClosing() const { return _closing; }

    // The fonts the shared construction draws for the layout and its texts, with their letters.
    static void preparePanelFonts(const Layout& layout, const engine::ValueMap& texts, BQLevelFonts& fonts);

    // A bare one has no panel: its close leaves at once.
    BQNotificationTooltipBase() = default;

protected:

    // The kind's tooltip settings entry, with the three text keys of prefix when prefix is not empty.
    static engine::ValueMap textsOf(const char* settingsKey, const std::string& prefix);
    // The node at the window's middle, the panel, the OK button and the title plate; false only when the node
    // cannot be made.
    bool buildPanel(const Layout& layout, const engine::ValueMap& texts);
    // The level paused and deselected, the cover laid under, the open animation played.
    void finishBuild();

    // A sprite of the frame; without it a grey rectangle of the placeholder size ("ERROR: " logged when asked).
    static engine::Sprite* frameSprite(const std::string& frame, const engine::Size& placeholder, bool logMissing);
    // A sprite of the frame at the position in the parent; without the frame a grey rectangle of the
    // placeholder size ("ERROR: " logged when asked). The sprite pops in and out with the pictures.
    engine::Sprite* addPicture(const std::string& frame, const engine::Vec2& position, engine::Node* parent,
                               bool cascadeOpacity, const engine::Size& placeholder, bool logMissing = true);
    // The body font at the size with the letters of the key's translation, as addLabel draws it.
    static void prepareLabelFont(const std::string& key, int size, BQLevelFonts& fonts);
    // A label of the key's translation in the body font; never null is added.
    engine::Label* addLabel(const std::string& key, int size, const engine::RGBByteColor& color,
                            const engine::Vec2& position, engine::Node* parent, const engine::Size& dimensions,
                            const engine::Vec2& anchor, int hAlignment, int vAlignment, bool shrink);

    // The content of the second and third tips: a picture with a name and a comment on it, a corner picture
    // and a bottom text.
    struct BottomTip {
        const char* picture1;
        const char* picture2;
        const char* nameKey;
        const char* commentKey;
        const char* bottomKey;
    };
    void addBottomTip(const BottomTip& tip, engine::Sprite*& picture1, engine::Sprite*& picture2,
                      engine::Label*& bottomLabel);

    // Pop in after 0.2 s and close with the pictures.
    std::vector<engine::Node*> _pictures;
    // Pop in with the pictures, fade out over 0.233 s at the close.
    std::vector<engine::Node*> _poppedFaded;
    // Fade in 0.133 s late over 0.3 s, fade out over 0.233 s.
    std::vector<engine::Node*> _faded;

    BQUITooltip* _panel = nullptr;
    engine::ui::Button* _okButton = nullptr;
    SWCoverLayer* _cover = nullptr;
    engine::Sprite* _titleSprite = nullptr;
    bool _closing = false;

private:
    void playOpenAnimation();
};
