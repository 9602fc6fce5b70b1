// Locks, contexts and back-ups of a scene.
#include "glview/gl_scene.h"

#include <GL/glu.h>
#include <atomic>
#include <cstdlib>

namespace QLNGL {

// Lets several threads draw one scene, each through a context of its own that shares display lists
// with the one in slot 0. Threads are numbered from 1, as a slot with thread 0 counts as free.
// CreatePrimary fills slot 0 and has to come first; after that a GLStep takes the GL mutex and the
// scene's lock, and its MakeCurrent finds or creates the calling thread's context. Pictures of the
// back buffer can be kept in memory and drawn back, which saves a rendering while the viewport's
// size stays the same.
DWORD GLThreadId()
{
    static std::atomic<DWORD> next{1};
    thread_local DWORD id = next++;
    return id;
}

Mutex& GLMutex()
{
    Mutex* m = opengl_mutex();
    if (!m) throw new SyncException("The OpenGL mutex could not be made");
    return *m;
}

Semaphore& GLTimerSemaphore()
{
    Semaphore* s = opengl_timer_semaphore();
    if (!s) throw new SyncException("The OpenGL timer semaphore could not be made");
    return *s;
}

// The body runs with both locks held, and MakeCurrent takes them again, so each must allow its
// owner to re-enter.
GLStep::GLStep(CGL* scene) : gl_(&GLMutex(), true), scene_(&scene->SceneLock(), true) { scene->MakeCurrent(); }

CGL::CGL() : sceneLock(false, nullptr) {}

CGL::~CGL()
{
    delete palette;
    for (int i = 0; i < kContextSlots; ++i) ReleaseContext(i);
    std::free(colourBackup);
    std::free(selectionBackup);
}

bool CGL::CreatePrimary(GLDevice* dc)
{
    deviceContext = dc;
    if (dc && dc->ColourBits() <= 8 && !palette) palette = MakeRGB332Palette();
    CreateContext(0, GLThreadId(), dc);
    return slots[0].context != nullptr;
}

void CGL::MakeCurrent()
{
    SingleLock gl(&GLMutex(), true);
    SingleLock scene(&sceneLock, true);
    if (palette && !foreignDC && deviceContext) {
        CPalette* before = deviceContext->SelectPalette(palette, false);
        // Our own palette is not remembered as the earlier one, or a second call would lose what
        // ReleaseAll has to put back.
        if (before != palette) savedPalette = before;
        deviceContext->RealizePalette();
    }
    const DWORD me = GLThreadId();
    int i = 0;
    while (i < kContextSlots && slots[i].threadId != me && slots[i].threadId != 0) ++i;
    const bool found = i < kContextSlots && slots[i].threadId == me;
    if (!found) {
        // Slot 0 being free means CreatePrimary has not succeeded, and running past the end means
        // the slots all belong to other threads. Either way no context is made current.
        if (i < 1 || i >= kContextSlots) return;
        CreateContext(i, me, deviceContext);
        if (!slots[i].context) return;
        ContextsShareLists(slots[0].context, slots[i].context);
    }
    ContextSlot& s = slots[i];
    if (!s.context || !deviceContext) return;
    if (s.context != CurrentRenderContext()) {
        MakeContextCurrent(deviceContext, s.context);
        currentSlot = &s;
    } else {
        // Keep the framebuffer in step with the device's size.
        MakeContextCurrent(deviceContext, s.context);
    }
}

void CGL::ReleaseContext(int slot)
{
    if (slot < 0 || slot >= kContextSlots || !slots[slot].context) return;
    SingleLock gl(&GLMutex(), true);
    if (CurrentRenderContext() == slots[slot].context) MakeContextCurrent(nullptr, nullptr);
    DeleteRenderContext(slots[slot].context);
    slots[slot].context = nullptr;
    if (currentSlot == &slots[slot]) currentSlot = nullptr;
}

void CGL::CreateContext(int slot, DWORD threadId, GLDevice* dc)
{
    if (slot < 0 || slot >= kContextSlots) return;
    SingleLock gl(&GLMutex(), true);
    ReleaseContext(slot);
    HGLRC c = CreateRenderContext(dc, slot == 0 ? nullptr : slots[0].context);
    if (!c) return;
    // Being current once builds the framebuffer at the device's size. The thread is left with no
    // current context, so MakeCurrent has to follow.
    MakeContextCurrent(dc, c);
    MakeContextCurrent(nullptr, nullptr);
    // Set on success alone: a failed creation leaves a free slot free, so the next MakeCurrent
    // tries again.
    slots[slot].context = c;
    slots[slot].threadId = threadId;
}

void CGL::ReleaseAll()
{
    SingleLock gl(&GLMutex(), true);
    if (deviceContext && palette && deviceContext->SelectedPalette() == palette)
        deviceContext->SelectPalette(savedPalette, false);
    savedPalette = nullptr;
    delete palette;
    palette = nullptr;
    for (int i = 0; i < kContextSlots; ++i) ReleaseContext(i);
    if (!foreignDC) delete deviceContext;
    deviceContext = nullptr;
    std::free(colourBackup);
    std::free(selectionBackup);
    // Cleared so that the destructor, or a second call, frees nothing twice.
    colourBackup = selectionBackup = nullptr;
    colourBackupWidth = colourBackupHeight = selectionBackupWidth = selectionBackupHeight = 0;
}

int CGL::Resize(int width, int height)
{
    if (width < 1 || height < 1) return 0;
    GLStep step(this);
    return DoResize(width, height);
}

int CGL::Draw(int pass)
{
    GLStep step(this);
    const int result = DoDraw(pass);
    glFlush();
    return result;
}

int CGL::DrawLit(int pass)
{
    GLStep step(this);
    const int result = DoDrawLit(pass);
    glFlush();
    return result;
}

void CGL::Present()
{
    // Takes no lock itself: a context must already be current on this thread, or SwapDeviceBuffers
    // returns without storing a frame.
    if (doubleBuffered) SwapDeviceBuffers(deviceContext);
}

void CGL::backup(unsigned char*& buffer, int& width, int& height)
{
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    if (v[2] != width || v[3] != height) {
        std::free(buffer);
        buffer = nullptr;
        width = height = 0;
    }
    if (!buffer) {
        if (v[2] < 1 || v[3] < 1) return;
        width = v[2];
        height = v[3];
        // Four bytes a pixel, so 640 by 480 takes 1,228,800; pixelFormat has to be a format of
        // four components.
        buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height * 4));
        if (!buffer) {
            width = height = 0;
            return;
        }
    }
    glPushAttrib(GL_PIXEL_MODE_BIT);
    ReadBackBuffer();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(v[0], v[1], width, height, pixelFormat, GL_UNSIGNED_BYTE, buffer);
    glPopClientAttrib();
    glPopAttrib();
}

