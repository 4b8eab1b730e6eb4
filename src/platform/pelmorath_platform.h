// What this platform layer offers beyond the Windows operations of win32.h:
// choosing a window backend, reaching a framebuffer and tracing drawing
// operations, and a batch of settings saved together. Only tools, tests,
// posix_main.cpp and settings/save_batch.h (away from Windows) include this
// header; the rest of the core never does.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win32.h"

// --- Framebuffers -----------------------------------------------------------

// A view of a 32-bit framebuffer: each pixel is 0x00RRGGBB, rows top to bottom,
// Stride pixels apart.
struct PlatformPixels {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    const uint32_t* Pixels = nullptr;
};

// A device context over a framebuffer of its own, cleared to black; for tests
// and tools that draw without a window. Delete it with DeleteMemoryDC.
HDC CreateMemoryDC(int width, int height);
void DeleteMemoryDC(HDC dc);

// The framebuffer a device context draws into (a memory DC's or a window's).
bool GetDCPixels(HDC dc, PlatformPixels* out);

// The client-area framebuffer of a window.
bool GetWindowPixels(HWND window, PlatformPixels* out);

// --- Drawing trace -----------------------------------------------------------

// While a file is set, every drawing operation (SelectObject, MoveToEx,
// LineTo, Ellipse, SetBkColor, SetTextColor, TextOutA, BeginPaint, EndPaint,
// GetDC, ReleaseDC) writes one line to it. nullptr stops the trace.
void SetDrawTrace(FILE* file);

// --- Window backends ----------------------------------------------------------

enum class WindowBackend {
    Offscreen,  // windows without a display: framebuffer, queue, context
    Sdl,        // a real window on the desktop through SDL2
};

// Chooses the backend for windows created from now on. Offscreen is the
// default. Answers false (and writes one line on the standard error stream)
// when the backend cannot start, e.g. no display for Sdl.
bool SelectWindowBackend(WindowBackend backend);

// --- Ending on signals -----------------------------------------------------------

// From now on SIGTERM, SIGINT and SIGHUP close every window as its close
// button does (a signal ignored at start stays ignored). False when a
// handler could not be installed.
bool CloseWindowsOnTerminationSignals();

// --- Settings store ----------------------------------------------------------

// From BeginRegistryBatch to the matching EndRegistryBatch, what
// RegSetValueExA and RegCreateKeyExA change is held by this process (its own
// reads see it; each call answers as if done) and lands in the store in one
// locked rewrite at the outermost end, applied in order to the store as it
// is then: a process ended before that changes nothing, and never part of
// the values. The batch is the whole process's, every thread's changes in
// it. EndRegistryBatch answers ERROR_SUCCESS, ERROR_ACCESS_DENIED when the
// store cannot be written (said on the standard error stream as any failed
// save), or ERROR_INVALID_PARAMETER without an open batch.
void BeginRegistryBatch();
LSTATUS EndRegistryBatch();

// Test-only hooks (the offscreen key state, a clean window layer, SDL
// events, the debugger output) are in platform/test_hooks.h.
