#include "framework/Controls.h"

#include "framework/Exception.h"

#include <algorithm>

namespace fw {

TComponent::~TComponent()
{
    DestroyComponents();
}

void TComponent::DestroyComponents() noexcept
{
    while (!owned_.empty()) {
        // Take it out first: its destructor may look at its owner's list.
        std::unique_ptr<TComponent> last = std::move(owned_.back());
        owned_.pop_back();
        last.reset();
    }
}

TControl::~TControl()
{
    if (parent_)
        parent_->RemoveControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_)
        parent_->InsertControl(this);
}

void TControl::Invalidate()
{
    if (parent_ && parent_->HandleAllocated() && width_ > 0 && height_ > 0) {
        RECT r = BoundsRect();
        ::InvalidateRect(parent_->Handle(), &r, FALSE);
    }
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

namespace {
// Canvases holding a DC taken on demand, given back by FreeDeviceContexts.
std::vector<TCanvas*>& BorrowedCanvases()
{
    static std::vector<TCanvas*> list;
    return list;
}
} // namespace

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(*this) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::SetBounds(int left, int top, int width, int height)
{
    canvas_.FreeHandle();
    TControl::SetBounds(left, top, width, height);
}

void TGraphicControl::PaintOn(HDC dc)
{
    struct Unbind {
        ControlCanvas& canvas;
        ~Unbind() { canvas.FreeHandle(); }
    } unbind{canvas_};
    canvas_.BindPaintDc(dc);
    Paint();
}

void TGraphicControl::FreeDeviceContexts() noexcept
{
    auto& list = BorrowedCanvases();
    while (!list.empty())
        static_cast<ControlCanvas*>(list.back())->FreeHandle();
}

void TGraphicControl::ControlCanvas::BindPaintDc(HDC dc) noexcept
{
    FreeHandle();
    SetHandle(dc);
}

void TGraphicControl::ControlCanvas::FreeHandle() noexcept
{
    if (borrowed_) {
        auto& list = BorrowedCanvases();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        ::ReleaseDC(window_, Handle());
        borrowed_ = false;
        window_ = nullptr;
    }
    SetHandle(nullptr);
}

void TGraphicControl::ControlCanvas::CreateHandle()
{
    TWinControl* parent = control_.Parent();
    if (!parent)
        throw Exception(L"Control '" + control_.Name + L"' has no parent window");
    window_ = parent->Handle();
    HDC dc = ::GetDC(window_);
    if (!dc)
        throw Exception(L"Out of system resources");
    ::SetViewportOrgEx(dc, control_.Left(), control_.Top(), nullptr);
    ::IntersectClipRect(dc, 0, 0, control_.Width(), control_.Height());
    borrowed_ = true;
    BorrowedCanvases().push_back(this);
    SetHandle(dc);
}

void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) noexcept
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::PaintControls(HDC dc, const RECT& dirty)
{
    for (TControl* control : controls_) {
        if (!control->Visible)
            continue;
        RECT bounds = control->BoundsRect();
        RECT meet{};
        if (!::IntersectRect(&meet, &bounds, &dirty))
            continue;
        SavedDcState saved(dc);
        ::SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
        ::IntersectClipRect(dc, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top);
        control->PaintOn(dc);
    }
}

TControl* TWinControl::ControlAtPos(POINT point) const noexcept
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        RECT bounds = (*it)->BoundsRect();
        if ((*it)->Visible && ::PtInRect(&bounds, point))
            return *it;
    }
    return nullptr;
}

} // namespace fw
