#pragma once

namespace platform {

// Writes made in one scope go to each hive file as one change: a dialog's
// Apply, the saves at exit, the defaults a start-up writes back. Every write
// rewrites the whole file, which costs seconds for a large one. Until the
// outermost batch ends the changes live in this process (its reads see them;
// other processes see them at the end). Batches nest; any thread may open one.
class RegistryBatch
{
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch &) = delete;
    RegistryBatch &operator=(const RegistryBatch &) = delete;
};

} // namespace platform
