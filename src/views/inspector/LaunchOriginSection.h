#pragma once

#include <functional>
#include <optional>

#include "models/ProcessDetail.h"
#include "views/inspector/InspectorSection.h"

// How the process was started and, for an executable inside an application bundle, which
// bundle.
class LaunchOriginSection : public InspectorSection {
  Q_OBJECT
 public:
  LaunchOriginSection(const std::optional<ProcessDetail>& detail, std::function<void(qint32)> select,
                      QWidget* parent = nullptr);

  void setProcessDetail(const std::optional<ProcessDetail>& detail);
  // What the link to a listed unit's Launch item does, with the item's definition path.
  void setOpenLaunchItem(std::function<void(const QString&)> open);

  // The rows for one origin; a parent link calls `select` with the parent's pid, a unit's link
  // `openLaunchItem` with its definition path.
  static QList<QWidget*> origin(const LaunchOrigin& origin, const std::function<void(qint32)>& select,
                                const std::function<void(const QString&)>& openLaunchItem = {});
  // The sentence of the origins told in one sentence; empty for a parent.
  static QString sentence(const LaunchOrigin& origin);

 private:
  void build();

  std::optional<ProcessDetail> m_detail;
  std::function<void(qint32)> m_select;
  std::function<void(const QString&)> m_openLaunchItem;
  bool m_built = false;
};

// A symbol and a sentence that wraps as far as it needs.
class OriginRow : public QWidget {
  Q_OBJECT
 public:
  OriginRow(const QString& systemImage, const QString& text, QWidget* parent = nullptr);

  QString systemImage() const { return m_systemImage; }
  QString text() const { return m_text; }

 private:
  QString m_systemImage;
  QString m_text;
};
