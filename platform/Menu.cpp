#include "platform/Menu.h"

namespace plat {

MenuItem* FindMenuItem(std::vector<MenuItem>& items, int id)
{
    for (MenuItem& item : items) {
        if (!item.separator && item.submenu.empty() && item.id == id)
            return &item;
        if (MenuItem* found = FindMenuItem(item.submenu, id))
            return found;
    }
    return nullptr;
}

const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, int id)
{
    return FindMenuItem(const_cast<std::vector<MenuItem>&>(items), id);
}

} // namespace plat
