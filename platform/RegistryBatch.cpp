/*
 * Object lifetime drives the batch depth shared by all hives.
 */
#include "platform/RegistryBatch.h"

#include "platform/RegistryHive.h"

namespace platform {

RegistryBatch::RegistryBatch()
{
    RegistryHive::BeginBatch();
}

RegistryBatch::~RegistryBatch()
{
    // A failed write here is only traced.
    RegistryHive::EndBatch();
}

} // namespace platform
