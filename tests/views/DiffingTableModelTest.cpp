#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStringListModel>
#include <QTest>

#include "views/kit/DiffingTableModel.h"
#include "views/PointerHover.h"
#include "views/kit/HeldOrder.h"
#include "views/kit/PointerHold.h"

namespace {

struct Row {
  QString key;
  int value = 0;
  QString id() const { return key; }
  bool operator==(const Row&) const = default;
};

// The model's data is its views' business; the diff is what is tested.
class Model : public DiffingTableModel<Row> {
 public:
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return rowAt(index.row()).value;
  }
};

QList<Row> rows(const QString& keys, int value = 0) {
  QList<Row> out;
  for (const QChar key : keys) out.append({QString(key), value});
  return out;
}

QString keys(const DiffingTableModel<Row>& model) {
  QString out;
  for (const Row& row : model.rows()) out += row.key;
  return out;
}

// What the model told its views during one apply.
struct Told {
  QStringList events;
  explicit Told(DiffingTableModel<Row>& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
      events << QStringLiteral("removed %1-%2").arg(first).arg(last);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
      events << QStringLiteral("inserted %1-%2").arg(first).arg(last);
    });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { events << QStringLiteral("layout"); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
      events << QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row());
    });
  }
};

struct DiffCase {
  const char* name;
  QString before;
  QList<Row> after;
  bool reshaped;
  QStringList told;
};

}  // namespace

// Each apply ends with the new rows in the new order, a lookup by id that agrees with them, a
// selected row that follows its id, and only the signals the change needs; the model stays
// consistent for its views throughout (checked by Qt's model tester).
TEST(DiffingTableModel, AppliesEachKindOfChangeAsTheLeastDiff) {
  QList<Row> changedInPlace = rows(QStringLiteral("abcde"));
  changedInPlace[1].value = 7;
  changedInPlace[2].value = 7;
  changedInPlace[4].value = 7;
  QList<Row> movedAndChanged = rows(QStringLiteral("eabcd"));
  movedAndChanged[0].value = 3;
  const DiffCase cases[] = {
      {"nothing changed", QStringLiteral("abcde"), rows(QStringLiteral("abcde")), false, {}},
      {"some rows changed in place", QStringLiteral("abcde"), changedInPlace, false,
       {QStringLiteral("changed 4-4"), QStringLiteral("changed 1-2")}},
      {"rows moved", QStringLiteral("abcde"), rows(QStringLiteral("eabcd")), true, {QStringLiteral("layout")}},
      {"a row moved and changed", QStringLiteral("abcde"), movedAndChanged, true, {QStringLiteral("layout")}},
      {"rows went", QStringLiteral("abcde"), rows(QStringLiteral("ace")), true,
       {QStringLiteral("removed 3-3"), QStringLiteral("removed 1-1")}},
      {"rows went from both ends and between", QStringLiteral("abcdefg"), rows(QStringLiteral("bdf")), true,
       {QStringLiteral("removed 6-6"), QStringLiteral("removed 4-4"), QStringLiteral("removed 2-2"),
        QStringLiteral("removed 0-0")}},
      {"rows came at the end", QStringLiteral("abc"), rows(QStringLiteral("abcxy")), true,
       {QStringLiteral("inserted 3-4")}},
      {"rows came in between", QStringLiteral("abc"), rows(QStringLiteral("axbc")), true,
       {QStringLiteral("inserted 3-3"), QStringLiteral("layout")}},
      {"rows came, went and moved", QStringLiteral("abcde"), rows(QStringLiteral("dxbe")), true,
       {QStringLiteral("removed 2-2"), QStringLiteral("removed 0-0"), QStringLiteral("inserted 3-3"),
        QStringLiteral("layout")}},
      {"every row replaced", QStringLiteral("abc"), rows(QStringLiteral("xyz")), true,
       {QStringLiteral("removed 0-2"), QStringLiteral("inserted 0-2")}},
      {"to none", QStringLiteral("abc"), {}, true, {QStringLiteral("removed 0-2")}},
  };
  for (const DiffCase& c : cases) {
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.apply(rows(c.before));
    // What a view keeps: its current row, and a lookup made before the change.
    const QPersistentModelIndex current = model.index(model.row(QStringLiteral("b")), 0);
    ASSERT_EQ(model.row(QStringLiteral("b")), 1) << c.name;
    Told told(model);
    EXPECT_EQ(model.apply(c.after), c.reshaped) << c.name;
    EXPECT_EQ(model.rows(), c.after) << c.name;
    EXPECT_EQ(told.events, c.told) << c.name;
    for (int i = 0; i < c.after.size(); ++i) EXPECT_EQ(model.row(c.after[i].key), i) << c.name;
    int b = -1;
    for (int i = 0; i < c.after.size(); ++i)
      if (c.after[i].key == QLatin1String("b")) b = i;
    EXPECT_EQ(model.row(QStringLiteral("b")), b) << c.name;
    EXPECT_EQ(current.isValid() ? current.row() : -1, b < 0 ? -1 : b) << c.name;
    EXPECT_EQ(model.row(QStringLiteral("q")), -1) << c.name;
  }
}

// A lookup by id asked for between applies of different shapes always answers for the rows held.
TEST(DiffingTableModel, LookupsFollowEveryApply) {
  Model model;
  const QString shapes[] = {QStringLiteral("abc"), QStringLiteral("cab"), QStringLiteral("cab"), QStringLiteral("cb"),
                            QStringLiteral("dcbx"), QStringLiteral(""), QStringLiteral("z")};
  for (const QString& shape : shapes) {
    model.apply(rows(shape, int(shape.size())));
    EXPECT_EQ(keys(model), shape);
    for (int i = 0; i < shape.size(); ++i) EXPECT_EQ(model.row(QString(shape[i])), i) << shape.toStdString();
    EXPECT_EQ(model.rowCount(), shape.size());
  }
}

