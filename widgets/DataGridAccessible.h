#pragma once
// What a screen reader finds of the data grid, which paints its rows itself:
// a table whose rows are the rows on screen (group rows, task rows, the
// history rows of an expanded task, group footers) and a last row with the
// footer sums, whose columns are the shown columns named by their captions,
// and whose cells carry the texts shown (an icon cell what its icon says).
// The grid tells it when its rows change and when the focused row moves.
#include <QAccessibleWidget>
#include <QHash>

class DataGrid;

class DataGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit DataGridAccessible(DataGrid* grid);
    ~DataGridAccessible() override;

    // Makes the grid's interface known to Qt's accessibility; called once by
    // every grid, the first one installs it.
    static void install();
    // The grid's rows or columns changed: every cell is built anew.
    static void rowsChanged(DataGrid* grid);
    // The focused row moved (or the grid took the focus): its cell is announced.
    static void focusMoved(DataGrid* grid);
    // Where the events go instead of Qt's accessibility (which drops them when
    // no assistive technology listens), for tests; nullptr: back to Qt.
    using EventSink = void (*)(QAccessibleEvent* event);
    static void setEventSink(EventSink sink);

    // QAccessibleInterface
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface: rows and columns as described above; the
    // column headers are children before the cells.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // For the cells.
    DataGrid* grid() const;
    QString cellText(int row, int column) const; // row -1: the column header
    QRect cellRect(int row, int column) const;   // screen coordinates
    bool isFocusRow(int row) const;
    int focusColumn() const;
    QAccessibleInterface* headerCell(int column) const;

private:
    QAccessibleInterface* cell(int row, int column) const; // row -1: header
    void clearCells();
    int footerRow() const;                      // the row of the footer sums, -1 without one
    mutable QHash<int, QAccessible::Id> cells_; // child index -> interface
};
