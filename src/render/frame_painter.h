// One whole repaint of the preview window and the measurement readout.
#pragma once

#include "platform/win32.h"

LRESULT PaintFrame(HWND window);
void ShowMeasurement(int x, int y);

// The texts of the frame, composed exactly as drawn; exposed for the headless
// renderer and tests.
constexpr int ReadoutLength = 40;
// The status line into buffer (at least 256 bytes); returns its length.
int FormatStatusLine(char* buffer, int size);
// The readout for a mouse position into buffer (at least 128 bytes), already
// cut to ReadoutLength characters; returns its length.
int FormatReadout(char* buffer, int size, int x, int y);
