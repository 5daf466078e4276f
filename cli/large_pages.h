// lumetra-cli replaces the global operator new (large_pages.cpp): see there why.
#pragma once

namespace lumetra::cli {

// Returns the memory of freed buffers to the system. Freed memory otherwise
// stays with the process for the next large buffer; call this when the
// buffers to come are larger than what was freed, so it would not be reused.
void GiveBackFreedMemory();

}  // namespace lumetra::cli
