// What a process built with AddressSanitizer needs before it makes a GL context, with GCC or clang alike.
#pragma once

namespace engine {

// Under AddressSanitizer: loads Mesa's software driver for good. It keeps a few bytes per context that only
// its own globals point to; once the driver is unloaded the leak checker would report them. Elsewhere it
// does nothing. Call it first thing in main().
void keepGLDriverForLeakCheck();

// Whether this build runs under AddressSanitizer (GCC marks it with a macro, clang with a feature).
bool builtWithAddressSanitizer();
// Whether this build runs under ThreadSanitizer.
bool builtWithThreadSanitizer();

} // namespace engine
