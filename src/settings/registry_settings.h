// The view settings kept in the registry between runs.
#pragma once

#include "view/view.h"

int LoadSetting(int defaultValue, const char* keyName, const char* valueName);
void SaveSetting(int value, const char* keyName, const char* valueName);

// The kept values of a view (StoredViewFields: XOffset, YOffset,
// XDrillOffset, YDrillOffset, Scale and TravelMoves, in this order) under the
// key name given (the viewer's is "Pelmorath Preview"). Loading passes each
// field of view as its own default and returns the view normalised: a
// loaded Scale below 1 becomes 1, since the store can be edited by hand and
// the mapping divides by it, and any TravelMoves but 0 shows the travel moves.
View LoadViewSettings(const char* keyName, View view);
void SaveViewSettings(const char* keyName, const View& view);
