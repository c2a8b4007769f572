// The database lock: an advisory lock (flock) on file 1 of a database, held
// by the session that has the database open, so that two programs never
// open one database at once and lose each other's changes.
//
// Contract:
//  - An exclusive lock is taken by ZLOPEN before it reads or recovers the
//    files, and given up when the database is closed; a shared lock (for a
//    session that only reads, such as the help database) may be held by any
//    number of sessions at once, but not beside an exclusive one.
//  - Locks are never waited for: a lock held elsewhere is a refusal. On a
//    file system without locks the file is held unlocked.
//  - The lock belongs to its own descriptor, not to the unit of file 1, so
//    reconnecting the unit does not drop it; the system releases it when the
//    program ends in any way, a kill included.
#pragma once

#include <string>

namespace zel {

enum class LockMode { kExclusive, kShared };

enum class LockOutcome {
  kGranted,  // the lock is held now
  kInUse,    // another session holds a lock that excludes this one
  kNoFile,   // the file could not be opened or created
};

class DatabaseLock {
 public:
  DatabaseLock() = default;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  ~DatabaseLock() { release(); }

  // Locks the file PATH (created empty with mode 0600 when missing, unless
  // MAY_CREATE is false: then a missing file is kNoFile; CREATED tells
  // whether this call made it). A lock held before is released first.
  LockOutcome acquire(const std::string& path, LockMode mode, bool& created,
                      bool may_create = true);
  // Gives the lock up (nothing when none is held).
  void release();

  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Whether the file PATH is locked by another session in a way that excludes
// a lock of MODE. A missing file is not in use. The probe holds nothing
// afterwards.
bool locked_elsewhere(const std::string& path, LockMode mode);

}  // namespace zel
