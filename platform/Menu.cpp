/*
 * Searches a menu tree depth-first by command id; the three setters change the first match in
 * place.
 */
#include "platform/Menu.h"

namespace plat {

MenuItem* FindMenuItem(std::vector<MenuItem>& items, int id)
{
    for (MenuItem& item : items) {
        // Separators and sub-menu titles are passed over, so looking for id 0, their default, does
        // not return one.
        if (!item.separator && item.submenu.empty() && item.id == id)
            return &item;
        if (MenuItem* found = FindMenuItem(item.submenu, id))
            return found;
    }
    return nullptr;
}

const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, int id)
{
    // The search writes nothing, so the cast only lets both overloads share it; the result is
    // const again.
    return FindMenuItem(const_cast<std::vector<MenuItem>&>(items), id);
}

bool CheckMenuItem(std::vector<MenuItem>& items, int id, bool checked)
{
    MenuItem* item = FindMenuItem(items, id);
    if (item)
        item->checked = checked;
    return item != nullptr;
}

bool EnableMenuItem(std::vector<MenuItem>& items, int id, bool enabled)
{
    MenuItem* item = FindMenuItem(items, id);
    if (item)
        item->enabled = enabled;
    return item != nullptr;
}

bool SetMenuItemText(std::vector<MenuItem>& items, int id, std::string text)
{
    MenuItem* item = FindMenuItem(items, id);
    if (item)
        item->text = std::move(text);
    return item != nullptr;
}

} // namespace plat
