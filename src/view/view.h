// The view as a value: what the picture is drawn with and what the settings
// keep between runs. The picture (render/) and the store (settings/) both
// know it; it knows neither.
#pragma once

#include <cstddef>

struct View {
    int Scale = 1;  // thou per pixel, at least 1
    int XOffset = 0;  // the pan, in pixels
    int YOffset = 0;
    int XDrillOffset = 0;  // the drill pattern's shift, in thou
    int YDrillOffset = 0;
    int Mirrored = 1;  // every run starts mirrored: not kept between runs
    int TravelMoves = 1;  // draw the travel (grey) moves
    int Units = 0;  // of the status line and the readout: 0 thou, 1 mm, 2 inch (render/units.h)

    bool operator==(const View&) const = default;
};

// A value kept between runs: its name in the store and its field. A value
// newer than the store's first ones may be written only once it differs from
// its default or the store already holds it, so that the store of a user
// who never touched it stays as an older viewer wrote it.
struct StoredViewField {
    const char* Name;
    int View::*Field;
    bool WrittenAtItsDefault = true;
};

// The kept values in the order they are loaded and saved.
inline constexpr StoredViewField StoredViewFields[] = {
    {"XOffset", &View::XOffset},
    {"YOffset", &View::YOffset},
    {"XDrillOffset", &View::XDrillOffset},
    {"YDrillOffset", &View::YDrillOffset},
    {"Scale", &View::Scale},
    {"TravelMoves", &View::TravelMoves},
    {"Units", &View::Units, false},
};

// A view as a hand-edited store may bring it, made one the picture can use:
// the mapping divides by Scale, so it is at least 1, any TravelMoves but
// 0 shows the travel moves, and Units other than 1 (mm) or 2 (inch) is thou.
inline View Normalised(View view) {
    if (view.Scale < 1) view.Scale = 1;
    view.TravelMoves = view.TravelMoves != 0 ? 1 : 0;
    if (view.Units != 1 && view.Units != 2) view.Units = 0;
    return view;
}
