// One whole repaint of the preview window and the measurement readout.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The window's background, which BeginPaint's erase fills with: the stock
// object of the window class's brush.
constexpr int WindowBackgroundBrush = BLACK_BRUSH;

LRESULT PaintFrame(HWND window);
void ShowMeasurement(int x, int y);

// The texts of the frame, composed exactly as drawn; exposed for the headless
// renderer and tests.
constexpr int ReadoutLength = 40;
// The status line into buffer (at least 256 bytes); returns its length.
int FormatStatusLine(char* buffer, int size);
// The readout for a mouse position into buffer (at least 160 bytes); returns
// its length. In thou: the window distance from the clicked pixel, cut to
// ReadoutLength characters. In mm and inch: the distance on the board from
// the mark (MeasureOnBoard), BoardReadoutLength characters or more.
int FormatReadout(char* buffer, int size, int x, int y);

// The board point under client pixel (x, y) becomes the mark the readout
// measures from in mm and inch (a left click).
void SetMeasureMark(int x, int y);
// The mark's client pixel: the plot origin's until a mark is set.
void MeasureMarkPixel(int64_t* x, int64_t* y);
// From the mark to the board point under client pixel (x, y), in thou of the
// board's own directions: dx along the script's X whether mirrored or not,
// dy up. The pointer is read on the pixels through the mark, so the mark's
// own pixel reads (0, 0) and each pixel is Scale thou; sums saturate.
void MeasureOnBoard(int x, int y, int64_t* dx, int64_t* dy);

// The row the no-board frame adds beside the readout, naming F1.
extern const char KeyPanelHint[];
