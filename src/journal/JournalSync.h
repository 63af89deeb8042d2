#pragma once

// Flushes journals to the disk off the key path: a helper thread that does
// nothing but fdatasync (and, once, fsync of the directory that holds a new
// journal) on descriptors of its own. A journal with unflushed writes is
// flushed one second after its first unflushed write, and never sooner than
// one second after its last flush: so while changes go on a journal is
// flushed about once a second, and a second after they stop. The thread
// never touches a text.
//
// Where the thread cannot be had (no memory, no threads), journals are
// still written, only not flushed before the system does it itself.

// A journal's descriptor and its directory's, duplicated for the thread;
// the slot to tell of it by, or -1.
int syncWatch(int fd, int directoryFd);
// Something was written.
void syncWritten(int slot);
// The journal is gone; the slot is free again.
void syncForget(int slot);
// Waits until every journal written so far is flushed; for tests and for a
// clean exit, which need not wait otherwise.
void syncWaitAll();
// The longest any write waited for its flush so far, in seconds: what a
// power cut can lose at worst. For the benchmark; reset starts it afresh.
double syncWorstLag(bool reset);
// Stops the thread (at exit); it may start again.
void syncStop();
