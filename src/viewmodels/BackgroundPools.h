#pragma once

class QThreadPool;

// User-initiated work runs on the global pool; utility work (signatures) on this lower-priority
// one, so it never delays a refresh.
QThreadPool* utilityPool();
