// Drawing objects: CreatePen, CreateSolidBrush, GetStockObject, SelectObject,
// DeleteObject, and the pool of live objects behind their handles.
//
// Provides: solid pens (and PS_NULL), solid brushes (and NULL_BRUSH), the
// stock white/grey/black brushes and white/black/null pens, a stock system
// font, selection of any kind with the previous object of that kind returned;
// handles checked in constant time (an object's handle is its address inside
// one fixed pool), so any made-up handle is refused without being read.
// Leaves out: pen widths other than one pixel (a wider pen draws one pixel
// wide), dashed and dotted styles (drawn solid), hatched and pattern brushes,
// palettes and palette-relative colours (the high byte of a COLORREF is
// dropped), regions and bitmaps as selectable objects, more live objects at
// once than the pool holds (creating one more fails, as it does when a
// process reaches its handle quota).
#include <cstddef>
#include <new>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"

namespace pelmorath::gdi {
namespace {

constexpr COLORREF ColourMask = 0x00FFFFFFu;

constexpr int StockCount = 9;  // WHITE_BRUSH (0) .. NULL_PEN (8)
constexpr size_t SystemFontSlot = StockCount;

GdiObject MakeStock(ObjectKind kind, COLORREF colour, bool hollow) {
    GdiObject object;
    object.Kind = kind;
    object.Colour = colour;
    object.Pixel = PixelOf(object.Colour);
    object.PenStyle = hollow && kind == ObjectKind::Pen ? PS_NULL : PS_SOLID;
    object.Hollow = hollow;
    object.Stock = true;
    return object;
}

// The stock objects and the system font take the first slots, once.
bool MakeStockObjects() {
    const GdiObject stock[StockCount] = {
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
    for (const GdiObject& object : stock) Objects.Make(object);
    GdiObject font;
    font.Kind = ObjectKind::Font;
    font.Stock = true;
    font.Weight = FW_NORMAL;
    Objects.Make(font);
    return true;
}

// Every way to a handle passes here first, so the stock objects hold the
// first slots whatever is made first.
void EnsureStockObjects() {
    static const bool made = MakeStockObjects();
    (void)made;
}

void TraceSelect(const GdiObject* object, bool known) {
    if (!Tracing()) return;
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

ObjectPool Objects;

GdiObject* SystemFont() {
    EnsureStockObjects();
    return Objects.At(SystemFontSlot);
}

HGDIOBJ NewObject(const GdiObject& object) {
    EnsureStockObjects();
    try {
        GdiObject* made = Objects.Make(object);
        if (made == nullptr) return nullptr;  // the pool is full
        made->Stock = false;
        return ToHandle(made);
    } catch (const std::bad_alloc&) {  // a font's face name
        return nullptr;
    }
}


}  // namespace pelmorath::gdi

using namespace pelmorath::gdi;

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    (void)width;  // every pen is one pixel wide
    // PS_SOLID .. PS_INSIDEFRAME; the dashed styles draw solid.
    if (style < PS_SOLID || style > 6) return nullptr;
    GdiObject pen;
    pen.Kind = ObjectKind::Pen;
    pen.Colour = colour & ColourMask;
    pen.Pixel = PixelOf(pen.Colour);
    pen.PenStyle = style;
    pen.Hollow = style == PS_NULL;
    return static_cast<HPEN>(NewObject(pen));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    GdiObject brush;
    brush.Kind = ObjectKind::Brush;
    brush.Colour = colour & ColourMask;
    brush.Pixel = PixelOf(brush.Colour);
    return static_cast<HBRUSH>(NewObject(brush));
}

HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= StockCount) return nullptr;
    // The objects are made by the first call of all, so this one finds
    // them in their slots (a plain check: every move asks for a stock pen).
    static bool made = false;
    if (!made) {
        EnsureStockObjects();
        made = true;
    }
    return ToHandle(Objects.At(size_t(index)));
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    GdiObject* selected = LiveObject(object);
    TraceSelect(selected, object == nullptr);
    DeviceContext* context = LiveContext(dc);
    if (context == nullptr || selected == nullptr) return nullptr;
    // The context's selection of the object's kind, in ObjectKind order.
    static constexpr GdiObject* DeviceContext::*Slots[] = {&DeviceContext::Pen, &DeviceContext::Brush,
                                                             &DeviceContext::Font};
    static_assert(int(ObjectKind::Pen) == 0 && int(ObjectKind::Brush) == 1 && int(ObjectKind::Font) == 2);
    GdiObject*& slot = context->*Slots[static_cast<int>(selected->Kind)];
    GdiObject* const previous = slot;
    slot = selected;
    return previous ? ToHandle(previous) : nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    const size_t index = Objects.IndexOf(object);
    if (index == ObjectPool::Slots) return FALSE;
    const GdiObject* found = Objects.At(index);
    if (found->Stock) return TRUE;  // stock objects live for ever
    // An object still selected somewhere stays, so no context is left
    // pointing at freed memory.
    if (SelectedAnywhere(found)) return FALSE;
    Objects.Destroy(index);
    return TRUE;
}
