// The view settings kept in the registry between runs.
#pragma once

#include "view/view.h"

int LoadSetting(int defaultValue, const char* keyName, const char* valueName);
void SaveSetting(int value, const char* keyName, const char* valueName);
// True when the value is in the store (4 bytes or fewer, as LoadSetting reads it).
bool HasSetting(const char* keyName, const char* valueName);

// The kept values of a view (StoredViewFields: XOffset, YOffset,
// XDrillOffset, YDrillOffset, Scale, TravelMoves and Units, in this order;
// Units is written only once it is not thou or the store holds it) under the
// key name given (the viewer's is "Pelmorath Preview"). Loading passes each
// field of view as its own default and returns the view normalised: a
// loaded Scale below 1 becomes 1, since the store can be edited by hand and
// the mapping divides by it, any TravelMoves but 0 shows the travel moves,
// and Units other than 1 or 2 is thou.
View LoadViewSettings(const char* keyName, View view);
void SaveViewSettings(const char* keyName, const View& view);