// Under a held pointer a refresh keeps the shown order: rows it still has show as it has them
// now (value 1 here), gone ones stay as they were (0) unless dropped, and a new row comes in after
// the row it follows only below the held row.
TEST(HeldOrder, KeepsTheShownOrderAndLetsNewRowsInBelowTheHeldRow) {
  const auto height = [](const Row&) { return 30; };
  const struct {
    const char* shown;
    const char* fresh;
    int held;
    const char* drop;
    bool moves;
    const char* arranged;
    const char* gone;  // shown as they were
  } cases[] = {
      {"abcd", "abcd", 2, "", false, "abcd", ""},
      {"abcd", "bacd", 2, "", false, "abcd", ""},  // above it, but not it
      {"abcd", "dabc", 2, "", true, "abcd", ""},
      {"abcd", "abd", 2, "", true, "abcd", "c"},  // the held row itself has gone
      {"abcde", "xbdcez", 2, "", true, "abcdez", "a"},
      {"abc", "aNbc", 2, "", true, "abc", ""},     // its place is above the held row: it waits
      {"abc", "aXbYc", 1, "", true, "abYc", ""},   // X waits, Y follows the held row
      {"abcd", "bXa", 0, "c", true, "abXd", "d"},  // c went for good, d stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " -> " + c.fresh);
    const QList<Row> shown = rows(QString::fromLatin1(c.shown), 0);
    const QList<Row> fresh = rows(QString::fromLatin1(c.fresh), 1);
    EXPECT_EQ(HeldOrder::moves<Row>(shown, fresh, c.held, height), c.moves);
    const QString drop = QString::fromLatin1(c.drop);
    const QList<Row> out =
        HeldOrder::arrange<Row>(shown, fresh, c.held, [&](const Row& row) { return drop.contains(row.key); });
    QString order;
    QString gone;
    for (const Row& row : out) {
      order += row.key;
      if (row.value == 0) gone += row.key;
    }
    EXPECT_EQ(order, QString::fromLatin1(c.arranged));
    EXPECT_EQ(gone, QString::fromLatin1(c.gone));
  }
}

namespace pointerholdtest {


// A shown list of ten rows, its hold on a clock the test moves.
struct HoldHarness {
  qint64 now = 1'000'000;
  QStringListModel model{QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}};
  QListView view;
  PointerHold* hold = nullptr;

  HoldHarness() {
    view.setModel(&model);
    view.resize(200, 300);
    hold = new PointerHold(view, [this] { return now; });
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  ~HoldHarness() { QCursor::setPos(view.mapToGlobal(QPoint(-50, -50))); }

  QPoint on(int row) const { return view.visualRect(model.index(row)).center(); }
};

// The pointer holds while it aims: for a moment after it moved over the rows, and while a
// button is down on them, however long; at rest it holds nothing.
TEST(PointerHold, HoldsWhileThePointerAimsAndNotAtRest) {
  struct Case {
    const char* what;
    bool press;
    qint64 restMs;
    std::optional<int> held;
  };
  const Case cases[] = {
      {"just moved", false, 0, 2},
      {"stopping", false, PointerHold::kAimMs - 1, 2},
      {"at rest", false, PointerHold::kAimMs, std::nullopt},
      {"long at rest", false, 3'600'000, std::nullopt},
      {"pressed", true, 0, 2},
      {"pressed long", true, 3'600'000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HoldHarness h;
    pointerhover::hover(&h.view, h.on(2));
    if (c.press) QTest::mousePress(h.view.viewport(), Qt::LeftButton, {}, h.on(2));
    h.now += c.restMs;
    EXPECT_EQ(h.hold->heldRow(), c.held);
    EXPECT_EQ(h.hold->isHolding(), c.held.has_value());
    if (c.press) QTest::mouseRelease(h.view.viewport(), Qt::LeftButton, {}, h.on(2));
  }
}

// A pointer at rest that moves again aims again; the clicking hand holds for the moment after
// the click, and leaving releases.
TEST(PointerHold, AMoveOrAClickAimsAgainAndLeavingReleases) {
  HoldHarness h;
  QSignalSpy released(h.hold, &PointerHold::released);
  pointerhover::hover(&h.view, h.on(1));
  h.now += PointerHold::kAimMs;
  ASSERT_FALSE(h.hold->isHolding());
  pointerhover::hover(&h.view, h.on(4));
  EXPECT_EQ(h.hold->heldRow(), 4);

  h.now += PointerHold::kAimMs;
  QTest::mouseClick(h.view.viewport(), Qt::LeftButton, {}, h.on(4));
  EXPECT_EQ(h.hold->heldRow(), 4);
  EXPECT_EQ(released.count(), 0);
  h.now += PointerHold::kAimMs;
  EXPECT_FALSE(h.hold->isHolding());

  pointerhover::hover(&h.view, h.on(3));
  pointerhover::leave(&h.view);
  EXPECT_FALSE(h.hold->isHolding());
  EXPECT_EQ(released.count(), 1);
}

// Moves without a button reach the hold, not the list: it stays as quiet as it was.
TEST(PointerHold, TheListSeesNoMovesItDidNotAskFor) {
  HoldHarness h;
  QSignalSpy entered(&h.view, &QAbstractItemView::entered);
  pointerhover::hover(&h.view, h.on(1));
  pointerhover::hover(&h.view, h.on(5));
  EXPECT_EQ(h.hold->heldRow(), 5);
  EXPECT_EQ(entered.count(), 0);
}

}  // namespace pointerholdtest
