// Writes a 0x00RRGGBB framebuffer as an 8-bit RGB PNG.
#pragma once

#include <string>

#include "platform/pelmorath_platform.h"

// Returns an empty string on success, else a description of the failure.
std::string WritePng(const char* path, const PlatformPixels& pixels);
