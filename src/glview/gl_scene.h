// The scene's rendering part: the module-wide GL locks, one rendering context per drawing thread
// (up to ten, display lists shared with the first), the double-buffer swap, the colour and
// selection back-ups, and the virtual interface through which the view asks what and how to draw.
#pragma once

#include "glview/gl_context.h"
#include "util/locks.h"

#include <GL/gl.h>

namespace QLNGL {

// The module-wide GL mutex and timer semaphore (util/locks.h); throw when they could not be made.
Mutex& GLMutex();
Semaphore& GLTimerSemaphore();

// The calling thread's id for the context slots (never 0; the window model has one thread id).
DWORD GLThreadId();

constexpr int kContextSlots = 10;

struct ContextSlot {
    HGLRC context = nullptr;
    DWORD threadId = 0;
};

class CGL {
public:
    CGL();
    virtual ~CGL();
    CGL(const CGL&) = delete;
    CGL& operator=(const CGL&) = delete;

    void MakeCurrent();
    void ReleaseContext(int slot);
    void CreateContext(int slot, DWORD threadId, GLDevice* dc);
    void ReleaseAll();
    int Resize(int width, int height);
    int Draw(int pass);
    int DrawLit(int pass);
    void Present();
    void BackupColour();
    bool RestoreColour();
    void BackupSelection();
    bool RestoreSelection();

    // Drawing interface (colours are COLORREF 0x00BBGGRR; flags nonzero for on).
    virtual int DoResize(int width, int height) = 0;
    virtual int DoDraw(int pass) = 0;
    virtual int DoDrawLit(int pass) = 0;
    virtual void GetPlanExtents(double* xmin, double* xmax, double* ymin, double* ymax) = 0;
    virtual void GetExtents(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax) = 0;
    virtual void BeginExtentsBox() = 0;
    virtual void EndExtentsBox() = 0;
    virtual short GetGridUnits() = 0;
    virtual short GetGridDecimals() = 0;
    virtual COLORREF GetBackgroundColour() = 0;
    virtual int GetShowAxes() = 0;
    virtual short GetAxesCorner() = 0;
    virtual int GetAxesSize() = 0;
    virtual int GetShowExtents() = 0;
    virtual float GetExtentsLineWidth() = 0;
    virtual COLORREF GetExtentsColour() = 0;
    virtual int GetShowGrid() = 0;
    virtual double GetGridMajorWidth() = 0;
    virtual COLORREF GetGridMajorColour() = 0;
    virtual double GetGridMinorWidth() = 0;
    virtual COLORREF GetGridMinorColour() = 0;
    virtual int GetShowCompass() = 0;
    virtual float GetCompassLineWidth() = 0;
    virtual COLORREF GetCompassColour() = 0;
    virtual int GetShowPivot() = 0;
    virtual float GetPivotSize() = 0;
    virtual COLORREF GetPivotColour() = 0;
    virtual int GetShowPick() = 0;
    virtual float GetPickSize() = 0;
    virtual COLORREF GetPickColour() = 0;
    virtual int GetShowLegends() = 0;
    virtual int GetLighting() = 0;
    virtual void GetLightPosition(float* x, float* y, float* z, float* w) = 0;
    virtual COLORREF GetAmbient() = 0;
    virtual COLORREF GetDiffuse() = 0;
    virtual COLORREF GetSpecular() = 0;

    // Set-up by the code that creates the scene: the device, the primary context in slot 0, and
    // a palette only when the device's visual has 8 bits of colour or fewer (never for the
    // true-colour visual of the headless contexts).
    bool CreatePrimary(GLDevice* dc);
    GLDevice* Device() const { return deviceContext; }
    const ContextSlot& Slot(int i) const { return slots[i]; }
    const ContextSlot* CurrentSlot() const { return currentSlot; }
    Mutex& SceneLock() { return sceneLock; }
    CPalette* Palette() const { return palette; }

protected:
    Mutex sceneLock;
    GLDevice* deviceContext = nullptr;
    CPalette* palette = nullptr;
    ContextSlot* currentSlot = nullptr;
    ContextSlot slots[kContextSlots];
    CPalette* savedPalette = nullptr;
    int doubleBuffered = 1;
    int foreignDC = 1;
    unsigned char* colourBackup = nullptr;
    unsigned char* selectionBackup = nullptr;
    GLenum pixelFormat = GL_RGBA;
    int colourBackupWidth = 0, colourBackupHeight = 0;
    int selectionBackupWidth = 0, selectionBackupHeight = 0;

private:
    void backup(unsigned char*& buffer, int& width, int& height);
    bool restore(unsigned char*& buffer, int& width, int& height, GLbitfield mask);
};

// Both locks for a GL step, GL mutex first, then MakeCurrent.
class GLStep {
public:
    explicit GLStep(CGL* scene);
    GLStep(const GLStep&) = delete;
    GLStep& operator=(const GLStep&) = delete;

private:
    SingleLock gl_;
    SingleLock scene_;
};

}  // namespace QLNGL
