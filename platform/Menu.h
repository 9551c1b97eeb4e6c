#pragma once
// Menus: the menu bar of a frame window, its toolbar, and pop-up menus shown
// through the Prompter. Commands are plain integer ids, as in the resources.

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class Picture;

struct MenuItem {
    // 0 for a separator or a sub-menu's title.
    int id = 0;
    // '&' marks the mnemonic; a '\t' separates the accelerator text.
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool separator = false;
    // Non-empty: the item opens this sub-menu.
    std::vector<MenuItem> submenu;

    static MenuItem Command(int id, std::string text)
    {
        MenuItem m;
        m.id = id;
        m.text = std::move(text);
        return m;
    }
    static MenuItem Separator()
    {
        MenuItem m;
        m.separator = true;
        return m;
    }
    static MenuItem Popup(std::string text, std::vector<MenuItem> items)
    {
        MenuItem m;
        m.text = std::move(text);
        m.submenu = std::move(items);
        return m;
    }
};

// Finds the item with `id` anywhere in the tree; null when none has it.
MenuItem* FindMenuItem(std::vector<MenuItem>& items, int id);
const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, int id);
// Changes the item with `id` while the program runs; false when no item has
// that id.
bool CheckMenuItem(std::vector<MenuItem>& items, int id, bool checked);
bool EnableMenuItem(std::vector<MenuItem>& items, int id, bool enabled);
bool SetMenuItemText(std::vector<MenuItem>& items, int id, std::string text);

struct PopupMenuRequest {
    std::vector<MenuItem> items;
    // Position of the menu's top-left corner: screen pixels, or the client
    // pixels of `window` when that is set. Without one the menu opens at the
    // mouse cursor.
    std::optional<Point> at;
    // The handle of the window the menu belongs to, or 0.
    std::uint64_t window = 0;
};

struct ToolButton {
    // 0 with `separator` for a gap.
    int id = 0;
    bool separator = false;
    std::string toolTip;
    std::shared_ptr<const Picture> image;
    bool checked = false;
    bool enabled = true;
};

} // namespace plat
