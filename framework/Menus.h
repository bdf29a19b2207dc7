#pragma once
// Pop-up menus: items with captions and click handlers, opened at a point.

#include "framework/Controls.h"

#include <string>
#include <vector>

namespace fw {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    std::wstring Caption;
    TNotifyEvent OnClick;
    // The command id that identifies the item in WM_COMMAND.
    unsigned Command() const noexcept { return command_; }

private:
    unsigned command_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner) noexcept : TComponent(owner) {}

    void Add(TMenuItem* item) { items_.push_back(item); }
    const std::vector<TMenuItem*>& Items() const noexcept { return items_; }

    // The captions as shown, with the access keys assigned.
    std::vector<std::wstring> ShownCaptions() const;

    // Opens the menu with its top-left corner at the screen point and returns
    // when it has closed. The chosen item's command goes to the application
    // window, which runs the item's OnClick. The application window is made
    // the foreground window for the menu, as a menu of a notification icon
    // needs.
    void Popup(int x, int y);

    // Runs the OnClick of the item with this command; false if there is none.
    static bool DispatchCommand(unsigned command);

private:
    std::vector<TMenuItem*> items_;
};

} // namespace fw
