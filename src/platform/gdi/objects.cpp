// Drawing objects: CreatePen, CreateSolidBrush, GetStockObject, SelectObject,
// DeleteObject, and the table of live objects behind their handles.
//
// Provides: solid pens (and PS_NULL), solid brushes (and NULL_BRUSH), the
// stock white/grey/black brushes and white/black/null pens, a stock system
// font, selection of any kind with the previous object of that kind returned.
// Leaves out: pen widths other than one pixel (a wider pen draws one pixel
// wide), dashed and dotted styles (drawn solid), hatched and pattern brushes,
// palettes and palette-relative colours (the high byte of a COLORREF is
// dropped), regions and bitmaps as selectable objects.
#include <memory>
#include <new>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"

namespace pelmorath::gdi {
namespace {

constexpr COLORREF kColourMask = 0x00FFFFFFu;

GdiObject MakeStock(ObjectKind kind, COLORREF colour, bool hollow) {
    GdiObject object;
    object.Kind = kind;
    object.Colour = colour;
    object.PenStyle = hollow && kind == ObjectKind::Pen ? PS_NULL : PS_SOLID;
    object.Hollow = hollow;
    object.Stock = true;
    return object;
}

constexpr int kStockCount = 9;

// Indexed by the stock object numbers WHITE_BRUSH (0) .. NULL_PEN (8). Like
// the table of made objects, never destroyed: contexts may point at them
// until the very end of the process.
GdiObject* StockTable() {
    static GdiObject* table = new GdiObject[kStockCount]{
        MakeStock(ObjectKind::Brush, RGB(255, 255, 255), false),  // WHITE_BRUSH
        MakeStock(ObjectKind::Brush, RGB(192, 192, 192), false),  // LTGRAY_BRUSH
        MakeStock(ObjectKind::Brush, RGB(128, 128, 128), false),  // GRAY_BRUSH
        MakeStock(ObjectKind::Brush, RGB(64, 64, 64), false),     // DKGRAY_BRUSH
        MakeStock(ObjectKind::Brush, RGB(0, 0, 0), false),        // BLACK_BRUSH
        MakeStock(ObjectKind::Brush, RGB(0, 0, 0), true),         // NULL_BRUSH
        MakeStock(ObjectKind::Pen, RGB(255, 255, 255), false),    // WHITE_PEN
        MakeStock(ObjectKind::Pen, RGB(0, 0, 0), false),          // BLACK_PEN
        MakeStock(ObjectKind::Pen, RGB(0, 0, 0), true),           // NULL_PEN
    };
    return table;
}

// Objects made by NewObject, by handle. Handles are looked up here before
// anything is read through them, so a stale or made-up handle is harmless.
std::unordered_map<const void*, std::unique_ptr<GdiObject>>& Made() {
    static auto* made = new std::unordered_map<const void*, std::unique_ptr<GdiObject>>;
    return *made;
}

void TraceSelect(const GdiObject* object, bool known) {
    if (!TraceOn()) return;
    if (object == nullptr) {
        Trace(known ? "SelectObject null" : "SelectObject invalid");
        return;
    }
    switch (object->Kind) {
    case ObjectKind::Pen:
        Trace("SelectObject pen %u %u %u", unsigned(GetRValue(object->Colour)),
              unsigned(GetGValue(object->Colour)), unsigned(GetBValue(object->Colour)));
        break;
    case ObjectKind::Brush:
        Trace("SelectObject brush %u %u %u", unsigned(GetRValue(object->Colour)),
              unsigned(GetGValue(object->Colour)), unsigned(GetBValue(object->Colour)));
        break;
    case ObjectKind::Font:
        Trace("SelectObject font");
        break;
    }
}

}  // namespace

GdiObject* SystemFont() {
    static GdiObject* font = [] {
        auto* object = new GdiObject;
        object->Kind = ObjectKind::Font;
        object->Stock = true;
        object->Weight = FW_NORMAL;
        return object;
    }();
    return font;
}

HGDIOBJ NewObject(const GdiObject& object) {
    try {
        auto copy = std::make_unique<GdiObject>(object);
        copy->Stock = false;
        GdiObject* raw = copy.get();
        Made().emplace(raw, std::move(copy));
        return ToHandle(raw);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

GdiObject* ObjectFromHandle(HGDIOBJ handle) {
    if (handle == nullptr) return nullptr;
    GdiObject* stock = StockTable();
    for (int i = 0; i < kStockCount; ++i) {
        if (handle == ToHandle(&stock[i])) return &stock[i];
    }
    if (handle == ToHandle(SystemFont())) return SystemFont();
    auto& made = Made();
    auto found = made.find(handle);
    return found == made.end() ? nullptr : found->second.get();
}

}  // namespace pelmorath::gdi

using namespace pelmorath::gdi;

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    (void)width;  // every pen is one pixel wide
    // PS_SOLID .. PS_INSIDEFRAME; the dashed styles draw solid.
    if (style < PS_SOLID || style > 6) return nullptr;
    GdiObject pen;
    pen.Kind = ObjectKind::Pen;
    pen.Colour = colour & kColourMask;
    pen.PenStyle = style;
    pen.Hollow = style == PS_NULL;
    return static_cast<HPEN>(NewObject(pen));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    GdiObject brush;
    brush.Kind = ObjectKind::Brush;
    brush.Colour = colour & kColourMask;
    return static_cast<HBRUSH>(NewObject(brush));
}

HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= kStockCount) return nullptr;
    return ToHandle(&StockTable()[index]);
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    GdiObject* selected = ObjectFromHandle(object);
    TraceSelect(selected, object == nullptr);
    DeviceContext* context = FromHandle(dc);
    if (context == nullptr || selected == nullptr) return nullptr;
    GdiObject** slot = nullptr;
    switch (selected->Kind) {
    case ObjectKind::Pen: slot = &context->Pen; break;
    case ObjectKind::Brush: slot = &context->Brush; break;
    case ObjectKind::Font: slot = &context->Font; break;
    }
    GdiObject* previous = *slot;
    *slot = selected;
    return previous ? ToHandle(previous) : nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    GdiObject* found = ObjectFromHandle(object);
    if (found == nullptr) return FALSE;
    if (found->Stock) return TRUE;  // stock objects live for ever
    // An object still selected somewhere stays, so no context is left
    // pointing at freed memory.
    if (SelectedAnywhere(found)) return FALSE;
    Made().erase(object);
    return TRUE;
}
