// How the game's process sets up its heap before anything else runs.
#pragma once

// A run touches some tens of megabytes of heap; taken a page at a time, the faults were most of the kernel's
// share of its time. The heap grows once by 64 MiB that the kernel may back with huge pages, keeps that much
// free at its top instead of handing it back, serves blocks up to 32 MiB itself instead of mapping each afresh,
// serves every thread, and leaves unused the part below its first whole huge page. Call it first thing in
// main(), before any thread starts; it does nothing under a sanitizer, which has a heap of its own.
void prepareProcessHeap();
