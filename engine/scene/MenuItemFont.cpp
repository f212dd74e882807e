/*
 * Builds a text button from shared font settings. A font name becomes an ordered list of files,
 * the first that exists and loads makes the label, and MenuItemLabel::init takes over from there.
 * Font name and size are read in init, so a later setFontName or setFontSize affects only buttons
 * made afterwards.
 */
#include "engine/scene/MenuItemFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"

namespace engine {

namespace {

bool isFontFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can give for a non-ASCII byte.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

std::vector<std::string> candidatesForName(const std::string& name) {
    if (isFontFileName(name)) return {name};
    return {"fonts/" + name + ".ttf", name + ".ttf"};
}

// The first candidate that exists and loads; `index` tells which one it was.
Label* makeLabel(const std::string& text, float size, const std::vector<std::string>& candidates, std::size_t& index) {
    const FileUtils& files = Director::getInstance()->getFileUtils();
    for (index = 0; index < candidates.size(); ++index) {
        if (candidates[index].empty() || !files.isFileExist(candidates[index])) continue;
        if (Label* label = Label::createWithTTF(text, candidates[index], size)) return label;
    }
    // Here `index` equals candidates.size(), which init takes as not found under the name.
    return nullptr;
}

}  // namespace

// A function-local static only until the director owns an engine-wide settings object: the
// house allows no other global, and tests reset it through resetSettings.
MenuItemFontSettings& MenuItemFont::settings() {
    static MenuItemFontSettings instance;
    return instance;
}

void MenuItemFont::resetSettings() { settings() = MenuItemFontSettings(); }

void MenuItemFont::setFontName(const std::string& name) {
    if (name.empty()) {
        warn("MenuItemFont: empty font name ignored");
        return;
    }
    settings().fontName = name;
}

const std::string& MenuItemFont::getFontName() { return settings().fontName; }

void MenuItemFont::setFontSize(float size) {
    // Written as !(size > 0) so that NaN is refused too; positive infinity passes that test and is
    // caught by the second.
    if (!(size > 0) || !std::isfinite(size)) {
        warn("MenuItemFont: font size %g ignored", static_cast<double>(size));
        return;
    }
    settings().fontSize = size;
}

float MenuItemFont::getFontSize() { return settings().fontSize; }

std::vector<std::string> MenuItemFont::fontFileCandidates(const std::string& fontName) {
    std::vector<std::string> files = candidatesForName(fontName);
    // The fallbacks must stay behind the name's own files, since init tells them apart by position
    // alone.
    files.push_back(settings().fallbackFontFile);
    files.emplace_back(kSystemFallbackFont);
    return files;
}

MenuItemFont* MenuItemFont::create(const std::string& text, const Callback& callback) {
    return createNode<MenuItemFont>(text, callback);
}

bool MenuItemFont::init(const std::string& text, const Callback& callback) {
    MenuItemFontSettings& s = settings();
    const std::vector<std::string> candidates = fontFileCandidates(s.fontName);
    std::size_t used = 0;
    Label* label = makeLabel(text, s.fontSize, candidates, used);
    // For "Arial" the list has four entries, two from the name: 0 or 1 is a match, 2 or 3 a
    // fallback, and 4 means nothing loaded.
    const bool fromName = used < candidatesForName(s.fontName).size();
    if (!fromName && s.reportedMissing.insert(s.fontName).second) {
        if (label) {
            warn("MenuItemFont: no font file for '%s'; using %s", s.fontName.c_str(), candidates[used].c_str());
        } else {
            warn("MenuItemFont: no font file for '%s' and no fallback; text buttons have no label", s.fontName.c_str());
        }
    }
    // Null would make MenuItemLabel::init log a warning for every such button; an empty node does
    // not.
    return MenuItemLabel::init(label ? static_cast<Node*>(label) : Node::create(), callback);
}

}  // namespace engine
