// CDraw, the control of an image tile, and the colour index.
//
// A CDraw is a static control that keeps an off-screen picture one pixel wider and higher than
// its creation rectangle; the dialog's owner fills rectangles into it, and painting copies the
// picture to the control. Rectangles use the context's default pen (black, one pixel) and the
// brush set last (owned by the control).
#pragma once
#include "cadhost/mfc_dialogs.h"

class CDraw : public CStatic {
public:
    CDraw() = default;
    ~CDraw() override;
    // 1, or 0 when the off-screen picture cannot be made. The picture is cleared to white.
    int Create(const RECT& rect, UINT id, CWnd* parent, int border);
    // Draws (left, top, right, bottom) with the pen and brush into the picture; shown at the
    // next paint.
    void FillRect(int left, int top, int right, int bottom);
    // Selects brush for later rectangles; the control owns it from now on (the one owned
    // before is deleted).
    void SetBrush(CBrush* brush);
    // The off-screen pixel at (x, y), CLR_INVALID outside the picture.
    COLORREF PicturePixel(int x, int y) const;

    void OnPaint() override;
    void OnMove(int x, int y) override;
    virtual void OnMoved();

private:
    void ClearPicture();
    HGDIOBJ m_oldBrush = nullptr;  // the memory context's brush before the first SetBrush
    CBrush* m_brush = nullptr;     // owned
    HGDIOBJ m_oldPen = nullptr;
    CPen* m_pen = nullptr;         // owned; nothing sets it
    HGDIOBJ m_oldBitmap = nullptr;
    CGdiObject* m_extra = nullptr; // owned; nothing sets it
    CBitmap m_bitmap;              // the off-screen picture
    CDC m_memDC;
    RECT m_rect{0, 0, 0, 0};       // picture rectangle: the creation rectangle, then the client one
};

// Windows colour (0x00BBGGRR) of an AutoCAD colour index; white outside 0..255.
COLORREF AciToColorRef(int index);
