// The one process-wide record of the viewer and its palette.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct PaletteObjects {
    HFONT TextFont = nullptr;
    HBRUSH ToolBrushes[4] = {};
    HPEN ToolPens[4] = {};
    HPEN TravelPen = nullptr;
    HBRUSH TravelBrush = nullptr;
    HPEN MarkerPen = nullptr;
    HBRUSH BlackBrush = nullptr;
};

struct PreviewStateRecord {
    // View settings (the first five and TravelMoves are kept between runs).
    int Scale = 1;  // thou per pixel, at least 1
    int XOffset = 0;
    int YOffset = 0;
    int XDrillOffset = 0;
    int YDrillOffset = 0;
    int Mirrored = 1;
    int Painting = 0;
    int TravelMoves = 1;  // draw the travel (grey) moves

    // Plot state, rebuilt by every repaint. The pen, in thou, is a sum of
    // 32-bit values and held in 64 bits so that it never wraps.
    int64_t PenX = 0;
    int64_t PenY = 0;
    int LastX = 0;
    int LastY = 0;
    double MinX = 0.0;
    double MinY = 0.0;
    int WireStart = 0;
    int Milling = 0;
    int TotalDisplacement = 0;
    int MilledLength = 0;
    int ToolIndex = 0;
    HPEN HolePen = nullptr;
    HBRUSH HoleBrush = nullptr;
    int MarkDrillStart = 0;

    // Measurement readout.
    int AnchorX = 0;
    int AnchorY = 0;
    int MouseX = 0;
    int MouseY = 0;

    // Inputs and platform handles.
    char ScriptPath[260] = {};
    HINSTANCE InstanceHandle = nullptr;
    HWND WindowHandle = nullptr;
    HDC DrawTarget = nullptr;
    PaletteObjects Palette;
};

extern PreviewStateRecord PreviewState;

// Creates the palette's pens, brushes and font, in their fixed order.
void CreatePalette();