// The one header through which the core reaches the platform.
//
// On Windows it is the real <windows.h>. Everywhere else it declares our own
// small layer: the types, constants and operations that the viewer calls, with
// the names and values that Windows gives them. Only what the core calls is
// here; no other part of the Windows interface is provided.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Dropped files (DragAcceptFiles, WM_DROPFILES), which the lean header leaves out.
#include <shellapi.h>

#else

#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef int16_t SHORT;
// Fixed 32-bit width matters here: where long has 64 bits, the Windows definition (unsigned long)
// would change struct layouts and flag arithmetic.
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef int INT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
// Pointer-sized, so that a message can carry a handle: BeginPaint passes its HDC to WM_ERASEBKGND
// this way.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Sixteen bits are enough because RegisterClassExA numbers classes from 0xC000 and refuses once
// 0x3FFF exist; the last atom is 0xFFFE.
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define TRUE 1
#define FALSE 0

// Opaque handles, each its own type so they cannot be mixed up.
#define PELMORATH_DECLARE_HANDLE(name) \
    struct name##__;                   \
    typedef struct name##__* name
// A handle points to a struct that has no definition, so it can be compared and passed on but not
// dereferenced. Window handles are plain numbers: the first is 0x10010, and each created window
// adds 0x10.
PELMORATH_DECLARE_HANDLE(HWND);
PELMORATH_DECLARE_HANDLE(HDC);
PELMORATH_DECLARE_HANDLE(HPEN);
PELMORATH_DECLARE_HANDLE(HBRUSH);
PELMORATH_DECLARE_HANDLE(HFONT);
PELMORATH_DECLARE_HANDLE(HINSTANCE);
PELMORATH_DECLARE_HANDLE(HKEY);
PELMORATH_DECLARE_HANDLE(HICON);
PELMORATH_DECLARE_HANDLE(HMENU);
PELMORATH_DECLARE_HANDLE(HDROP);
#undef PELMORATH_DECLARE_HANDLE
typedef HICON HCURSOR;
// As void*, it accepts a pen, brush or font without a cast; going back to the specific type needs
// one.
typedef void* HGDIOBJ;
typedef HKEY* PHKEY;
typedef void* HANDLE;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

// The right and bottom edges are exclusive: a 640 by 480 client area is {0, 0, 640, 480}, and its
// last pixel is (639, 479). A rectangle with left >= right or top >= bottom counts as empty.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct SIZE {
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// BeginPaint zeroes the whole struct, then sets hdc, fErase and rcPaint. fErase is TRUE when an
// erase was due and the window procedure answered 0, which leaves the background to the caller.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Registration fails with 0 unless cbSize is exactly sizeof(WNDCLASSEXA), lpfnWndProc is set and
// lpszClassName is a real, non-empty string not yet registered. Names are compared without regard
// to case. The extra byte counts, icons and menu name are not taken over.
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Either a brush handle or a small number, the system colour index plus one. BrushPixel reads
    // values up to 31 as the latter: 6 gives index 5, which is white. Null means no erasing.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Times of files: 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    // The 64-bit value is (high << 32) | low. Combine the halves by arithmetic, since this struct
    // is aligned to just 4 bytes.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* PFILETIME;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The BYTE casts wrap each part,
// so 256 becomes 0 and does not spill into the next colour.
#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
// The result is unsigned. A signed coordinate packed in a message needs a cast to short, or -1
// reads as 65535.
#define LOWORD(l) ((WORD)(((ULONG_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((ULONG_PTR)(l)) >> 16) & 0xffff))
// Packs a 16-bit number into a pointer. IsAtom recognises it by its value below 0x10000, so it
// must not be read as a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
// Sent by DestroyWindowRecord while the handle can still be looked up; the record leaves the live
// table afterwards.
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
// A handler has to call BeginPaint, which is what empties the update region. DefWindowProcA does
// so for procedures that pass the message on.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
// Goes to the window losing the capture, with the new holder in lParam, or 0 after ReleaseCapture.
#define WM_CAPTURECHANGED 0x0215
#define WM_DROPFILES 0x0233

