#pragma once

#include <cstddef>

// Asks the system to back a large block that has not been written yet with
// huge pages where it can. Memory written for the first time costs a fault per
// page, and with small pages those faults are most of the time it takes to
// fill a block of many MiB once. Only the huge-page-aligned part inside the
// block is advised; a block too small for one huge page, or a system without
// them, is left as it is. Nothing is read or written.
void AdviseLargeBlock(void *pStart, size_t nBytes);
