#pragma once

namespace quvo {

// Lets the allocator keep memory that freed results give back, instead of returning it to
// the system at once. A work sheet reads a large result on a worker thread and frees it on
// the next run; returned, those pages were faulted in again row by row on every run, which
// made reading all records three times slower than reading them straight. Called once at
// program start, before any thread starts.
void keepFreedMemoryForReuse();

}  // namespace quvo
