#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/LaunchItem.h"
#include "models/ProcessEntry.h"

class DetailPane;
class InspectorActionLabel;
class InspectorSection;
class InspectorValue;
class ProcessListViewModel;
class QAbstractButton;
class QVBoxLayout;

// The detail pane of the Launch view: the selected job's label and status, its actions,
// its definition, program and arguments, the process that runs it, its program's signature and,
// on request, its property list as text. Everything comes from the store; the actions only ask
// the store, which has the window confirm an unload or a removal.
class LaunchItemDetailView : public QWidget {
  Q_OBJECT
 public:
  explicit LaunchItemDetailView(ProcessListViewModel& model, QWidget* parent = nullptr);
  ~LaunchItemDetailView() override;

  // As narrow as the action buttons stay whole, so a narrow window's split does not cut them.
  QSize minimumSizeHint() const override;

  // The slot of the "What is this?" card, between the actions and the Job card. The pane takes
  // ownership; null empties the slot.
  void setReferenceCard(QWidget* card);
  QWidget* referenceCard() const { return m_card; }

  // The item shown, none while the pane shows its empty state.
  const std::optional<LaunchItem>& item() const { return m_item; }
  // The property list as text, none until the read of the item's own file ends or when that
  // file is unreadable.
  std::optional<QString> rawPlist() const {
    return m_item && m_rawPath == m_item->plistPath ? m_raw : std::nullopt;
  }
  bool showRaw() const { return m_showRaw; }
  // Why nothing starts the item by itself, once asked for this item; none when something does.
  std::optional<QString> notStarted() const {
    return m_item && m_reasonKey == reasonKey(*m_item) ? m_reason : std::nullopt;
  }
  void setShowRaw(bool show);

  // The parts, for tests.
  DetailPane* pane() const { return m_pane; }
  InspectorActionLabel* action(const QString& title) const;
  InspectorSection* section(const QString& title) const;
  QAbstractButton* rawToggle() const { return m_rawToggle; }
  QWidget* rawText() const { return m_rawText; }
  QWidget* arguments() const { return m_arguments; }

 private:
  void follow();
  void build();
  void buildHeader(QVBoxLayout* top);
  void buildActions(QVBoxLayout* top);
  void buildSections();
  void buildRawBody();
  void loadRaw(const QString& path, const QByteArray& nativePath, const QStringList& dropIns);
  void loadReason(const LaunchItem& item);
  static QString reasonKey(const LaunchItem& item);
  void updateRunning();
  std::optional<ProcessEntry> runningEntry() const;

  ProcessListViewModel& m_store;
  DetailPane* m_pane = nullptr;
  QWidget* m_top = nullptr;
  QWidget* m_slot = nullptr;
  QWidget* m_card = nullptr;
  QWidget* m_sections = nullptr;
  QWidget* m_rawBody = nullptr;
  QAbstractButton* m_rawToggle = nullptr;
  QWidget* m_rawText = nullptr;
  QWidget* m_arguments = nullptr;
  InspectorValue* m_running = nullptr;
  QList<InspectorActionLabel*> m_actions;
  QList<InspectorSection*> m_sectionList;

  // What the content was built from, so a refresh that changes none of it builds nothing.
  std::optional<LaunchItem> m_item;
  std::optional<ProcessEntry> m_entry;
  bool m_busy = false;

  // The property list text and the path it was read from; a read that ends for another path
  // (or after the content went) is dropped by its generation.
  std::optional<QString> m_raw;
  bool m_rawTooLarge = false;
  QString m_rawPath;
  QString m_loadingPath;
  quint64 m_rawGeneration = 0;
  bool m_showRaw = false;

  // Why nothing starts the item, asked off the GUI thread whenever what it depends on changes.
  std::optional<QString> m_reason;
  QString m_reasonKey;
  QString m_reasonLoadingKey;
  quint64 m_reasonGeneration = 0;
};
