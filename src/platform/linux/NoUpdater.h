#pragma once

#include "platform/Updater.h"

// This platform has no update framework: the updater never can check, its switches stay off,
// and it has never checked.
class NoUpdater : public Updater {
  Q_OBJECT
 public:
  using Updater::Updater;

  bool canCheckForUpdates() const override { return false; }
  void checkForUpdates() override {}
  bool automaticallyChecks() const override { return false; }
  void setAutomaticallyChecks(bool) override {}
  bool automaticallyDownloads() const override { return false; }
  void setAutomaticallyDownloads(bool) override {}
  std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
};
