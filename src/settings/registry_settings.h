// The view settings kept in the registry between runs.
#pragma once

int LoadSetting(int defaultValue, const char* keyName, const char* valueName);
void SaveSetting(int value, const char* keyName, const char* valueName);

// The view settings of PreviewState (XOffset, YOffset, XDrillOffset,
// YDrillOffset, Scale and TravelMoves, in this order) under the key name
// given (the viewer's is "Pelmorath Preview"). Loading passes each field as
// its own default; a loaded Scale below 1 becomes 1, since the store can be
// edited by hand and the mapping divides by it, and any TravelMoves but 0
// shows the travel moves.
void LoadViewSettings(const char* keyName);
void SaveViewSettings(const char* keyName);
