#pragma once

#include <vector>

#include "ui/SceneLayer.h"

namespace engine {
class Menu;
}

/// The language list, opened over the settings screen: seven picture buttons, the current
/// language highlighted; a tap moves the highlight and stores the choice as "CurLanguage" in the
/// writable Language.plist. Nothing else is rebuilt: the new language shows wherever pictures
/// and texts are built next.
class SetLanguageLayer : public SceneLayer {
public:
    /// Number of languages; their indexes run 0 (Chinese) to 6 (Spanish).
    static constexpr int kLanguageCount = 7;
    /// Custom event posted when the list leaves the stage: the Home screen's menu then takes
    /// the language chosen.
    static constexpr const char* kClosedEvent = "_LANGUAGE_LIST_CLOSED";

    static SetLanguageLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Builds the list and takes every touch that misses its buttons.
    void onEnterTransitionDidFinish() override;
    /// Posts kClosedEvent.
    void onExit() override;

    /// Writes "CurLanguage" = index into the writable Language.plist, keeping its other entries;
    /// a missing or unreadable file gives a file holding only that entry.
    static void setLanguage(int index);
    /// The stored "CurLanguage"; 1 (English) when the file or the entry is missing or mistyped.
    static int getLanguage();
    /// The index of the device's language; every language without an entry maps to English.
    static int getDeviceLanguage();

    /// The seven one-item menus in index order, each named after the picture file its item
    /// shows (the not-selected or the selected one).
    std::vector<engine::Menu*> languageMenus;

private:
    void addLanguageButton(int index);
    /// Gives entry `index` the look `selected` and names its menu after that picture.
    void showEntry(int index, bool selected);
    void chooseLanguage(int index);
};
