// What the viewer keeps of each board between visits: the view the board was
// left in, in a record of its own below the settings key, for the most recent
// MaxBoardRecords boards. The five view values of the settings key itself
// stay what they are: the view of a board without a record.
#pragma once

#include <cstdint>
#include <string>

#include "view/view.h"

// The most boards that keep a record; the one left longest ago goes first.
constexpr int MaxBoardRecords = 100;

// The key below the settings key that holds one subkey per board.
constexpr const char* BoardRecordsKeyName = "Boards";

// What a board's record keeps: its view (TravelMoves aside, which is the
// viewer's and not a board's; Mirrored as the side it was left on) and
// where its drill offset came from.
struct BoardView {
    ::View View;
    // G found the drill offset and no key has slid the pattern since.
    bool DrillOffsetFromG = false;
    bool operator==(const BoardView&) const = default;
};

// The path a board is known by: the script path made whole (joined to the
// working folder, "." and ".." taken out); empty for an empty path or one
// that cannot be made whole.
std::string BoardIdentity(const char* scriptPath);

// The name of a board's record: the script's file name, cut to 40
// characters and with anything but letters, digits and ". _ - + ( )" made
// "_", then a blank and 16 hexadecimal digits that hash the whole identity
// (without regard to ASCII case on Windows, whose file names ignore it).
// Always a valid key name, at most 57 characters, whatever the path holds.
std::string BoardRecordName(const std::string& identity);

// Two identities name the same board (ASCII case aside on Windows).
bool SameBoardIdentity(const std::string& a, const std::string& b);

// Loads the record of the board at scriptPath into *view; values the record
// lacks keep what *view holds (TravelMoves always does), a Scale below 1
// becomes 1 and any Mirrored but 0 is 1. False, and *view
// untouched, when the board has no record of its own (none, or one whose
// stored path is another board's).
bool LoadBoardView(const char* keyName, const char* scriptPath, BoardView* view);

// Writes the record of the board at scriptPath as the most recently left,
// then drops the records beyond the most recent MaxBoardRecords. Nothing
// for an empty path.
void SaveBoardView(const char* keyName, const char* scriptPath, const BoardView& view);
