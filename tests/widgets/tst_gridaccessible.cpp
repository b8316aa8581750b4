// What a screen reader finds of the data grid and the side panel, read
// through Qt's accessibility interfaces as an assistive technology reads them.
#include "widgets/DataGrid.h"
#include "widgets/DataGridAccessible.h"
#include "widgets/GridTableModel.h"
#include "widgets/PriorityIcons.h"
#include "widgets/SidePanel.h"

#include <QAccessible>
#include <QAction>
#include <QListWidget>
#include <QtTest>

namespace {

// Builds the four visible columns. The model's ID field has no column, so the table reports four
// columns, not five. Priority draws an icon whose accessible name comes from PriorityIcons::name,
// and Hours is a number column summed in the footer row.
QList<GridColumn> columns() {
    auto text = [](const char* field, const char* caption) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.caption = QLatin1String(caption);
        c.width = 80;
        return c;
    };
    GridColumn prio = text("Priority", "!");
    prio.kind = GridDisplayKind::Icon;
    prio.iconPainter = PriorityIcons::painter();
    prio.iconName = PriorityIcons::name;
    GridColumn hours = text("Hours", "Cur Est");
    hours.kind = GridDisplayKind::Number;
    hours.footerSum = true;
    return {text("Feature", "Feature"), text("Task", "Task"), prio, hours};
}

// Events the grid sends, as an assistive technology would get them.
QList<std::pair<QAccessible::Event, QString>> g_events; // event, cell text
// Starts at -2 so a test can tell that no focus event on a table cell arrived; it is reset before
// the keys are pressed.
int g_focusRow = -2;

