#include "platform/parallel.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace trevum {

namespace {

// The cores this process may run on: a run pinned with taskset or a
// container's share has fewer than the machine, which is all that
// hardware_concurrency counts.
std::size_t usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t workersFor(std::size_t count) {
  const std::size_t cores = usableCores();
  return std::max<std::size_t>(1, std::min(cores, count));
}

TParallelJobs::TParallelJobs(std::size_t count, std::size_t workers, Job job) : count_(count), job_(std::move(job)) {
  const std::size_t n = std::min(workers, count + 1);
  if (n > 1) helpers_.reserve(n - 1);
  for (std::size_t w = 1; w < n; ++w) {
    try {
      helpers_.emplace_back(&TParallelJobs::run, this, w);
    } catch (const std::system_error&) {
      break;  // those made and the waiting thread do the rest
    }
  }
}

TParallelJobs::~TParallelJobs() {
  run(0);
  join();
}

void TParallelJobs::run(std::size_t worker) {
  try {
    for (std::size_t i; !failed_.load() && (i = next_.fetch_add(1)) < count_;) job_(i, worker);
  } catch (...) {
    fail();
  }
}

bool TParallelJobs::runOne() {
  std::size_t i;
  if (failed_.load() || (i = next_.fetch_add(1)) >= count_) return false;
  try {
    job_(i, 0);
  } catch (...) {
    fail();
  }
  return true;
}

void TParallelJobs::fail() {
  std::lock_guard<std::mutex> hold(failLock_);
  if (!failure_) failure_ = std::current_exception();
  failed_ = true;
}

void TParallelJobs::join() {
  for (std::thread& t : helpers_)
    if (t.joinable()) t.join();
}

void TParallelJobs::wait() {
  run(0);
  join();
  if (std::exception_ptr e = std::exchange(failure_, nullptr)) std::rethrow_exception(e);
}

void parallelFor(std::size_t count, std::size_t workers, const TParallelJobs::Job& job) {
  TParallelJobs jobs(count, workers, job);
  jobs.wait();
}

}  // namespace trevum
