// The unit the status line and the readout speak (key U, the stored value
// Units, pelmorath-render --units), and the texts in each unit. Every length
// the viewer holds is whole thou, and a thou is exactly 0.0254 mm and 0.001
// inch, so each unit's text has the decimals that show one thou exactly:
// four in millimetres, three in inches. Only the straight distance of the
// board readout is not whole thou; it is rounded to the same last decimal,
// halves away from zero.
#pragma once

#include <cstdint>

enum class LengthUnit { Thou = 0, Millimetre = 1, Inch = 2 };

// Thou -> mm -> inch -> thou (key U).
LengthUnit NextUnit(LengthUnit unit);
// The stored value: 0, 1 or 2; anything else (a store edited by hand) is thou.
LengthUnit UnitFromSetting(int stored);
int UnitSetting(LengthUnit unit);
// "thou", "mm", "inch": the names of --units.
const char* UnitName(LengthUnit unit);
// True and the unit for one of those names.
bool ParseUnitName(const char* name, LengthUnit* unit);

// A length of whole thou in the unit, without its unit word: "12345" in
// thou, "313.5630" in mm, "12.345" in inch. Any int64 value; returns the
// length written (buffer of at least 32 bytes).
int FormatLength(char* buffer, int size, int64_t thou, LengthUnit unit);

// The straight distance sqrt(dx² + dy²) of two whole-thou sides, in the last
// decimal of the unit (thou, 0.0001 mm, 0.001 inch), rounded halves away
// from zero; stops at INT64_MAX.
int64_t DistanceInLastDecimals(int64_t dx, int64_t dy, LengthUnit unit);

// What the status line shows.
struct StatusValues {
    int Scale = 1;
    int XDrillOffset = 0;
    int YDrillOffset = 0;
    int TotalDisplacement = 0;
    int MilledLength = 0;
    int Mirrored = 1;
    int TravelMoves = 1;
};

// The status line in the unit (at least 256 bytes); returns its length. In
// thou it is the line the viewer always showed, totals in inches, whatever
// T does (its frames stay as they were); in mm and inch hidden travel moves
// add "; travel moves hidden".
int FormatStatusValues(char* buffer, int size, const StatusValues& values, LengthUnit unit);

// The readout of a measurement on the board in mm or inch (at least 160
// bytes): dx and dy from the clicked board point in board directions (X as
// the board script's X whether mirrored or not, Y up), and the straight
// distance, then blanks to BoardReadoutLength characters so that a shorter
// text covers a longer one. Returns its length.
constexpr int BoardReadoutLength = 72;
int FormatBoardReadout(char* buffer, int size, int64_t dx, int64_t dy, LengthUnit unit);
