// The drawing-preview button (a symbol drawing's preview with a caption under it) and the view
// buttons that zoom and pan the current view while a dialog stays open.
#pragma once
#include "cadhost/mfc_dialogs.h"
#include "util/qlstring.h"

class PopDialog;

class DwgPreviewButton : public CButton {
public:
    explicit DwgPreviewButton(int ignored = 0);
    ~DwgPreviewButton() override;
    // The button at rect with id, its picture and caption children and the caption font. The
    // pictures for a missing drawing come from the resource module current at this call. 1.
    int Create(const RECT& rect, CWnd* parent, UINT id);
    // A new drawing: the picture is made again at the next paint.
    void SetDrawing(const char* symbolName, const char* caption);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CStatic* Picture() { return &m_picture; }
    CStatic* Caption() { return &m_caption; }
    bool Drawn() const { return m_drawn != 0; }

private:
    void MakePicture();

    CStatic m_picture;
    CStatic m_caption;
    HBITMAP m_bitmap = nullptr;
    int m_drawn = 0;
    CFont m_font;
    UINT m_id = 0;
    HINSTANCE m_resources = nullptr;
    qlString m_name;
    qlString m_captionText;
};

// Draws the preview stored in the drawing file into the window while holding the preview lock.
bool DisplayDwgPreview(const char* path, HWND window);

// The six view buttons ("zoom_in" ... "pan_down") and the end of their row; with withKeys Page
// Down, Page Up and the arrow keys as their accelerators.
void AddViewButtons(PopDialog* dialog, int withKeys);
int ViewButtonAction(CWnd* dialog, char* key, int reason);
// Zooms the current view by factor about a centre shifted left by a quarter of the change.
void ZoomByFactor(double factor);
// Zooms to factor times the view height about its centre (shift 1: moved towards the bottom).
void ZoomCurrentView(double factor, int shift);
