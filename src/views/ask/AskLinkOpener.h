#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class ProcessListViewModel;

// What a click on a link inside an answer does: a chip link opens its live process or port in
// the main window, an https link goes to the desktop's browser, every other link is dropped.
class AskLinkOpener {
 public:
  enum class Outcome { chipOpened, chipGone, external, dropped };

  // `external` hands a link to the desktop; by default DesktopHandoff, which says when nothing takes it.
  explicit AskLinkOpener(ProcessListViewModel& store, std::function<void(const QUrl&)> external = {});

  // `link` is the raw link text: chip schemes are compared exactly as written.
  Outcome open(const QString& link) const;

 private:
  ProcessListViewModel* m_store;
  std::function<void(const QUrl&)> m_external;
};
