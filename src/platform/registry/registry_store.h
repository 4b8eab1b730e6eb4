// The per-user registry store file: where it lives, reading it, and the
// locked read-modify-write that every change goes through.
//
// Provides: $XDG_CONFIG_HOME/pelmorath-preview/registry.reg (~/.config when
// XDG_CONFIG_HOME is unset, empty or relative), made with mode 0600 in a 0700
// folder; an advisory lock (flock) on registry.reg.lock beside it around each
// change; the new text written to registry.reg.tmp in the same folder,
// flushed to disk and renamed over the store, then the folder flushed. A
// store that cannot be read in full is kept as registry.reg.damaged (or
// .damaged.2, ... when an earlier, different copy is there) before it is
// first replaced, with one line on the standard error stream. A store that
// is a symbolic link stays one: the file it leads to is replaced.
// Leaves out: any other hive than the current user's; watching the file for
// changes made while a key is open (every operation reads it afresh).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/registry/registry_text.h"
#include "platform/win32.h"

// The store's path; empty when no home folder can be found.
std::string RegistryStorePath();

// The store as it is on disk now; a missing store is empty. Answers
// ERROR_ACCESS_DENIED when the file is there but cannot be read.
LSTATUS ReadRegistryStore(RegistryDocument* document);

// One change under the lock: `change` gets the store as read under the lock,
// edits it and sets *write when the result must be written. The answer is
// change's own, or ERROR_ACCESS_DENIED when the store cannot be read or
// written (nothing is changed then).
LSTATUS ModifyRegistryStore(const std::function<LSTATUS(RegistryDocument& document, bool* write)>& change);

// How many key handles are open (tests check that callers close theirs).
size_t OpenRegistryHandleCount();
