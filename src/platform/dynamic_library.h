#pragma once
// Loading the device library and calling its entry points with argument words.

#include <cstdint>
#include <span>
#include <string>

namespace vbx::platform {

// One argument word. The device library takes 32-bit words; on a 64-bit POSIX
// build a pointer word keeps its full width and numbers travel in the low 32
// bits (the simulator declares them as uint32_t).
using Word = std::uintptr_t;

// File name of the device library: "zhtvbxhw.dll" on Windows,
// "libzhtvbxhw.so" elsewhere.
std::string DeviceLibraryFileName();

// Loads a library: on POSIX first from the executable's directory, then by the
// system's search; on Windows by bare name through the standard search.
// Returns nullptr with `error` set to the system's text on failure.
void* LoadLibraryByName(const std::string& file_name, std::string* error);

// Looks up an exported entry point; nullptr with `error` set on failure.
void* FindEntryPoint(void* library, const char* name, std::string* error);

// Calls `entry` with `words` (first word at the lowest stack address on
// Windows, so both stdcall and cdecl callees work) and returns the low 32 bits
// of the result as a signed number. At most 8 words.
int32_t CallEntryPoint(void* entry, std::span<const Word> words);

}  // namespace vbx::platform
