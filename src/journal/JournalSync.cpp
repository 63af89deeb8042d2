/*
 * Flushes journals to the disk on one background thread, so that writers need not wait for the
 * flush. A journal is given a slot by syncWatch, syncWritten marks the slot dirty, and run flushes
 * the due slots one by one with the mutex released. Slots, waiters and worstLag are guarded by
 * that mutex, but the syncer pointer is not, so starting and stopping must not overlap other
 * calls.
 */
#include "journal/JournalSync.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kInterval = std::chrono::seconds(1);
constexpr int kSlots = 128;

struct Slot {
  bool used = false;
  bool dirty = false;
  bool busy = false;       // being flushed by the thread now
  bool forgotten = false;  // to be closed once the flush ends
  bool newName = false;    // the directory is to be flushed too
  int fd = -1;
  int directoryFd = -1;
  Clock::time_point dirtySince;
  Clock::time_point lastSync;
};

struct Syncer {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable synced;
  Slot slots[kSlots];
  bool stopping = false;
  int waiters = 0;  // in syncWaitAll: everything is due at once
  std::thread thread;

  void run();
};

Syncer* syncer = nullptr;

void closeSlot(Slot& slot) {
  if (slot.fd >= 0) close(slot.fd);
  if (slot.directoryFd >= 0) close(slot.directoryFd);
  slot = Slot();
}

// The longest a write waited for its flush (from the first write not yet
// flushed to the end of the flush that took it), for the benchmark.
Clock::duration worstLag{};

Clock::time_point dueTime(const Slot& slot) {
  // A new journal's name and header go to the disk at once.
  if (slot.newName) return slot.dirtySince;
  Clock::time_point due = slot.dirtySince + kInterval;
  Clock::time_point spaced = slot.lastSync + kInterval;
  // The later time wins, which spaces the flushes on a slow disk. A write at 10.2 s, during a
  // flush that ends at 12.0, is due at 13.0 and not at 11.2.
  return due > spaced ? due : spaced;
}

void Syncer::run() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    Clock::time_point now = Clock::now();
    Slot* due = nullptr;
    Clock::time_point next = Clock::time_point::max();
    for (Slot& slot : slots) {
      if (!slot.used || !slot.dirty || slot.busy) continue;
      Clock::time_point when = waiters > 0 ? now : dueTime(slot);
      if (when <= now) {
        due = &slot;
        break;
      }
      if (when < next) next = when;
    }
    if (due == nullptr) {
      if (next == Clock::time_point::max()) {
        wake.wait(lock);
      } else {
        wake.wait_until(lock, next);
      }
      continue;
    }
    due->busy = true;
    // Cleared before the flush, not after: a write that comes while the mutex is released marks
    // the slot again and is not lost.
    due->dirty = false;
    bool directory = due->newName;
    due->newName = false;
    Clock::time_point since = due->dirtySince;
    int fd = due->fd;
    int directoryFd = due->directoryFd;
    lock.unlock();
    fdatasync(fd);
    if (directory && directoryFd >= 0) fsync(directoryFd);
    lock.lock();
    due->busy = false;
    due->lastSync = Clock::now();
    if (due->lastSync - since > worstLag) worstLag = due->lastSync - since;
    // syncForget leaves a busy slot to the thread, so that fd is not closed, and its number
    // reused, during the flush.
    if (due->forgotten) closeSlot(*due);
    synced.notify_all();
  }
}

// The thread starts with the first journal.
Syncer* running() {
  if (syncer != nullptr) return syncer;
  auto* fresh = new (std::nothrow) Syncer;
  if (fresh == nullptr) return nullptr;
  // The thread takes no signals: their handlers (the emergency save) run
  // on the main thread, which they stop, and never beside it.
  sigset_t all;
  sigset_t kept;
  sigfillset(&all);
  // A new thread inherits the mask of its creator, so signals are blocked around the start and the
  // old mask is put back on success and failure alike.
  pthread_sigmask(SIG_SETMASK, &all, &kept);
  try {
    fresh->thread = std::thread([fresh] { fresh->run(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    delete fresh;
    return nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  syncer = fresh;
  return syncer;
}

int duplicate(int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }

}  // namespace

int syncWatch(int fd, int directoryFd) {
  Syncer* sync = running();
  if (sync == nullptr) return -1;
  std::lock_guard<std::mutex> guard(sync->mutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = sync->slots[i];
    if (slot.used) continue;
    // The slot owns its copies until closeSlot, so the caller may close its own descriptors at any
    // time.
    slot.fd = duplicate(fd);
    if (slot.fd < 0) return -1;
    slot.directoryFd = duplicate(directoryFd);
    slot.used = true;
    slot.newName = true;
    slot.dirty = true;
    slot.dirtySince = Clock::now();
    slot.lastSync = Clock::time_point();
    sync->wake.notify_one();
    return i;
  }
  return -1;
}

void syncWritten(int slot) {
  if (syncer == nullptr || slot < 0) return;
  std::lock_guard<std::mutex> guard(syncer->mutex);
  Slot& entry = syncer->slots[slot];
  if (!entry.used || entry.forgotten) return;
  // Later writes keep the first time stamp, so steady writing cannot push the flush further away.
  if (!entry.dirty) {
    entry.dirty = true;
    entry.dirtySince = Clock::now();
    syncer->wake.notify_one();
  }
}

void syncForget(int slot) {
  if (syncer == nullptr || slot < 0) return;
  std::lock_guard<std::mutex> guard(syncer->mutex);
  Slot& entry = syncer->slots[slot];
  if (!entry.used) return;
  if (entry.busy) {
    entry.forgotten = true;
  } else {
    // A flush still due is dropped, and a syncWaitAll that waited for it must be woken.
    closeSlot(entry);
    syncer->synced.notify_all();
  }
}

void syncWaitAll() {
  if (syncer == nullptr) return;
  std::unique_lock<std::mutex> lock(syncer->mutex);
  ++syncer->waiters;
  // The thread may be asleep until a due time; once woken, it sees waiters and treats dirty slots
  // as due now.
  syncer->wake.notify_one();
  syncer->synced.wait(lock, [] {
    for (const Slot& slot : syncer->slots) {
      if (slot.used && (slot.dirty || slot.busy)) return false;
    }
    return true;
  });
  --syncer->waiters;
}

double syncWorstLag(bool reset) {
  if (syncer == nullptr) return 0;
  std::lock_guard<std::mutex> guard(syncer->mutex);
  double lag = std::chrono::duration<double>(worstLag).count();
  if (reset) worstLag = Clock::duration{};
  return lag;
}

void syncStop() {
  if (syncer == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(syncer->mutex);
    syncer->stopping = true;
    syncer->wake.notify_one();
  }
  // The mutex is released before the join, since run needs it to leave its loop. A running flush
  // ends first, but slots still dirty are closed without one; syncWaitAll beforehand gets them
  // flushed.
  syncer->thread.join();
  for (Slot& slot : syncer->slots) {
    if (slot.used) closeSlot(slot);
  }
  delete syncer;
  syncer = nullptr;
}
