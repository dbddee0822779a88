#include "framework/host/instance_claim.h"

#include <QLockFile>

#include "framework/host/notices.h"

namespace parvola::host {

namespace {

// A claim holds the lock for a few system calls; a lock older than this
// belongs to a launch that was stopped or hangs, and is taken over.
constexpr std::chrono::seconds kStaleLock{5};
// How long a closing instance waits for the lock before it leaves the name
// for the next launch to replace.
constexpr std::chrono::milliseconds kWithdrawWait{200};

}  // namespace

InstanceClaim::Result InstanceClaim::claim(const InstanceAddress& address, const QString& expected,
                                           InstanceServer& server, std::chrono::milliseconds lock_wait) {
  QLockFile lock(address.lock_path);
  lock.setStaleLockTime(kStaleLock);
  if (!lock.tryLock(lock_wait)) {
    if (lock.error() == QLockFile::LockFailedError) return Busy{};
    return Failed{notice::lock_file_unusable(address.lock_path)};
  }
  if (published(address) != expected) return Changed{};
  return publish(address, expected, server);
}

InstanceClaim::InstanceClaim(InstanceAddress address, QString own_name)
    : address_(std::move(address)), own_name_(std::move(own_name)) {}

InstanceClaim::~InstanceClaim() { withdraw(); }

void InstanceClaim::withdraw() {
  if (withdrawn_) return;
  withdrawn_ = true;
  QLockFile lock(address_.lock_path);
  lock.setStaleLockTime(kStaleLock);
  if (!lock.tryLock(kWithdrawWait)) return;
  if (is_current()) unpublish();
}

}  // namespace parvola::host
