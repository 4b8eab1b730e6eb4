// The per-user registry store file: where it lives, reading it, and the
// locked read-modify-write that every change goes through.
//
// Provides: $XDG_CONFIG_HOME/pelmorath-preview/registry.reg (~/.config when
// XDG_CONFIG_HOME is unset, empty or relative), made with mode 0600 in a 0700
// folder; an advisory lock (flock) on registry.reg.lock beside it around each
// change; the new text written to a file of a fresh, unpredictable name made
// exclusively in the same folder (registry.reg.tmp-<pid>-<16 hex digits>),
// flushed to disk, checked to be the file written and put in the store's
// place, then the folder flushed (a failed flush puts the old store back).
// Such files of writers that died before their rename are removed at the
// next save (under the lock; the writer's process gone). A store that cannot
// be read in full, or is larger than MaxStoreBytes, is kept as
// registry.reg.damaged (or .damaged.2, ... when an earlier, different copy is
// there) before it is first replaced, with one line on the standard error
// stream: a hard link to it, or a flushed copy where no link can be made. A
// pipe, device or socket in the store's place is refused, never opened. A store that
// is a symbolic link of the user's own stays one: the file it leads to is
// replaced.
// Trusts only what the user (or root) made: every folder on the way to the
// store and every link followed must belong to them, folders others may
// write to must be sticky (as /tmp is), and the store's own folder, the
// store and the lock may be written by no one else. Otherwise the store is
// refused, said once, and neither read nor written.
// Parses the file once for as long as its size, times and identity stay
// the same (and it was not written within the last seconds, which the
// file system's clock could not tell apart).
// Leaves out: any other hive than the current user's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/registry/registry_text.h"
#include "platform/win32.h"

namespace pelmorath::registry {

// Larger stores are never read: they are kept aside as damaged.
constexpr uint64_t MaxStoreBytes = 16u << 20;

// The store's path; empty when no home folder can be found.
std::string RegistryStorePath();

// The store as it is on disk now, shared with the reads before it while the
// file stays the same; a missing store is empty. Answers ERROR_ACCESS_DENIED
// when the file is there but cannot be read, or is refused.
LSTATUS ReadRegistryStore(std::shared_ptr<const RegistryDocument>* document);

// One change under the lock: `change` gets the store as read under the lock,
// edits it and sets *write when the result must be written. The answer is
// change's own, or ERROR_ACCESS_DENIED when the store cannot be read or
// written (nothing is changed then).
LSTATUS ModifyRegistryStore(const std::function<LSTATUS(RegistryDocument& document, bool* write)>& change);

}  // namespace pelmorath::registry
