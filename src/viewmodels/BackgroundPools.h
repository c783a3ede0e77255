#pragma once

class QThreadPool;

// User-initiated work runs on the global pool; utility work (signatures) on this lower-priority
// one, so it never delays a refresh.
QThreadPool* utilityPool();
// The administrator prompt and the relaunch wait on the user, for minutes perhaps: they get
// threads of their own, so no scan waits behind an open prompt however small the global pool.
QThreadPool* privilegedPool();
// Long answers are read here before they are drawn. Never waited for: a quit does not wait for
// an answer nobody will see (it exits without destructors while one is read).
QThreadPool* answerPool();
// Waits at most ms for the scan and signature work still running; false when some is left. Exit
// destructors must not run beside it: package reads use a library's globals that exit tears down.
bool settleBackgroundWork(int ms);
