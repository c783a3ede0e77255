#pragma once

#include <QString>

#include "views/ask/AskLinkOpener.h"
#include "models/AskSnapshot.h"

class ProcessListViewModel;

// What the live parts of one answer read: the process store, the snapshot that went out with
// the question, and where clicked links go.
struct AskLiveContext {
  ProcessListViewModel* store = nullptr;
  AskSnapshot snapshot;
  AskLinkOpener opener;
};

// A part of an answer that follows the store: it is told after each refresh and updates what
// changed (labels, rows, bars) without the answer being parsed again.
class AskLivePart {
 public:
  virtual ~AskLivePart() = default;
  virtual void refreshLive() = 0;
};
