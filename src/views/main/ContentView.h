#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/LaunchItem.h"
#include "views/kit/AlertDialog.h"
#include "views/ask/AskView.h"
#include "viewmodels/StoreTypes.h"

class AskStore;
class ProcessListViewModel;
class ProcessTableView;
class QAbstractButton;

class QShortcut;
class QSplitter;
class QStackedWidget;
class StatsFooterView;
class StoredFileNoticeBar;
class TitleBar;

// The whole content of the main window: the title bar, the current view's table beside its
// detail pane, and the statistics footer. It starts the store when first shown, turns the
// store's focus requests into focus on the search field, and asks the user to confirm the
// store's pending kill or launch-item action and shows its failures.
class ExplainStore;
class ContentView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTableMinWidth = 480;
  static constexpr int kPaneMinWidth = 340;
  static constexpr int kPaneIdealWidth = 400;
  static constexpr int kPaneMaxWidth = 720;

  explicit ContentView(ProcessListViewModel& model, QWidget* parent = nullptr);

  // The Ask store behind the Ask mode; without one the mode shows its name only. A new Ask view
  // is built each time the mode is entered and dropped when it is left.
  void setAsk(AskStore* store, AskView::Hooks hooks);
  AskView* askView() const { return m_askView; }

  bool showInspector() const { return m_showInspector; }
  void setShowInspector(bool show);
  // Whether the detail pane is on screen now (never in the Ask view).
  bool isInspectorShown() const;

  // The texts of the confirmations.
  static QString killTitle(const std::optional<KillRequest>& request);
  static QString killMessage(const KillRequest& request);
  static QString launchActionTitle(const std::optional<LaunchActionRequest>& request);
  static QString launchActionMessage(const LaunchActionRequest& request, quint32 myUID);
  static QString launchRemovalMessage(const LaunchItem& item, quint32 myUID);
  // What each alert shows: its texts, the outside parts in them and its buttons.
  static AlertDialog::Spec killAlert(const KillRequest& request);
  static AlertDialog::Spec launchAlert(const LaunchActionRequest& request, quint32 myUID);
  static AlertDialog::Spec failureAlert(const QString& message, const QStringList& outside, bool warning = false);

  TitleBar* titleBar() const { return m_titleBar; }
  // The window's one Explain store; its route is set by whoever holds the Ask store.
  ExplainStore* explainStore() const { return m_explain; }
  ProcessTableView* processTable() const { return m_processTable; }
  QShortcut* findShortcut() const { return m_findKey; }
  StatsFooterView* footer() const { return m_footer; }
  StoredFileNoticeBar* notices() const { return m_notices; }
  // Places a notice line of the application under the stored-file notices.
  void addNotice(QWidget* notice);
  QSplitter* split() const { return m_split; }
  QWidget* currentTable() const;
  QWidget* currentPane() const;
  // The confirmation or message on screen, and its confirm (or OK) button.
  AlertDialog* currentAlert() const { return m_alert; }
  QAbstractButton* alertConfirmButton() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Alert { none, kill, launch, error };

  void followMode();
  void followAsk();
  // The detail pane gives the table its room back, down to the pane's own minimum.
  void fitPane();
  void updateResultCount();
  void syncAlerts();
  void presentNext();
  void alertFinished();

  ProcessListViewModel& m_store;
  ExplainStore* m_explain = nullptr;
  TitleBar* m_titleBar = nullptr;
  QSplitter* m_split = nullptr;
  QStackedWidget* m_tables = nullptr;
  QStackedWidget* m_panes = nullptr;
  ProcessTableView* m_processTable = nullptr;
  StatsFooterView* m_footer = nullptr;
  StoredFileNoticeBar* m_notices = nullptr;
  QWidget* m_askHost = nullptr;
  AskStore* m_ask = nullptr;
  AskView::Hooks m_askHooks;
  QPointer<AskView> m_askView;
  QShortcut* m_findKey = nullptr;
  bool m_showInspector = true;
  bool m_sizedPane = false;
  // What the pane and the table were given last (by the user's drag); the pane yields first.
  int m_paneWanted = kPaneIdealWidth;
  int m_tableWanted = 0;

  QPointer<AlertDialog> m_alert;
  Alert m_alertKind = Alert::none;
  std::optional<KillRequest> m_shownKill;
  std::optional<LaunchActionRequest> m_shownLaunch;
  bool m_alertClosedByStore = false;
};
