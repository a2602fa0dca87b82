// Always-on invariant checks: Release builds keep them.
#pragma once

#include <cstdio>
#include <cstdlib>

// Reports the expression, the repository-relative source file and the line, then ends the
// process with status 1 (the build strips the checkout's path from __FILE__).
[[noreturn]] inline void tcomAssertFailed(const char* expression, const char* file, int line)
{
  std::fflush(stdout);
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
  std::fflush(stderr);
  std::exit(1);
}

#define TCOM_ASSERT(expression) \
  ((expression) ? static_cast<void>(0) : tcomAssertFailed(#expression, __FILE__, __LINE__))
