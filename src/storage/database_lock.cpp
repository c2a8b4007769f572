#include "storage/database_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zel {

namespace {

int flock_operation(LockMode mode) {
  return (mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
}

int flock_retrying(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Whether FD still is the file PATH names: a file removed or replaced after
// it was opened must not be locked in its place.
bool still_named(int fd, const std::string& path) {
  struct stat by_fd {};
  struct stat by_path {};
  if (::fstat(fd, &by_fd) != 0 || ::stat(path.c_str(), &by_path) != 0) return false;
  return by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

constexpr int kOpenAttempts = 5;

}  // namespace

LockOutcome DatabaseLock::acquire(const std::string& path, LockMode mode, bool& created,
                                  bool may_create) {
  release();
  created = false;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool made = false;
    if (fd < 0 && errno == ENOENT && may_create) {
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      made = fd >= 0;
      if (fd < 0 && errno == EEXIST) continue;
    }
    if (fd < 0) return LockOutcome::kNoFile;
    // A file system that has no locks (flock fails otherwise) cannot keep
    // two sessions apart; the database is opened as it would be without.
    if (flock_retrying(fd, flock_operation(mode)) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      return LockOutcome::kInUse;
    }
    if (!still_named(fd, path)) {
      // Removed (or replaced) by the session that held it before: try the
      // file that bears the name now.
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = path;
    created = made;
    return LockOutcome::kGranted;
  }
  return LockOutcome::kNoFile;
}

void DatabaseLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool locked_elsewhere(const std::string& path, LockMode mode) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool busy = flock_retrying(fd, flock_operation(mode)) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

}  // namespace zel
