#include "dbclient/dbc.jobabort.h"

#include <algorithm>

namespace dbc {

void JobAbort::abort() {
  std::vector<std::shared_ptr<CancelToken>> tokens;
  {
    // Set under the lock that attach() reads it under: a token attached at the same
    // moment is either in the list taken here or sees the stop itself.
    std::lock_guard<std::mutex> lock(mutex_);
    flag_.store(true, std::memory_order_release);
    for (const auto &entry : tokens_) tokens.push_back(entry.second);
  }
  // Outside the lock: a cancel may take a while to send.
  for (const auto &token : tokens) token->abort();
}

JobAbort::Attachment JobAbort::attach(std::shared_ptr<CancelToken> aToken) {
  if (!aToken) return {};
  std::uint64_t id = 0;
  bool stopped = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = ++last_id_;
    tokens_.emplace_back(id, aToken);
    stopped = aborted();
  }
  if (stopped) aToken->abort();
  return Attachment(this, id);
}

void JobAbort::detach(std::uint64_t aId) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(tokens_, [aId](const auto &entry) { return entry.first == aId; });
}

JobAbort::Attachment &JobAbort::Attachment::operator=(Attachment &&aOther) noexcept {
  if (this != &aOther) {
    if (owner_) owner_->detach(id_);
    owner_ = std::exchange(aOther.owner_, nullptr);
    id_ = aOther.id_;
  }
  return *this;
}

JobAbort::Attachment::~Attachment() {
  if (owner_) owner_->detach(id_);
}

}  // namespace dbc
