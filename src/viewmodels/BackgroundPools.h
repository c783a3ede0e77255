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
