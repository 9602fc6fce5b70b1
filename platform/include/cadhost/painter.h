// The painter: a window of the window model drawn as a person would see it, and its picture
// written as PNG.
//
// One painter serves every use (pictures written on request now; an on-screen window or a GL view
// later): a pop-up window is drawn with its caption bar and every visible child by its kind, text
// and state (push buttons, group frames, check boxes, radios, statics, edits, drop-down lists, list
// boxes, list controls), bitmaps in their pixels, and the pixels a program drew into a window
// (an image tile, a preview) as they were last drawn. Disabled controls are drawn greyed. Texts are
// rasterised with FreeType from the DejaVu Sans font of Debian's fonts-dejavu-core; without that
// font texts are left out and one message says so.
//
// Pixels are COLORREF (0x00BBGGRR), rows top to bottom.
#pragma once
#include "cadhost/windows.h"

#include <string>
#include <vector>

namespace cadhost {

struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // width * height, row by row

    Picture() = default;
    Picture(int w, int h, COLORREF fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    COLORREF at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? CLR_INVALID : pixels[static_cast<size_t>(y) * width + x];
    }
    void set(int x, int y, COLORREF c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
};

// Colours of the painted controls.
constexpr COLORREF kFaceColour = RGB(240, 240, 240);      // dialog and button face
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr COLORREF kGreyedTextColour = RGB(160, 160, 160);  // text of a disabled control
constexpr COLORREF kCaptionColour = RGB(0, 84, 153);       // caption bar of a pop-up window

// The window drawn as a person sees it: a pop-up window with its caption bar, a child window
// alone. An empty picture for a dead or null handle.
Picture paint_window_picture(HWND window);

// Where line `index` of a list box or list control is drawn, in the list's client coordinates;
// an empty rectangle when that line is not in sight.
RECT list_line_rect(HWND list, int index);

// Draws text with its top-left corner at (x, y) in a font of the given pixel height (the window
// model's font height; 13 is the dialog font). '&' marks the next character as a mnemonic: it is
// underlined and the '&' is not drawn ("&&" draws one '&'). Returns the width drawn in pixels.
int draw_text(Picture& picture, int x, int y, const std::string& text, int height, COLORREF colour);
// The width draw_text would give.
int text_width(const std::string& text, int height);

// Writes the picture as an 8-bit RGB PNG file (through a temporary file beside it). False with a
// message naming the file and the problem.
bool write_png(const Picture& picture, const std::string& path, std::string* error);

// Pictures of the dialogs shown: with a folder set, every time a dialog waits for its next gesture
// each visible pop-up dialog and docked control bar (as the screen shows them) whose picture
// changed since it was last written is written to
// FOLDER/NNN-TITLE.png (NNN counting from 001 in the order written, TITLE the window's title with
// characters other than letters, digits, '-' and '_' made '_'). An empty folder turns it off.
// False with a message when the folder cannot be made.
bool set_dialog_picture_folder(const std::string& folder, std::string* error);
const std::string& dialog_picture_folder();
// Writes the changed pictures now (what the modal loops call before taking a gesture); the number
// of files written. A failed write prints its message on the command line.
int write_changed_dialog_pictures();
// The files written since the folder was set, in order.
const std::vector<std::string>& dialog_pictures_written();

}  // namespace cadhost
