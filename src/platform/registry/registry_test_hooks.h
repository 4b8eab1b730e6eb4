// Test-only hooks of the settings store.
#pragma once

#include <cstddef>

namespace pelmorath::registry {

// Which flush to disk of a save FailStoreSyncForTest makes fail.
enum class StoreSync {
    None,
    TemporaryFile,  // the new text, before it replaces the store
    Folder,         // the store's folder, after the replacement
};

// From now on that flush of every save fails with EIO (None: none fails).
void FailStoreSyncForTest(StoreSync which);

// How many key handles are open (tests check that callers close theirs).
size_t OpenRegistryHandleCountForTest();

// How many times the store's text has been parsed in this process.
size_t StoreParseCountForTest();

// Forgets the parsed store and which messages were given, as a new process
// starts.
void ResetStoreForTest();

}  // namespace pelmorath::registry
