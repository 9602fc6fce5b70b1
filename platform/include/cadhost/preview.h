// Preview pictures of drawing files.
#pragma once
#include "cadhost/windows.h"

// Draws the preview of the drawing file path into the window's pixels: the file's lines, arcs,
// circles, polylines and points, black on white, fitted into the window's client area with a
// margin. "NAME.dwg" is read from "NAME.dxf" beside it, the name matched without letter case.
// false (the window untouched) when the file cannot be read or holds nothing a preview shows.
// background null: white.
bool acdbDisplayPreviewFromDwg(const char* path, HWND window, const COLORREF* background = nullptr);
