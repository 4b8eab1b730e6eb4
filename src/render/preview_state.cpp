#include "render/preview_state.h"

PreviewStateRecord PreviewState;

void CreatePalette() {
    PaletteObjects& p = PreviewState.Handles.Palette;
    p.TextFont = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    p.ToolBrushes[0] = CreateSolidBrush(RGB(255, 0, 0));
    p.ToolBrushes[1] = CreateSolidBrush(RGB(40, 255, 40));
    p.ToolBrushes[2] = CreateSolidBrush(RGB(50, 50, 255));
    p.ToolBrushes[3] = CreateSolidBrush(RGB(255, 255, 0));
    p.ToolPens[0] = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    p.ToolPens[1] = CreatePen(PS_SOLID, 1, RGB(40, 255, 40));
    p.ToolPens[2] = CreatePen(PS_SOLID, 1, RGB(50, 50, 255));
    p.ToolPens[3] = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    p.TravelPen = CreatePen(PS_SOLID, 1, RGB(80, 80, 80));
    p.TravelBrush = CreateSolidBrush(RGB(80, 80, 80));
    p.MarkerPen = CreatePen(PS_SOLID, 1, RGB(255, 100, 10));
    p.BlackBrush = CreateSolidBrush(RGB(0, 0, 0));
}

void SelectTextColours(HDC dc) {
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    SelectObject(dc, PreviewState.Handles.Palette.TextFont);
}
