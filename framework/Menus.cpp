#include "framework/Menus.h"

#include "framework/Forms.h"
#include "framework/MenuText.h"

#include <algorithm>
#include <map>

namespace fw {

namespace {
std::map<unsigned, TMenuItem*>& ItemsByCommand()
{
    static std::map<unsigned, TMenuItem*> items;
    return items;
}

unsigned NextCommand() noexcept
{
    static unsigned next = 100;
    return next++;
}
} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NextCommand())
{
    ItemsByCommand()[command_] = this;
}

TMenuItem::~TMenuItem()
{
    ItemsByCommand().erase(command_);
}

std::vector<std::wstring> TPopupMenu::ShownCaptions() const
{
    std::vector<std::wstring> captions;
    for (const TMenuItem* item : items_)
        captions.push_back(item->Caption);
    return AutoHotKeys(captions);
}

void TPopupMenu::Popup(int x, int y)
{
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu)
        return;
    const std::vector<std::wstring> captions = ShownCaptions();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->Caption == L"-")
            ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        else
            ::AppendMenuW(menu.get(), MF_STRING, items_[i]->Command(), captions[i].c_str());
    }
    HWND owner = Application ? Application->Handle() : nullptr;
    // The platform's rule for a menu opened from the notification area: it
    // closes on a click elsewhere only while its owner is the foreground
    // window, so the owner is brought there first, whatever earlier request
    // was refused or never made; and the WM_NULL posted once it has closed
    // lets the next one open properly instead of closing at once.
    ::SetForegroundWindow(owner);
    ::TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    ::PostMessageW(owner, WM_NULL, 0, 0);
}

bool TPopupMenu::DispatchCommand(unsigned command)
{
    auto& items = ItemsByCommand();
    auto it = items.find(command);
    if (it == items.end())
        return false;
    if (it->second->OnClick)
        it->second->OnClick(it->second);
    return true;
}

} // namespace fw
