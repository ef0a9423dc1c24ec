#pragma once
#include <QString>

#include <span>

namespace quvo {

// A menu entry's caption, or a tool button's hint, in both languages.
struct MainCaption {
    const char *name;
    const char *english;
    const char *slovene;
};

std::span<const MainCaption> mainMenuCaptions();
std::span<const MainCaption> mainToolHints();
// The tool buttons that show a word where a glyph would be (the others show short codes).
std::span<const MainCaption> mainToolCaptions();

// A menu entry's caption as a window's title (without its "&" marks), for the windows whose
// form caption is only their internal name.
QString menuEntryTitle(const char *name, bool slovene);

}  // namespace quvo
