#pragma once

// Replacing a file so that a failure at any step, a crash included, leaves either the old
// contents or the new ones, never a mixture: the bytes go to "<path>.tmp" (created without
// following a link, mode 0600 even when a stale temporary had another), are flushed to disk,
// renamed over the path, and the folder is flushed so that the rename itself lasts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fileio {

// True when the new contents are in place. On false the old file is untouched, the
// temporary file is gone and `error` (when given) says which step failed and why.
bool SaveFileReplacing(const std::string& path, const void* data, std::size_t size,
                       std::string* error = nullptr);
bool SaveFileReplacing(const std::string& path, const std::vector<std::uint8_t>& data,
                       std::string* error = nullptr);

// The steps, for tests that stop a save between two of them as a crash would.
enum class SaveStep { kCreated, kWritten, kFlushed, kRenamed };
// Called after each step; returning false abandons the save there, leaving what a crash at
// that point leaves (the temporary file stays). Null (the default) runs every step.
using SaveStepHook = bool (*)(SaveStep step);
void SetSaveStepHookForTests(SaveStepHook hook);

}  // namespace fileio
