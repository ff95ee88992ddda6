/*
 * Builds a dialog from a cover, a stretched panel, an OK button and four contact buttons, and
 * turns a press on a contact button into a mail link for the platform. init() gives up when the
 * base node or the panel cannot be made; the cover, the header and the buttons may be missing,
 * which is why the cover is tested for null later on. A contact press runs through
 * sendSupportMail() to buildSupportLink() and leaves the dialog open, while OK leads to close().
 * The _closing flag, read by the button handlers and by close(), lets the leaving start only once.
 */
#include "game/map/BQUIMapAlertSupport.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQPlatformBridge.h"

#include <new>
#include <sstream>

namespace {

const char* const kMetadata = "bridge_metadata.plist";
constexpr float kPanelWidth = 484.0f;
constexpr float kPanelHeight = 350.0f;

struct Contact {
    const char* key;
    const char* category;
    float y;
};

// The row order is the index getContactButton() takes, and the number of rows must match the loop
// in init() and the size of _contactButtons. The category goes into the link as it stands, so a
// space has to be written as %20 here. Rows lie 50 points apart for buttons 45 points high, which
// leaves gaps of 5.
const Contact kContacts[] = {{"CONTACT_BUTTON_BUG", "BUG", 280.0f},
                             {"CONTACT_BUTTON_CONTENT", "RESTORE%20CONTENT", 230.0f},
                             {"CONTACT_BUTTON_CRASH", "CRASH", 180.0f},
                             {"CONTACT_BUTTON_OTHER", "OTHER", 130.0f}};

std::string supportAddress()
{
    const engine::ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    return BQUtils::getValue(metadata, "support_mail").asString();
}

} // namespace

BQUIMapAlertSupport* BQUIMapAlertSupport::create()
{
    auto* dialog = new (std::nothrow) BQUIMapAlertSupport();
    if (dialog == nullptr) return nullptr;
    if (!dialog->init()) {
        // Not autoreleased yet at this point, so a dialog that failed to set itself up is deleted
        // directly.
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool BQUIMapAlertSupport::init()
{
    if (!engine::Node::init()) return false;
    _cover = SWCoverLayer::create(nullptr);
    if (_cover != nullptr) {
        _cover->setPosition(engine::Vec2(-1024.0f, -384.0f));
        _cover->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        addChild(_cover, -1);
    }
    _panel = engine::ui::Scale9Sprite::createWithSpriteFrameName("ui_common_background.png");
    if (_panel == nullptr) return false;
    _panel->setContentSize(engine::Size(kPanelWidth, kPanelHeight));
    _panel->setPosition(engine::Vec2(0.0f, 50.0f));
    addChild(_panel);
    if (engine::Sprite* header = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_confirm_header.png")) {
        header->setPosition(engine::Vec2(242.0f, kPanelHeight + 1.0f));
        _panel->addChild(header);
    }
    const char* const okFrame = "option_menu_ingame_confirmdialog_buttons_0001.png";
    _okButton = BQUIUtils::createButtonWithOutlinedTitle(
        okFrame, okFrame, okFrame, "BUTTON_OK", BQLocalization::getFontPath("ObelixPro.ttf"), 29,
        engine::RGBByteColor(49, 28, 69), engine::Vec2(kPanelWidth / 2.0f, 55.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            // Tested before standardTouch(), so no touch event reaches it while the panel is
            // leaving.
            if (_closing) return;
            BQUIUtils::standardTouch([this](engine::ui::Widget*) { close(); })(sender, type);
        },
        engine::Vec2(0.0f, 0.0f), engine::RGBAByteColor(186, 169, 255, 255));
    if (_okButton != nullptr) _panel->addChild(_okButton);
    for (size_t index = 0; index < 4; ++index) {
        const Contact& contact = kContacts[index];
        _contactButtons[index] = createContactButton(contact.key, contact.category, contact.y);
    }
    playIntro();
    return true;
}

engine::ui::Button* BQUIMapAlertSupport::createContactButton(const std::string& titleKey, const std::string& category,
                                                             float y)
{
    const char* const frame = "general_options_buttons_0001.png";
    engine::ui::Button* button = BQUIUtils::createButtonWithOutlinedTitle(
        frame, frame, frame, titleKey, BQLocalization::getFontPath("ObelixPro.ttf"), 18,
        engine::RGBByteColor(227, 207, 194), engine::Vec2(kPanelWidth / 2.0f, y), nullptr, engine::Vec2(0.0f, 0.0f),
        engine::RGBAByteColor(35, 16, 6, 255));
    if (button == nullptr) return nullptr;
    // The category is captured by copy: the parameter refers to a temporary string made from the
    // table's text, gone long before a touch comes.
    button->addTouchEventListener([this, category](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
        if (_closing) return;
        BQUIUtils::standardTouch([this, category](engine::ui::Widget*) { sendSupportMail(category); })(sender, type);
    });
    // Nine-slice scaling goes on first, so that the frame stretches to the 200 by 45 points set
    // next.
    button->setScale9Enabled(true);
    button->setContentSize(engine::Size(200.0f, 45.0f));
    _panel->addChild(button);
    return button;
}

void BQUIMapAlertSupport::playIntro()
{
    BQUIMapAlert::dropIn(_panel);
    if (_cover != nullptr) {
        _cover->setOpacity(0);
        _cover->runAction(engine::FadeTo::create(0.1f, 180));
    }
}

// Puts the data straight into the subject and body without encoding it, so the fixed parts carry
// their own %20. For "BUG" the subject reads "Report%20bug%20BQZ%20BUG%20" followed by the time in
// milliseconds, which makes subjects of different moments differ.
std::string BQUIMapAlertSupport::buildSupportLink(const std::string& category)
{
    std::ostringstream link;
    link << "mailto:" << supportAddress() << "?subject=Report%20bug%20BQZ%20" << category << "%20"
         << BQUtils::getCurrentTimeMillis() << "&body=Platform:%20" << 1 << "%20-%20Language:%20";
    engine::Application* application = engine::Application::getInstance();
    // Without an application the language is written as 0 and the version stays empty; without a
    // view the frame size reads 0/0. The link is built in each case.
    link << (application != nullptr ? static_cast<int>(application->getCurrentLanguage()) : 0);
    link << "%20-%20Version:%20" << (application != nullptr ? application->getVersion() : std::string());
    engine::Size frame(0.0f, 0.0f);
    if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) frame = view->getFrameSize();
    link << "%20-%20Frame%20Size:%20" << frame.width << "/" << frame.height;
    return link.str();
}

void BQUIMapAlertSupport::sendSupportMail(const std::string& category)
{
    BQPlatformBridge::getInstance()->openURL(buildSupportLink(category));
}

void BQUIMapAlertSupport::close()
{
    if (_closing) return;
    // Set before the animations start, so a second call returns above and leave() is not run twice
    // on the same panel.
    _closing = true;
    if (_cover != nullptr) _cover->runAction(engine::FadeOut::create(0.1f));
    BQUIMapAlert::leave(_panel, this);
}