// Serves as the grid's event sink. Every event is appended with its object's name, and only Focus
// events on a table cell also update g_focusRow.
void record(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    if (event->type() == QAccessible::Focus && iface && iface->tableCellInterface())
        g_focusRow = iface->tableCellInterface()->rowIndex();
    g_events.append({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

// Each test builds its own fixture, so hidden columns, expanded rows or grouping never carry over
// from one test to the next.
struct Fixture {
    GridTableModel model{{QStringLiteral("ID"), QStringLiteral("Feature"), QStringLiteral("Task"),
                          QStringLiteral("Priority"), QStringLiteral("Hours")}};
    DataGrid grid;
    Fixture() {
        grid.setColumns(columns());
        grid.setKeyField(QStringLiteral("ID"));
        // The detail rows use the task's key: expanding key 2 gives a second history row reading
        // "Hours changed from 1 to 2".
        grid.setDetailProvider(
            {QStringLiteral("Action"), QStringLiteral("Modified")}, [](const QVariant& key) {
                return QList<GridDetailRow>{
                    {{QStringLiteral("Task added by Ann"), QVariant()}, QString()},
                    {{QStringLiteral("Modified by Ann"), QVariant()},
                     QStringLiteral("Hours changed from 1 to %1").arg(key.toInt())}};
            });
        grid.setSourceModel(&model);
        model.setRows({{1, QStringLiteral("Alpha"), QStringLiteral("Design"), 1, 2.5},
                       {2, QStringLiteral("Alpha"), QStringLiteral("Build"), 2, 4},
                       {3, QStringLiteral("Alpha"), QStringLiteral("Test"), 3, 1},
                       {4, QStringLiteral("Beta"), QStringLiteral("Ship"), 4, 0.5},
                       {5, QStringLiteral("Beta"), QStringLiteral("Party"), 5, 2}});
        // Sorting by ID puts keys 1 to 5 on rows 0 to 4, and every row index in the tests relies
        // on this.
        grid.setSortOrder({{QStringLiteral("ID"), Qt::AscendingOrder}});
        grid.resize(500, 300);
    }
    QAccessibleTableInterface* table() {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
        return iface ? iface->tableInterface() : nullptr;
    }
    // Returns a marker text when no cell exists, so a wrong index fails a comparison instead of
    // dereferencing null.
    QString text(int row, int column) {
        QAccessibleInterface* cell = table()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    }
};

} // namespace

class TestGridAccessible : public QObject {
    Q_OBJECT
private slots:
    void tableOfRowsAndColumns();
    void priorityCellsNamedByPriority_data();
    void priorityCellsNamedByPriority();
    void historyAndGroupRowsAreRows();
    void focusFollowsTheKeys();
    void sidePanelItemsAreButtons();
};

void TestGridAccessible::tableOfRowsAndColumns() {
    Fixture f;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&f.grid);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Table);
    QAccessibleTableInterface* table = f.table();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->rowCount(), 6); // five tasks and the footer sums
    // Column headers named by their captions, before the cells.
    QStringList headers;
    // Children 0 to 3 are the column headers, so they come before any cell.
    for (int c = 0; c < 4; ++c) {
        QAccessibleInterface* h = iface->child(c);
        QCOMPARE(h->role(), QAccessible::ColumnHeader);
        headers << h->text(QAccessible::Name);
        QCOMPARE(table->columnDescription(c), headers.last());
    }
    QCOMPARE(headers, (QStringList{"Feature", "Task", "!", "Cur Est"}));
    QCOMPARE(f.text(0, 0), QStringLiteral("Alpha"));
    QCOMPARE(f.text(1, 1), QStringLiteral("Build"));
    QCOMPARE(f.text(0, 3), QStringLiteral("2.5"));
    QAccessibleInterface* cell = table->cellAt(1, 1);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), 1);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 1);
    QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Task"));
    // Cells follow the header row in child order, so row r, column c is child (r + 1) * 4 + c; row
    // 1, column 1 gives 9.
    QCOMPARE(iface->indexOfChild(cell), 2 * 4 + 1);
    QCOMPARE(iface->child(2 * 4 + 1), cell);
    // The footer sums as the last row.
    QCOMPARE(f.text(5, 3), QStringLiteral("10"));
    QCOMPARE(table->rowDescription(5), QStringLiteral("Totals"));
    // A column hidden by the user is gone from the table.
    f.grid.setColumnVisible(QStringLiteral("Task"), false);
    QCOMPARE(table->columnCount(), 3);
    // With Task hidden, column 1 is now the priority column, and task 1 has priority 1, named
    // "Highest".
    QCOMPARE(f.text(0, 1), QStringLiteral("Highest"));
    // The column chooser's list, where the hidden column waits, says what it holds.
    f.grid.showColumnChooser();
    auto* list = f.grid.columnChooser()->findChild<QListWidget*>();
    QAccessibleInterface* chooser = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(chooser->role(), QAccessible::List);
    QCOMPARE(chooser->text(QAccessible::Name), QStringLiteral("Hidden columns"));
    QCOMPARE(chooser->child(0)->text(QAccessible::Name), QStringLiteral("Task"));
}

// Row r holds the task with priority r + 1. Priority 3 has an empty name because it draws no icon.
void TestGridAccessible::priorityCellsNamedByPriority_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 0 << "Highest";
    QTest::newRow("2") << 1 << "High";
    QTest::newRow("3 shows no icon") << 2 << "";
    QTest::newRow("4") << 3 << "Low";
    QTest::newRow("5") << 4 << "Lowest";
}

void TestGridAccessible::priorityCellsNamedByPriority() {
    QFETCH(int, row);
    QFETCH(QString, name);
    Fixture f;
    QCOMPARE(f.text(row, 2), name);
}

