// Headless OpenGL for the view library: rendering contexts of Mesa's surfaceless EGL platform
// standing in for the window system's GL contexts, and the device that a scene draws into.
//
// A GLDevice is the device context of a window: a client size and, for the window model, the
// window whose pixels receive each presented frame. Every context draws into a framebuffer object
// of its own sized to the device, made current with the context; that framebuffer is the "back
// buffer" of the view library (UseBackBuffer). Contexts share display lists with the context given
// at creation, as EGL requires sharing to be set up then.
#pragma once

#include "cadhost/windows.h"

#include <GL/gl.h>
#include <vector>

namespace QLNGL {

struct GLRenderContext;
typedef GLRenderContext* HGLRC;

// A logical palette (the MFC palette object of a scene): the colours a device shows when it has
// fewer than 256 levels a channel. Devices of a true-colour visual need none.
class CPalette {
public:
    explicit CPalette(std::vector<COLORREF> colours) : entries(std::move(colours)) {}
    std::vector<COLORREF> entries;
};
// The 256 colours of 3 bits red, 3 green and 2 blue.
CPalette* MakeRGB332Palette();

class GLDevice {
public:
    GLDevice(HWND window, int width, int height);
    HWND Window() const { return window_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);
    // The last presented frame, rows top to bottom (COLORREF).
    const std::vector<COLORREF>& Frame() const { return frame_; }
    void StoreFrame(std::vector<COLORREF> frame) { frame_ = std::move(frame); }
    // Bits of colour a pixel of the device's visual (red, green and blue).
    int ColourBits() const;
    // Selects a palette (null: none), returning the one selected before.
    CPalette* SelectPalette(CPalette* palette, bool background);
    CPalette* SelectedPalette() const { return selected_; }
    // Maps the selected palette's colours into the device: the number of entries that changed.
    int RealizePalette();

private:
    CPalette* selected_ = nullptr;
    std::vector<COLORREF> realised_;
    HWND window_;
    int width_;
    int height_;
    std::vector<COLORREF> frame_;
};

// False when EGL with a desktop GL context cannot be had (no Mesa); every creation then fails.
bool GLAvailable();
// A new context sharing display lists with share (may be null); null on failure.
HGLRC CreateRenderContext(GLDevice* device, HGLRC share);
// Makes the context current on the calling thread over the device's framebuffer (null context:
// releases the thread's context). False on failure.
bool MakeContextCurrent(GLDevice* device, HGLRC context);
HGLRC CurrentRenderContext();
void DeleteRenderContext(HGLRC context);
bool ContextsShareLists(HGLRC a, HGLRC b);
// Makes the next count context creations fail (tests); 0 restores.
void FailContextCreation(int count);

// Draw or read the current context's back buffer.
void UseBackBuffer();
void ReadBackBuffer();
// Finishes the frame and copies the current back buffer into the device's frame and the window's
// pixels.
void SwapDeviceBuffers(GLDevice* device);

}  // namespace QLNGL
