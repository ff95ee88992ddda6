// The heap allocations each thread has made so far (operator new is counted in this test process), so that a
// test can tell what a call costs the thread that makes it, whatever other threads do meanwhile.
#pragma once

namespace bqtest {

long threadAllocations();

} // namespace bqtest