bool CGL::restore(unsigned char*& buffer, int& width, int& height, GLbitfield mask)
{
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    auto forget = [&] {
        std::free(buffer);
        buffer = nullptr;
        width = height = 0;
    };
    if (v[2] != width || v[3] != height) {
        forget();
        return false;
    }
    if (!buffer) return false;
    GLStep step(this);
    // Read again because GLStep may have switched to a context with a viewport of its own.
    glGetIntegerv(GL_VIEWPORT, v);
    if (v[2] != width || v[3] != height) {
        forget();
        return false;
    }
    glPushAttrib(mask);
    UseBackBuffer();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // A raster position of (0, 0) needs a projection onto the viewport's pixels.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, width, 0, height);
    glRasterPos2i(0, 0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPushAttrib(GL_ENABLE_BIT);
    // With the test off every pixel is written and the depth buffer stays as it was, which
    // PickPoint reads after a restore.
    glDisable(GL_DEPTH_TEST);
    glDrawPixels(width, height, pixelFormat, GL_UNSIGNED_BYTE, buffer);
    glPopAttrib();
    glPopClientAttrib();
    // Still in projection mode, so this pops the projection; the model view goes last and stays
    // the chosen mode.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glPopMatrix();
    return true;
}

void CGL::BackupColour() { backup(colourBackup, colourBackupWidth, colourBackupHeight); }
bool CGL::RestoreColour() { return restore(colourBackup, colourBackupWidth, colourBackupHeight, GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT); }

void CGL::BackupSelection()
{
    OutputDebugStringA("Backup Selection Buffers\n");
    backup(selectionBackup, selectionBackupWidth, selectionBackupHeight);
}

bool CGL::RestoreSelection()
{
    // False means nothing was kept or the size differs, and PickPoint then draws the selection
    // pass.
    return restore(selectionBackup, selectionBackupWidth, selectionBackupHeight, GL_COLOR_BUFFER_BIT);
}

}  // namespace QLNGL
