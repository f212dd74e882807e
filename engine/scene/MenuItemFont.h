#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/scene/MenuItemLabel.h"

namespace engine {

/// Engine-wide defaults of text buttons, read when a button is made.
struct MenuItemFontSettings {
    /// A font name ("Arial", looked up as "fonts/Arial.ttf", then "Arial.ttf") or a font file
    /// (a name ending in .ttf, .otf or .ttc, used as it is).
    std::string fontName = "Arial";
    /// Design units.
    float fontSize = 32;
    /// Tried when the name finds no usable file; after it the system's DejaVu Sans.
    std::string fallbackFontFile = "fonts/DejaVuSans.ttf";
    /// Names already reported as missing: each is logged once.
    std::set<std::string> reportedMissing;
};

/// A text button whose label is made with the engine-wide font name and size. A missing font
/// never stops it: the fallbacks are tried in turn (logged once per name), and with no font at
/// all the button is made without a label.
class MenuItemFont : public MenuItemLabel {
public:
    /// Where the system's fallback font is looked for last.
    static constexpr const char* kSystemFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    /// A button showing `text` (UTF-8) in the current default font and size.
    static MenuItemFont* create(const std::string& text, const Callback& callback = nullptr);

    bool init(const std::string& text, const Callback& callback);

    /// Font name for buttons made from now on; an empty name is logged and ignored.
    static void setFontName(const std::string& name);
    [[nodiscard]] static const std::string& getFontName();
    /// Design units, for buttons made from now on; a size that is not positive is logged and ignored.
    static void setFontSize(float size);
    [[nodiscard]] static float getFontSize();
    /// The settings themselves. Kept in this file until the director holds them.
    [[nodiscard]] static MenuItemFontSettings& settings();
    /// Back to the defaults, forgetting which names were reported (each test starts afresh).
    static void resetSettings();
    /// The files tried for `fontName`, in order, the fallbacks last.
    [[nodiscard]] static std::vector<std::string> fontFileCandidates(const std::string& fontName);

    MenuItemFont() = default;
};

}  // namespace engine
