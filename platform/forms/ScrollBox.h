// A scroll box: a control whose client area scrolls over a page box larger than itself.
//
// The page box stands for the content: its size is the scroll range (the box scrolls by what
// the page box exceeds the visible client area). The client area is painted as one piece
// through PaintClient (OnPaint by default), which receives the visible area only; the scroll
// positions tell the painter which part of the page box it shows. Mouse events of the client
// area arrive at the box itself (Controls.h), in client coordinates.
#pragma once

#include "platform/forms/StdControls.h"

namespace qel
{

class TScrollBox;

class TPageBox
{
public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Resizing changes the scroll range and repaints the box.
    void SetSize(int width, int height);

private:
    friend class TScrollBox;
    explicit TPageBox(TScrollBox &box) : FBox(box) {}
    TScrollBox &FBox;
    int FWidth = 0, FHeight = 0;
};

class TScrollBox : public TWinControl
{
public:
    TScrollBox(TComponent *owner, TWinControl *parent);
    ~TScrollBox() override;

    TPageBox &PageBox() { return FPageBox; }
    const TPageBox &PageBox() const { return FPageBox; }

    //----- scrolling
    int HorzPosition() const;
    int VertPosition() const;
    // Set from code: moves the view and fires OnHorzScroll / OnVertScroll only when fire.
    void SetHorzPosition(int position, bool fire = false);
    void SetVertPosition(int position, bool fire = false);
    int HorzRange() const; // largest position
    int VertRange() const;
    void SetIncrement(int pixels); // line step of both bars
    TNotifyEvent OnHorzScroll;
    TNotifyEvent OnVertScroll;

    TBorderStyle BorderStyle() const { return FBorder; }
    void SetBorderStyle(TBorderStyle style);

    //----- the client area
    int ClientWidth() const override;
    int ClientHeight() const override;
    QWidget *ClientWidget() const override;
    TPaintEvent OnPaint;
    virtual void PaintClient(TPaintCanvas &canvas);
    // Renders the client area as it is painted on screen into a new raster device context.
    std::unique_ptr<TRasterDeviceContext> PaintToRaster();

    // A size change: the scroll range follows, then OnResize.
    void Resize() override;

    // Called after the bars moved (by the user or with fire): fires the events.
    virtual void HorzScrolled();
    virtual void VertScrolled();

private:
    friend class TPageBox;
    void UpdateRange();
    TPageBox FPageBox;
    TBorderStyle FBorder = bsSingle;
};

} // namespace qel
