// Surfaceless EGL contexts with one framebuffer object each.
#define GL_GLEXT_PROTOTYPES
#include "glview/gl_context.h"

#include "cadhost/mfc_dialogs.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glext.h>

#include <atomic>
#include <mutex>

namespace QLNGL {

// Opens one EGL display on first use, creates OpenGL contexts on it without any window surface,
// and carries finished pictures back to a device. A new context has no framebuffer yet;
// MakeContextCurrent makes the context current and then builds or resizes its framebuffer object
// to the device's size. Drawing lands there until SwapDeviceBuffers reads it back, stores it as
// the device's frame and paints it into the window if one exists. The thread's current context is
// remembered in t_current, which the buffer functions rely on, so switches have to go through
// MakeContextCurrent.
struct GLRenderContext {
    EGLContext context = EGL_NO_CONTEXT;
    HGLRC shareRoot = nullptr;  // the first context of its share group (itself for the first)
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
};

namespace {

struct Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool ok = false;
};

std::atomic<int> g_failCreations{0};
thread_local HGLRC t_current = nullptr;

Egl& egl()
{
    static Egl e;
    static std::once_flag once;
    // A failed start is final: the early returns count as a completed call, so ok stays false and
    // later calls do not try again.
    std::call_once(once, [] {
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return;
        e.display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, &major, &minor)) return;
        // EGL asks for window support by default, which a surfaceless display lacks, so pbuffers
        // are named instead. No depth size is asked for, since depth lives in a renderbuffer.
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                     EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(e.display, attributes, &e.config, 1, &count) || count < 1) e.config = nullptr;
        e.ok = eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
    });
    return e;
}

// Gives the context's framebuffer the device's size and binds it.
void bindFramebuffer(HGLRC c, int width, int height)
{
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    const bool first = !c->framebuffer;
    if (first) {
        glGenFramebuffers(1, &c->framebuffer);
        glGenRenderbuffers(1, &c->colour);
        glGenRenderbuffers(1, &c->depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
    // A new context starts at 0 by 0, so its first call gets here and attaches the buffers. New
    // storage loses the old picture, so an unchanged size must skip this.
    if (c->width != width || c->height != height) {
        glBindRenderbuffer(GL_RENDERBUFFER, c->colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, c->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth);
        c->width = width;
        c->height = height;
    }
    // As with a window's context, the viewport starts as the whole drawable.
    if (first) glViewport(0, 0, width, height);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

}  // namespace

GLDevice::GLDevice(HWND window, int width, int height) : window_(window), width_(width), height_(height) {}

void GLDevice::SetSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

int GLDevice::ColourBits() const
{
    EGLint r = 0, g = 0, b = 0;
    if (!egl().config) return 24;
    eglGetConfigAttrib(egl().display, egl().config, EGL_RED_SIZE, &r);
    eglGetConfigAttrib(egl().display, egl().config, EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(egl().display, egl().config, EGL_BLUE_SIZE, &b);
    return r + g + b;
}

CPalette* GLDevice::SelectPalette(CPalette* palette, bool)
{
    CPalette* old = selected_;
    selected_ = palette;
    return old;
}

int GLDevice::RealizePalette()
{
    if (!selected_) return 0;
    const std::vector<COLORREF>& want = selected_->entries;
    int changed = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (i >= realised_.size() || realised_[i] != want[i]) ++changed;
    realised_ = want;
    return changed;
}

CPalette* MakeRGB332Palette()
{
    std::vector<COLORREF> colours(256);
    for (int i = 0; i < 256; ++i) {
        // Red takes bits 0 to 2, green 3 to 5 and blue 6 and 7. Index 173 gives levels 5, 5 and 2,
        // which scale to 182, 182 and 170.
        const int r = i & 7, g = (i >> 3) & 7, b = (i >> 6) & 3;
        colours[i] = RGB(r * 255 / 7, g * 255 / 7, b * 255 / 3);
    }
    return new CPalette(std::move(colours));
}

bool GLAvailable() { return egl().ok && egl().config; }

void FailContextCreation(int count) { g_failCreations = count; }

HGLRC CreateRenderContext(GLDevice*, HGLRC share)
{
    if (g_failCreations > 0) {
        --g_failCreations;
        return nullptr;
    }
    if (!GLAvailable()) return nullptr;
    // The bound API is per-thread state, and egl() bound it just on the thread that came first.
    eglBindAPI(EGL_OPENGL_API);
    EGLContext shared = share ? share->context : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(egl().display, egl().config, shared, nullptr);
    if (context == EGL_NO_CONTEXT) return nullptr;
    auto* c = new GLRenderContext;
    c->context = context;
    // Copies the root rather than the parent, so with B made from A and C from B all three hold A,
    // and ContextsShareLists needs one comparison.
    c->shareRoot = share ? share->shareRoot : c;
    return c;
}

bool MakeContextCurrent(GLDevice* device, HGLRC context)
{
    if (!egl().ok) return false;
    if (!context) {
        t_current = nullptr;
        return eglMakeCurrent(egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    if (!eglMakeCurrent(egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context)) return false;
    t_current = context;
    // Has to follow eglMakeCurrent, as the GL calls act on the current context. A null device
    // gives a 1 by 1 framebuffer.
    bindFramebuffer(context, device ? device->Width() : 1, device ? device->Height() : 1);
    return true;
}

HGLRC CurrentRenderContext() { return t_current; }

void DeleteRenderContext(HGLRC context)
{
    if (!context) return;
    // EGL would put off destroying a context that is still current, and t_current would point at
    // freed memory.
    if (t_current == context) MakeContextCurrent(nullptr, nullptr);
    // The framebuffer belongs to the context and goes with it.
    eglDestroyContext(egl().display, context->context);
    delete context;
}

bool ContextsShareLists(HGLRC a, HGLRC b) { return a && b && a->shareRoot == b->shareRoot; }

void UseBackBuffer()
{
    if (t_current) glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

void ReadBackBuffer()
{
    if (t_current) glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void SwapDeviceBuffers(GLDevice* device)
{
    if (!device || !t_current) return;
    glFinish();
    // The framebuffer's own size counts here: SetSize may have given the device a new one since
    // the context was last made current.
    const int w = t_current->width, h = t_current->height;
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPopClientAttrib();
    std::vector<COLORREF> frame(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // GL stores the bottom row first and the frame the top row first: with h at 480, y 0 reads
        // row 479.
        const unsigned char* row = &rgba[static_cast<size_t>(h - 1 - y) * w * 4];
        for (int x = 0; x < w; ++x) frame[static_cast<size_t>(y) * w + x] = RGB(row[x * 4], row[x * 4 + 1], row[x * 4 + 2]);
    }
    if (device->Window() && IsWindow(device->Window())) {
        // A pending paint of the window would cover the frame: let it happen first.
        if (CWnd* w = CWnd::FromHandle(device->Window())) w->UpdateWindow();
        HDC dc = GetDC(device->Window());
        if (dc) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) SetPixel(dc, x, y, frame[static_cast<size_t>(y) * w + x]);
            ReleaseDC(device->Window(), dc);
        }
    }
    device->StoreFrame(std::move(frame));
}

}  // namespace QLNGL
