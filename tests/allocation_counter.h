// Every heap allocation of a test program that links allocation_counter.cpp is counted, so a test
// can prove that a piece of work (a played frame) makes none. Under AddressSanitizer the
// sanitizer's own operator new stays in place (the GL driver's libraries mix the forms of new and
// delete it matches up), and nothing is counted.
#pragma once

#include <cstdint>

namespace allocation_counter {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Counting = false;
#else
constexpr bool Counting = true;
#endif

int64_t count();  // allocations so far

}  // namespace allocation_counter
