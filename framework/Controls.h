#pragma once
// Components and controls: the owner tree that frees everything with its owner,
// and windowless graphic controls that paint on their parent's surface.

#include "framework/Graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace fw {

class TComponent;
using TObject = TComponent;

using TNotifyEvent = std::function<void(TObject* sender)>;
// Shift state: the MK_* flags of the mouse message.
using TShiftState = std::uint32_t;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

// A component owns the components created with it as owner and frees them, last
// created first, when it is freed itself.
class TComponent {
public:
    explicit TComponent(TComponent* owner) noexcept : owner_(owner) {}
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::wstring Name;
    std::intptr_t Tag = 0;

    TComponent* Owner() const noexcept { return owner_; }
    // True while the owner's stored design is being applied.
    bool Loading() const noexcept { return loading_; }
    void SetLoading(bool loading) noexcept { loading_ = loading; }

    // Creates a component owned by owner; the owner frees it.
    template <typename T, typename... Args>
    static T* Create(TComponent* owner, Args&&... args)
    {
        static_assert(std::is_base_of<TComponent, T>::value, "components only");
        auto component = std::make_unique<T>(owner, std::forward<Args>(args)...);
        T* raw = component.get();
        owner->owned_.push_back(std::move(component));
        return raw;
    }

protected:
    // Frees the owned components now, last created first.
    void DestroyComponents() noexcept;

private:
    TComponent* owner_;
    bool loading_ = false;
    std::vector<std::unique_ptr<TComponent>> owned_;
};

class TWinControl;

// A control with a position and size in its parent's client coordinates.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner) noexcept : TComponent(owner) {}
    ~TControl() override;

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const noexcept { return RECT{left_, top_, left_ + width_, top_ + height_}; }

    TWinControl* Parent() const noexcept { return parent_; }
    void SetParent(TWinControl* parent);

    bool Visible = true;
    std::wstring Hint;
    bool ShowHint = false;
    bool ParentShowHint = true;
    TMouseMoveEvent OnMouseMove;

    // Asks the parent to repaint the control's rectangle later.
    void Invalidate();

    // Called by the parent for a mouse move over the control (client coordinates
    // of the control).
    virtual void MouseMove(TShiftState shift, int x, int y);
    // Called by the parent's paint with the control's rectangle as origin and clip.
    virtual void PaintOn(HDC dc) { (void)dc; }

private:
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TWinControl* parent_ = nullptr;
};

// A windowless control: it paints onto its parent's surface inside its own
// rectangle, from the parent's WM_PAINT and, synchronously, whenever it calls
// Paint itself.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    // A DC taken on demand keeps the origin and clip of the old rectangle, so
    // it is given back before the control moves or resizes.
    void SetBounds(int left, int top, int width, int height) override;
    void PaintOn(HDC dc) override;

    // Gives back device contexts taken on demand. The message loop calls it
    // after every message, as does anything that paints outside a loop.
    static void FreeDeviceContexts() noexcept;

protected:
    // The canvas: during the parent's paint, that paint's DC; otherwise the
    // parent window's DC, taken on demand with the origin at the control's
    // top-left and clipped to its size.
    TCanvas& Canvas() noexcept { return canvas_; }
    virtual void Paint() = 0;

private:
    class ControlCanvas : public TCanvas {
    public:
        explicit ControlCanvas(TGraphicControl& control) noexcept : control_(control) {}
        ~ControlCanvas() override { FreeHandle(); }
        void BindPaintDc(HDC dc) noexcept;
        void FreeHandle() noexcept;

    protected:
        void CreateHandle() override;

    private:
        TGraphicControl& control_;
        HWND window_ = nullptr;
        bool borrowed_ = false;
    };

    ControlCanvas canvas_;
};

// A control with a window of its own that parents graphic controls.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner) noexcept : TControl(owner) {}
    // The owned controls go while this parent can still be spoken to.
    ~TWinControl() override { DestroyComponents(); }

    // The window handle; created on first request.
    virtual HWND Handle() = 0;
    virtual bool HandleAllocated() const noexcept = 0;

    const std::vector<TControl*>& Controls() const noexcept { return controls_; }

protected:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control) noexcept;
    // Paints the visible child controls that meet the dirty rectangle, in z-order.
    void PaintControls(HDC dc, const RECT& dirty);
    // The topmost visible child control under the point, or null.
    TControl* ControlAtPos(POINT point) const noexcept;

private:
    std::vector<TControl*> controls_;
};

} // namespace fw
