#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target's property check: a broken property stops the run with the
// input saved, like a crash, and names what broke.
inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}