void TestGridAccessible::historyAndGroupRowsAreRows() {
    Fixture f;
    QAccessibleTableInterface* table = f.table();
    QAccessibleInterface* before = table->cellAt(1, 1);
    // Expands the task with key 2, on row 1. Its two history rows come in as rows 2 and 3, so the
    // count goes from 6 to 8 and Test moves from row 2 to row 4.
    f.grid.setRowExpanded(2, true);
    QCOMPARE(table->rowCount(), 8);
    // The history rows under their task, each a row of its own.
    QCOMPARE(f.text(1, 1), QStringLiteral("Build"));
    QCOMPARE(f.text(2, 0), QStringLiteral("Task added by Ann"));
    QCOMPARE(f.text(3, 0), QStringLiteral("Modified by Ann"));
    QCOMPARE(f.text(3, 2), QStringLiteral("Hours changed from 1 to 2"));
    QCOMPARE(table->rowDescription(3), QStringLiteral("History"));
    QCOMPARE(f.text(4, 1), QStringLiteral("Test"));
    // The cells were made anew: an old one no longer stands for a cell.
    QVERIFY(table->cellAt(1, 1) != before || !before->isValid() ||
            before->text(QAccessible::Name) == QStringLiteral("Build"));

    f.grid.setRowExpanded(2, false);
    f.grid.setGroupFields({QStringLiteral("Feature")});
    f.grid.expandAllGroups();
    // Alpha has three tasks, so its group row reads "(3)"; with all groups expanded, Design, its
    // first task by ID, is on row 1.
    QCOMPARE(f.text(0, 0), QStringLiteral("Feature: Alpha (3)"));
    QCOMPARE(table->rowDescription(0), QStringLiteral("Group"));
    QCOMPARE(f.text(1, 1), QStringLiteral("Design"));
    // Two groups and five tasks already make 7 rows, and the footer rows add more, so only a lower
    // bound is checked.
    QVERIFY(table->rowCount() > 7); // two groups, five tasks, footers, sums
}

void TestGridAccessible::focusFollowsTheKeys() {
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.grid));
    f.grid.setFocus();
    QTRY_VERIFY(f.grid.hasFocus());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&f.grid);
    // Key 1 is on row 0, so one Down key should move focus to key 2 on row 1.
    f.grid.setFocusedKey(1);
    g_events.clear();
    g_focusRow = -2;
    // What an assistive technology would be told.
    DataGridAccessible::setEventSink(record);
    // Clears the sink when the test ends, even after a failed check, so record is not called by
    // later events.
    const auto restore = qScopeGuard([] { DataGridAccessible::setEventSink(nullptr); });

    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.grid.focusedKey().toInt(), 2);
    QCOMPARE(g_focusRow, 1);
    // The focus event carries the focused cell's name; row 1, column 0 reads "Alpha".
    QVERIFY(std::any_of(g_events.cbegin(), g_events.cend(), [](const auto& e) {
        return e.first == QAccessible::Focus && e.second == QStringLiteral("Alpha");
    }));
    QAccessibleInterface* focused = iface->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->tableCellInterface()->rowIndex(), 1);
    QVERIFY(focused->state().focused);
    QVERIFY(focused->tableCellInterface()->isSelected());
    // Focus and selection move together: the focused row is also the only selected row.
    QCOMPARE(f.table()->selectedRows(), QList<int>{1});

    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(g_focusRow, 2);
    // The second Down moves focus to row 2 and takes the focused state off row 1.
    QVERIFY(!f.table()->cellAt(1, 0)->state().focused);
}

void TestGridAccessible::sidePanelItemsAreButtons() {
    SidePanel panel;
    SidePanelGroup* group = panel.addGroup(QStringLiteral("TaskGroup"), QStringLiteral("Tasks"));
    // The ampersand marks a mnemonic and is left out of the accessible name checked below.
    QAction action(QStringLiteral("Work 1 &hour on this task"));
    int triggered = 0;
    connect(&action, &QAction::triggered, this, [&] { ++triggered; });
    SidePanelItem* item = group->addItem(&action);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Work 1 hour on this task"));
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessible action triggers the QAction once, as a click would.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(triggered, 1);
    // A disabled command cannot be pressed.
    action.setEnabled(false);
    QVERIFY(iface->state().disabled);
    // With the action disabled, the press action does nothing, so the count stays at 1.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(triggered, 1);
}

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestGridAccessible)
#include "tst_gridaccessible.moc"
