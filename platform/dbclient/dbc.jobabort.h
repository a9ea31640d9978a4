#pragma once
// A stop for a job that runs statements on more than one connection (a transfer reads
// on one and writes on another) and is asked for from another thread.
//
// The job attaches each connection's cancel token for as long as statements may run
// there; a stop then cancels what runs now on each of them, as a query editor's Stop
// cancels its statement, so a long source query or a write waiting for a lock ends at
// once instead of at the job's next row.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "dbclient/dbc.connection.h"

namespace dbc {

class JobAbort {
 public:
  JobAbort() = default;
  JobAbort(const JobAbort &) = delete;
  JobAbort &operator=(const JobAbort &) = delete;

  // Sets the stop, which stays, and cancels the statements running now on the attached
  // connections. Safe from any thread at any time.
  void abort();
  bool aborted() const { return flag_.load(std::memory_order_acquire); }

  // While it lives, a stop reaches the connection of its token. The job abort must
  // outlive it.
  class Attachment {
   public:
    Attachment() = default;
    Attachment(Attachment &&aOther) noexcept
        : owner_(std::exchange(aOther.owner_, nullptr)), id_(aOther.id_) {}
    Attachment &operator=(Attachment &&aOther) noexcept;
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;
    ~Attachment();

   private:
    friend class JobAbort;
    Attachment(JobAbort *aOwner, std::uint64_t aId) : owner_(aOwner), id_(aId) {}
    JobAbort *owner_ = nullptr;
    std::uint64_t id_ = 0;
  };
  // A token attached after the stop is cancelled at once: its connection's next
  // statement does not run.
  [[nodiscard]] Attachment attach(std::shared_ptr<CancelToken> aToken);

 private:
  void detach(std::uint64_t aId);

  std::mutex mutex_;
  std::atomic<bool> flag_{false};
  std::uint64_t last_id_ = 0;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<CancelToken>>> tokens_;
};

}  // namespace dbc
