#pragma once
// Independent pieces of one computation spread over the processor's cores
// inside a single call: the caller waits for them all before it returns, so
// to everyone else the work is done on the calling thread.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace trevum {

// Workers for count jobs: one per core, at most one per job, at least one.
std::size_t workersFor(std::size_t count);

// job(index, worker) once for every index below count: on helper threads
// (workers 1 … workers − 1, at most count of them) started by the
// constructor, and on the thread that calls wait (worker 0). The caller may
// do other work before wait, which runs what is left and returns when every
// job has returned. The jobs must not touch each other's data, nor what the
// caller does meanwhile. After a job throws no new job starts, and wait
// throws the first exception once all threads have ended. Without threads to
// spare wait does everything.
class TParallelJobs {
 public:
  using Job = std::function<void(std::size_t index, std::size_t worker)>;
  TParallelJobs(std::size_t count, std::size_t workers, Job job);
  TParallelJobs(const TParallelJobs&) = delete;
  TParallelJobs& operator=(const TParallelJobs&) = delete;
  // Waits as wait does, without throwing.
  ~TParallelJobs();
  void wait();
  // Runs the next job no thread has taken yet on the calling thread (worker
  // 0), for a caller that needs one job's result before the rest: false when
  // none is left (every job has been taken, or one has thrown). Only the
  // thread that calls wait may call it.
  bool runOne();

 private:
  void run(std::size_t worker);
  void join();
  // Keeps the exception being handled for wait; no new job starts.
  void fail();

  const std::size_t count_;
  const Job job_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex failLock_;
  std::exception_ptr failure_;
  std::vector<std::thread> helpers_;
};

// TParallelJobs waited for at once.
void parallelFor(std::size_t count, std::size_t workers, const TParallelJobs::Job& job);

}  // namespace trevum
