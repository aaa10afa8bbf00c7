#pragma once
// Readings of this process's memory from /proc/self/status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trevum::bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when absent.
inline long statusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char row[256];
  long v = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(row, sizeof row, f))
    if (std::strncmp(row, field, n) == 0 && row[n] == ':') v = std::atol(row + n + 1);
  std::fclose(f);
  return v;
}

}  // namespace trevum::bench