#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010

#define WHEEL_DELTA 120
// The cast to short restores the sign: a high word of 0xFF88 gives -120, one notch backwards.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))

// Extended window styles.
#define WS_EX_ACCEPTFILES 0x00000010L

// WM_QUERYENDSESSION and WM_ENDSESSION: why the session ends.
#define ENDSESSION_CRITICAL 0x40000000
#define ENDSESSION_LOGOFF 0x80000000

// Compare after masking wParam with 0xFFF0, as DefWindowProcA does, because the low four bits may
// be in use: 0xF063 still means close.
#define SC_CLOSE 0xF060

// Virtual-key codes.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// Function keys are consecutive, so F4 is 0x70 + 3 = 0x73.
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
// The same value as SW_SHOWMAXIMIZED, so a switch can hold just one of the two as a case label.
#define SW_MAXIMIZE 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
// Undoes one state at a time: a window minimised while maximised comes back maximised, and a
// second restore returns it to normal size.
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000

// Zero, so it cannot be tested for with a bitwise and.
#define WS_OVERLAPPED 0x00000000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_THICKFRAME 0x00040000L
#define WS_SYSMENU 0x00080000L
// Two bits together; test for it by comparing the masked style with the whole value.
#define WS_CAPTION 0x00C00000L
// CreateWindowExA removes this bit from the stored style and calls ShowWindow instead, so the
// stored style does not tell whether a window is visible.
#define WS_VISIBLE 0x10000000L

#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Drawing.
#define PS_SOLID 0
#define PS_NULL 5

// These are indexes for GetStockObject, not handles; WHITE_BRUSH passed as a handle would be null.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

#define FW_NORMAL 400
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

// Cannot clash with a colour built by RGB, whose top byte is zero.
#define CLR_INVALID 0xFFFFFFFF

// GetClipBox: what the clip holds (0 when the context is not valid).
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// Registry.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
// Shares bit 0x20000 with KEY_READ, so a nonzero "access & KEY_WRITE" does not prove write access;
// test KEY_SET_VALUE.
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Registry functions return the error code itself, so success is zero and a bare truth test reads
// backwards.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L

// Files.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

// gdi32
HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
HGDIOBJ WINAPI GetStockObject(int index);
// Returns the object selected before. Put it back before deleting your own, since the window's
// context outlives the repaint.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);
BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
int WINAPI GetClipBox(HDC dc, LPRECT rect);
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);

// user32
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
// Parent, menu, instance and param are ignored. An x of INT32_MIN places the window at 0, 0; a
// width of INT32_MIN gives 640 by 480, whatever height says.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
// Returns whether the window was visible before, not whether the call worked. Commands outside 0
// to 11 also give FALSE.
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI IsZoomed(HWND window);
// A null window invalidates every live window, and a null rect the whole client area. Other
// rectangles are cut to the client area, and an erase request stays set until BeginPaint.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Returns null if the window is destroyed by its own WM_ERASEBKGND handler, so check the result
// before drawing.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
SHORT WINAPI GetAsyncKeyState(int key);
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture(void);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// shell32
void WINAPI DragAcceptFiles(HWND window, BOOL accept);
UINT WINAPI DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size);
void WINAPI DragFinish(HDROP drop);

// advapi32
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access,
                               const LPSECURITY_ATTRIBUTES security, PHKEY result,
                               LPDWORD disposition);
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataSize);
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD dataSize);
// On Windows nameLength is both input and output: reset it to the buffer size before each call, or
// a short name shrinks the room for the next.
LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime);
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS WINAPI RegCloseKey(HKEY key);

// kernel32
void WINAPI Sleep(DWORD milliseconds);
void WINAPI OutputDebugStringA(LPCSTR text);
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creation, DWORD flags,
                          HANDLE templateFile);
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
BOOL WINAPI CloseHandle(HANDLE object);
// On Windows a result at or above bufferLength is the size needed, including the terminator, and
// not a written path.
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);

// The program's entry point, called by the start-up code with the command-line tail.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#endif
