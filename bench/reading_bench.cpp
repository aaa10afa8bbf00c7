// Reading long lists and long lines from project files: the time of driver
// sets and group settings against their number (the fitted slope should be
// linear), and the peak memory of a key line of ten million values, of which
// the reader keeps 50.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/circuits.h"
#include "bench/procstatus.h"
#include "model/driverset.h"
#include "model/grammar.h"
#include "model/group.h"
#include "platform/textfile.h"

using namespace trevum;

namespace {

// A driver-set block of n sets of one item each, after its keyword line.
std::string driverSetBlock(int n) {
  std::string s = " {\r\n  nItems=" + std::to_string(n) + "\r\n  itemsIndex=0\r\n";
  for (int i = 0; i < n; ++i)
    s += "  DriverSetItems\r\n  {\r\n   nickName=\r\nSet\r\n   <##++--ENDOFSTRING--++##> \r\n"
         "   DriverSetItem\r\n   {\r\n    dIndex=1\r\n   }\r\n  }\r\n";
  return s + " }\r\n";
}

// A group block of n empty settings, after its component line.
std::string groupBlock(int n) {
  std::string s = " {\r\n  pt[0]=10 10\r\n  {\r\n  index=0\r\n";
  for (int i = 0; i < n; ++i)
    s += "   ComponentList\r\n   {\r\n    nickName=\r\nS\r\n    <##++--ENDOFSTRING--++##> \r\n"
         "   <##++--ENDOFCOMPONENTLIST--++##>\r\n   }\r\n";
  return s + "  <##++--ENDOFCOMPONENTGROUP--++##>\r\n  }\r\n }\r\n";
}

// Times reading `text` into a fresh object each round (made and freed
// untimed); count tells how many entries it holds afterwards.
template <class Make, class Count>
void timeReads(benchmark::State& state, const std::string& text, Make make, Count count) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto f = TextFile::memoryReader(text);
    auto object = make();
    state.ResumeTiming();
    object->load(*f);
    state.PauseTiming();
    if (count(*object) != n) state.SkipWithError("not every entry was read");
    object.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

void BM_ReadDriverSets(benchmark::State& state) {
  timeReads(
      state, driverSetBlock(int(state.range(0))), [] { return std::make_unique<TDriverSet>(nullptr); },
      [](const TDriverSet& s) { return s.count; });
}
BENCHMARK(BM_ReadDriverSets)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ReadGroupSettings(benchmark::State& state) {
  trevum::bench::Schematic project;
  timeReads(
      state, groupBlock(int(state.range(0))),
      [&] { return std::make_unique<TComponentGroup>(COMPONENT_SCALE, project.p.get()); },
      [](const TComponentGroup& g) { return g.settingCount; });
}
BENCHMARK(BM_ReadGroupSettings)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

using bench::statusKiB;

// Runs f in a child process and returns how far it raised the resident size
// at its peak, in KiB (-1 when it cannot be measured). In the child every
// allocation of 64 KiB or more is mapped afresh and given back when freed, so
// large blocks count however the parent's heap looks, and the peak is reset
// ("5" to clear_refs) before f runs.
template <class F>
long peakGrowthKiB(F&& f) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    malloc_trim(0);
    long grown = -1;
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0) {
      const long before = statusKiB("VmRSS");
      if (f() && before >= 0) grown = statusKiB("VmHWM") - before;
    }
    if (write(fds[1], &grown, sizeof grown) != sizeof grown) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long grown = -1;
  if (pid < 0 || read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return grown;
}

// A " radiator=" line of ten million flags read from a file into the 50 the
// project keeps. Reported: the line's size, the peak growth of reading the
// line, and the peak growth of the key-line reader on the line read.
void BM_LongRadiatorLine(benchmark::State& state) {
  const long values = state.range(0);
  QTemporaryDir dir;
  const std::string path = dir.filePath("radiator.txt").toStdString();
  {
    auto w = TextFile::openWrite(path);
    std::string chunk;
    for (int i = 0; i < 100000; ++i) chunk += i % 2 ? " 0" : " 1";
    w->write(" radiator=");
    for (long i = 0; i < values; i += 100000) w->write(chunk);
    w->write("\n");
    if (!w->close()) {
      state.SkipWithError("cannot write the line");
      return;
    }
  }
  auto readLine = [&](std::string& line) {
    auto f = TextFile::openRead(path);
    return f && f->readLine(line);
  };
  long lineKiB = 0, readerKiB = 0;
  for (auto _ : state) {
    lineKiB = peakGrowthKiB([&] {
      std::string line;
      return readLine(line);
    });
    std::string line;
    readLine(line);
    bool flags[50]{};
    readerKiB = peakGrowthKiB([&] { return readBools(line, " radiator", std::span<bool>(flags, 50)); });
  }
  state.counters["line_MiB"] = double(2 * values + 11) / (1 << 20);
  if (lineKiB < 0 || readerKiB < 0) state.SkipWithError("peak memory cannot be measured here");
  state.counters["read_line_peak_MiB"] = lineKiB / 1024.0;
  state.counters["key_reader_peak_MiB"] = readerKiB / 1024.0;
}
BENCHMARK(BM_LongRadiatorLine)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
