// SettingsSaveBatch: the settings saved while one lives land in the store
// together, in one rewrite when it goes, so that a process ended in the
// middle leaves all of them as they were. On Windows the system's registry
// takes each value as it comes, and the batch is nothing.
#pragma once

#ifndef _WIN32
#include "platform/pelmorath_platform.h"
#endif

class SettingsSaveBatch {
public:
#ifdef _WIN32
    SettingsSaveBatch() {}
    ~SettingsSaveBatch() {}
#else
    SettingsSaveBatch() { BeginRegistryBatch(); }
    ~SettingsSaveBatch() { EndRegistryBatch(); }
#endif
    SettingsSaveBatch(const SettingsSaveBatch&) = delete;
    SettingsSaveBatch& operator=(const SettingsSaveBatch&) = delete;
};
