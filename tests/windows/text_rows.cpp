// text-rows WIDTH HEIGHT TEXT...: a window titled "Text rows" whose client
// area is WIDTHxHEIGHT of black with each TEXT drawn where the viewer draws
// its problem rows (the first at (10, 90), each next one 20 pixels lower),
// in the same font and amber, through the same system calls. The Windows
// tests compare the viewer's rows with these, so both sides' glyphs come
// from the one font engine of the system under test. It ends when closed.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Rows;
HFONT Font = nullptr;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            SelectObject(dc, Font);
            SetBkColor(dc, RGB(0, 0, 0));
            SetTextColor(dc, RGB(255, 176, 0));
            int y = 90;
            for (const std::string& row : Rows) {
                TextOutA(dc, 10, y, row.c_str(), static_cast<int>(row.size()));
                y += 20;
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) return 2;
    for (int i = 3; i < argc; ++i) Rows.emplace_back(argv[i]);
    Font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");

    WNDCLASSA type{};
    type.lpfnWndProc = Procedure;
    type.hInstance = GetModuleHandleA(nullptr);
    type.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.lpszClassName = "TextRows";
    if (RegisterClassA(&type) == 0) return 1;
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const HWND window = CreateWindowA("TextRows", "Text rows", WS_OVERLAPPEDWINDOW, 10, 10,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                      nullptr, type.hInstance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
