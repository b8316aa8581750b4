/*
 * Exposes the self-painted data grid to Qt's accessibility as a table, and side panel items as
 * pressable buttons. Both are made by a factory that Qt calls with a class name. Each grid's table
 * interface records itself in a static map keyed by the grid, so the static notifications
 * rowsChanged and focusMoved can reach an interface that already exists. cell() makes header and
 * body cells as GridCell objects only when they are asked for, registers them with Qt and caches
 * their ids by child index; clearCells deletes them all. Events go out through send(), which
 * setEventSink can redirect.
 */
#include "widgets/DataGridAccessible.h"

#include "widgets/DataGrid.h"
#include "widgets/GridGroupModel.h"
#include "widgets/SidePanel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>

namespace {

// The interfaces made so far, so a change reaches them without making one
// for a grid nobody asked about.
// Keyed by the grid as an object: the interface goes while the grid is
// being destroyed, when it is no longer a DataGrid.
QHash<const QObject*, DataGridAccessible*>& made() {
    // A function-local static, built on first use and shared by every grid interface.
    static QHash<const QObject*, DataGridAccessible*> map;
    return map;
}

// One cell of the grid's table, or a column header (row -1).
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // grid_ is a QPointer, so once the grid is destroyed every lookup through tableOf yields null
    // and the cell reports itself invalid, windowless and empty.
    GridCell(DataGrid* grid, int row, int column)
        : grid_(grid)
        , row_(row)
        , column_(column) {}

    // Qt hands back the grid's interface, and the factory builds a DataGridAccessible for a
    // DataGrid, which is what the static_cast relies on.
    DataGridAccessible* tableOf() const {
        return grid_
                   ? static_cast<DataGridAccessible*>(QAccessible::queryAccessibleInterface(grid_))
                   : nullptr;
    }

    // Row -1 is the header row, and rowCount includes the footer row, so a valid row runs from -1
    // up to rowCount - 1.
    bool isValid() const override {
        const DataGridAccessible* t = tableOf();
        return t && column_ >= 0 && column_ < t->columnCount() && row_ >= -1 &&
               row_ < t->rowCount();
    }
    // Cells have no QObject of their own; the grid stands behind all of them.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const DataGridAccessible* t = tableOf();
        return t ? t->window() : nullptr;
    }
    QAccessible::Role role() const override {
        return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const DataGridAccessible* t = tableOf();
        // A column header gets an empty state: it is neither focusable nor selectable.
        if (!t || row_ < 0)
            return s;
        s.focusable = true;
        s.selectable = true;
        s.readOnly = true;
        // Selection follows the grid's focused row. Only the cell in the focus column is focused,
        // and only while the grid itself has the keyboard focus.
        if (t->isFocusRow(row_)) {
            s.selected = true;
            s.focused = grid_->hasFocus() && column_ == t->focusColumn();
        }
        // cellRect is empty for a row scrolled out of the body, so such a cell reads as invisible
        // and offscreen.
        const QRect r = rect();
        s.invisible = r.isEmpty();
        s.offscreen = r.isEmpty();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        const DataGridAccessible* table = tableOf();
        if (!table)
            return {};
        // Name and value are the same text, the one the grid shows in that cell.
        if (t == QAccessible::Name || t == QAccessible::Value)
            return table->cellText(row_, column_);
        // Body cells describe their row's kind through rowDescription; headers have no
        // description.
        if (t == QAccessible::Description && row_ >= 0)
            return table->rowDescription(row_);
        return {};
    }
    // Cells are read-only, so text set from outside is dropped.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const DataGridAccessible* t = tableOf();
        return t ? t->cellRect(row_, column_) : QRect();
    }
    QAccessibleInterface* parent() const override { return tableOf(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Only body cells expose the table cell interface. That is why indexOfChild has to find
    // headers by role and by comparing ids.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface && row_ >= 0
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        const DataGridAccessible* t = tableOf();
        return t && row_ >= 0 && t->isFocusRow(row_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        const DataGridAccessible* t = tableOf();
        // This can hold a null entry when column_ is out of range, because headerCell rejects such
        // columns.
        return t ? QList<QAccessibleInterface*>{t->headerCell(column_)}
                 : QList<QAccessibleInterface*>{};
    }
    // The grid has no row headers.
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return tableOf(); }

private:
    // The grid this cell belongs to; it becomes null once the grid is gone.
    QPointer<DataGrid> grid_;
    // The row in the table's numbering, where -1 is the header row and the footer row comes after
    // the grid's rows.
    int row_;
    // The position among the shown columns, not an index into the grid's columns_.
    int column_;
};

// A side panel item: a button named by its command's caption that runs it.
class SidePanelItemAccessible : public QAccessibleWidget {
public:
    // Exposes the item as a button.
    explicit SidePanelItemAccessible(SidePanelItem* item)
        : QAccessibleWidget(item, QAccessible::Button) {}
    SidePanelItem* item() const { return static_cast<SidePanelItem*>(widget()); }
    QString text(QAccessible::Text t) const override {
        // Falls back to the item's own text when no accessible name has been set, so the command's
        // caption is read out.
        if (t == QAccessible::Name && item()->accessibleName().isEmpty())
            return item()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        // The press action is offered only while the item is enabled.
        return item()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // Runs the item's action only if it has one and the item is enabled, checked again here
        // because the state may have changed since actionNames.
        if (name == pressAction() && item()->action() && item()->isEnabled())
            item()->action()->trigger();
    }
};

// Qt calls installed factories with class names from the object's meta-object chain. Only widgets
// get an interface, and the static_casts rely on the class name having matched.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("DataGrid"))
        return new DataGridAccessible(static_cast<DataGrid*>(object));
    if (className == QLatin1String("SidePanelItem"))
        return new SidePanelItemAccessible(static_cast<SidePanelItem*>(object));
    return nullptr;
}

// Null means events go to Qt's accessibility.
DataGridAccessible::EventSink g_sink = nullptr;

// Every event from this file goes through here, so a test sink sees exactly what Qt would
// otherwise receive.
void send(QAccessibleEvent* event) {
    if (g_sink)
        g_sink(event);
    else
        QAccessible::updateAccessibility(event);
}

} // namespace

// ---------------------------------------------------------------- table

void DataGridAccessible::setEventSink(EventSink sink) {
    // Affects all grids at once, because the sink is a single global.
    g_sink = sink;
}

DataGridAccessible::DataGridAccessible(DataGrid* grid)
    : QAccessibleWidget(grid, QAccessible::Table) {
    // Registers the interface so rowsChanged and focusMoved can find it without creating one.
    made().insert(grid, this);
}

DataGridAccessible::~DataGridAccessible() {
    // The lookup uses object(), because by now the grid may already be partly destroyed. The
    // cached cells are then deleted so none outlives its table.
    made().remove(object());
    clearCells();
}

void DataGridAccessible::install() {
    // A function-local static initialised by a lambda, so the factory is installed on the first
    // call only, however many grids call install.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

DataGrid* DataGridAccessible::grid() const {
    return static_cast<DataGrid*>(widget());
}

void DataGridAccessible::rowsChanged(DataGrid* grid) {
    // A grid that nobody has asked about has no cells to invalidate, so there is nothing to do.
    DataGridAccessible* iface = made().value(grid);
    if (!iface)
        return;
    // Cached cells hold row and column positions that may no longer match the new rows, so
    // listeners are told to reset and the cache is emptied.
    QAccessibleTableModelChangeEvent reset(grid, QAccessibleTableModelChangeEvent::ModelReset);
    send(&reset);
    iface->clearCells(); // also when no assistive technology listens
}

void DataGridAccessible::focusMoved(DataGrid* grid) {
    DataGridAccessible* iface = made().value(grid);
    // Without an interface, one is only created when an assistive technology is active; otherwise
    // there is no one to announce to.
    if (!iface && !QAccessible::isActive())
        return;
    if (!iface)
        iface = static_cast<DataGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    // Nothing is announced without a focused row or while the grid lacks focus.
    if (!iface || grid->focusRow_ < 0 || !grid->hasFocus())
        return;
    const int column = iface->focusColumn();
    // The header row takes the first columnCount child indices. For example, with focus row 2, 4
    // columns and focus column 1, the index is (2 + 1) * 4 + 1 = 13.
    const int index = (grid->focusRow_ + 1) * iface->columnCount() + column;
    // Focus and then selection are sent for the same child, since the focused row is also the
    // selected one.
    QAccessibleEvent focus(grid, QAccessible::Focus);
    focus.setChild(index);
    send(&focus);
    QAccessibleEvent selection(grid, QAccessible::Selection);
    selection.setChild(index);
    send(&selection);
}

QAccessible::Role DataGridAccessible::role() const {
    return QAccessible::Table;
}

// The table's own name and description come from the widget as usual.
QString DataGridAccessible::text(QAccessible::Text t) const {
    return QAccessibleWidget::text(t);
}

int DataGridAccessible::columnCount() const {
    // Only shown columns count, in their shown order.
    return int(grid()->visibleOrder().size());
}

// A footer row exists when any shown column has a footer sum, and it sits one past the grid's
// rows; with 10 rows it is row 10.
int DataGridAccessible::footerRow() const {
    const DataGrid* g = grid();
    for (int c : g->visibleOrder())
        if (g->columns_.at(c).footerSum)
            return int(g->rows_.size());
    return -1;
}

int DataGridAccessible::rowCount() const {
    // The footer row, when present, is one more row than the grid has.
    return int(grid()->rows_.size()) + (footerRow() >= 0 ? 1 : 0);
}

int DataGridAccessible::childCount() const {
    // Adds one row for the headers; for example 10 rows plus a footer with 3 columns gives (11 +
    // 1) * 3 = 36 children.
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface* DataGridAccessible::child(int index) const {
    const int cols = columnCount();
    // cols == 0 is checked so that the division and modulo below never divide by zero.
    if (index < 0 || cols == 0 || index >= childCount())
        return nullptr;
    // For example, index 5 with 3 columns gives row 5 / 3 - 1 = 0 and column 5 % 3 = 2; indices 0
    // to 2 give row -1, the headers.
    return cell(index / cols - 1, index % cols);
}

int DataGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    const int cols = columnCount();
    // Header cells expose no table cell interface, so a header is matched by its registered id
    // among the first cols cache entries, which are the header indices.
    if (child->role() == QAccessible::ColumnHeader) {
        for (int c = 0; c < cols; ++c)
            if (cells_.value(c) == QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)))
                return c;
        return -1;
    }
    // A body cell belonging to another table is rejected, so indices from foreign cells never come
    // back.
    auto* cellIface = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cellIface || cellIface->table() != this)
        return -1;
    return (cellIface->rowIndex() + 1) * cols + cellIface->columnIndex();
}

QAccessibleInterface* DataGridAccessible::childAt(int x, int y) const {
    // x and y are screen coordinates, and cellRect returns screen rectangles too. Only the row
    // test uses viewport coordinates.
    const QPoint local = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    const int cols = columnCount();
    for (int c = 0; c < cols; ++c) {
        // Headers are tested first, since they sit above the body.
        if (headerCell(c) && cellRect(-1, c).contains(x, y))
            return headerCell(c);
    }
    for (int r = 0; r < rowCount(); ++r) {
        // A grid row is skipped unless its band contains the point's viewport y at x 0, which
        // avoids testing every column of every row. The footer row gets an empty rr and is always
        // tested column by column.
        const QRect rr = r < int(grid()->rows_.size()) ? grid()->rowRect(r) : QRect();
        if (r < int(grid()->rows_.size()) && !rr.contains(0, local.y()))
            continue;
        for (int c = 0; c < cols; ++c)
            if (cellRect(r, c).contains(x, y))
                return cell(r, c);
    }
    return nullptr;
}

// No focused cell is reported while the grid lacks focus or has no focus row.
QAccessibleInterface* DataGridAccessible::focusChild() const {
    const DataGrid* g = grid();
    if (!g->hasFocus() || g->focusRow_ < 0)
        return nullptr;
    return cell(g->focusRow_, focusColumn());
}

void* DataGridAccessible::interface_cast(QAccessible::InterfaceType t) {
    // Assistive technologies reach the table API through this cast.
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface* DataGridAccessible::cellAt(int row, int column) const {
    // Unlike headerCell, this rejects row -1, so headers are only reached as children or through
    // headerCell.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cell(row, column);
}

QAccessibleInterface* DataGridAccessible::headerCell(int column) const {
    if (column < 0 || column >= columnCount())
        return nullptr;
    return cell(-1, column);
}

QAccessibleInterface* DataGridAccessible::cell(int row, int column) const {
    // A zero id (nothing cached) or an id that Qt no longer knows both lead to a new cell, which
    // is registered and cached under the same child index.
    const int index = (row + 1) * columnCount() + column;
    if (const QAccessible::Id id = cells_.value(index))
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(id))
            return iface;
    auto* iface = new GridCell(grid(), row, column); // owned by Qt's cache
    cells_.insert(index, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void DataGridAccessible::clearCells() {
    // Every cached cell is deleted through Qt, which owns it, so pointers handed out earlier
    // become invalid here.
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
}

// Qt passes table model change events here, and any change invalidates the positions held by the
// cached cells.
void DataGridAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    clearCells();
}

// Returns the shown position of the grid's focus field, or 0 when that field is not shown.
int DataGridAccessible::focusColumn() const {
    const DataGrid* g = grid();
    const QList<int> order = g->visibleOrder();
    for (int i = 0; i < order.size(); ++i)
        if (g->columns_.at(order.at(i)).field == g->focusField_)
            return i;
    return 0;
}

bool DataGridAccessible::isFocusRow(int row) const {
    // row >= 0 keeps the header row from matching when there is no focus row, because focusRow_ is
    // then negative.
    return row >= 0 && row == grid()->focusRow_;
}

int DataGridAccessible::selectedCellCount() const {
    // Selection is the whole focused row, so it counts every shown column.
    return grid()->focusRow_ >= 0 ? columnCount() : 0;
}

QList<QAccessibleInterface*> DataGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> out;
    if (grid()->focusRow_ >= 0)
        for (int c = 0; c < columnCount(); ++c)
            out << cell(grid()->focusRow_, c);
    return out;
}

int DataGridAccessible::selectedRowCount() const {
    return grid()->focusRow_ >= 0 ? 1 : 0;
}

QList<int> DataGridAccessible::selectedRows() const {
    return grid()->focusRow_ >= 0 ? QList<int>{grid()->focusRow_} : QList<int>{};
}

bool DataGridAccessible::isRowSelected(int row) const {
    return isFocusRow(row);
}

// Only grid rows can be selected, not the footer row. The focus row is moved and the viewport
// repainted.
bool DataGridAccessible::selectRow(int row) {
    DataGrid* g = grid();
    if (row < 0 || row >= int(g->rows_.size()))
        return false;
    g->setFocusRow(row);
    g->viewport()->update();
    return true;
}

QString DataGridAccessible::columnDescription(int column) const {
    // A column is described by its header caption.
    return cellText(-1, column);
}

QString DataGridAccessible::rowDescription(int row) const {
    const DataGrid* g = grid();
    // The footer is checked before the range test, because its row lies past the grid's rows.
    if (row == footerRow())
        return QCoreApplication::translate("DataGridAccessible", "Totals");
    if (row < 0 || row >= int(g->rows_.size()))
        return {};
    // Data rows have no description; other kinds are named after their kind.
    switch (g->rows_[size_t(row)].kind) {
    case DataGrid::RowKind::Group:
        return QCoreApplication::translate("DataGridAccessible", "Group");
    case DataGrid::RowKind::GroupFooter:
        return QCoreApplication::translate("DataGridAccessible", "Group totals");
    case DataGrid::RowKind::Detail:
        return QCoreApplication::translate("DataGridAccessible", "History");
    case DataGrid::RowKind::Data:
        break;
    }
    return {};
}

QString DataGridAccessible::cellText(int row, int column) const {
    const DataGrid* g = grid();
    const QList<int> order = g->visibleOrder();
    // column is a shown position, mapped through visibleOrder to the grid's own column index.
    if (column < 0 || column >= order.size())
        return {};
    const GridColumn& col = g->columns_.at(order.at(column));
    // The header row shows the caption.
    if (row < 0)
        return col.caption;
    // In the footer, only columns with a sum have text.
    if (row == footerRow())
        return col.footerSum ? g->displayText(col.field, g->footerSum(col.field)) : QString();
    if (row >= int(g->rows_.size()))
        return {};
    const auto& r = g->rows_[size_t(row)];
    switch (r.kind) {
    case DataGrid::RowKind::Group:
        // A group row's text appears in the first shown column only.
        return column == 0 ? g->groupText(r) : QString();
    case DataGrid::RowKind::GroupFooter:
        // A group footer shows the group's own sum from the group model, looked up by the field's
        // source column.
        return col.footerSum
                   ? g->displayText(col.field,
                                    g->groupModel_->groupSum(r.group, g->sourceColumn(col.field)))
                   : QString();
    case DataGrid::RowKind::Detail: {
        // The history line's values, then the change it describes.
        const auto details = g->details_.value(DataGrid::keyText(g->keyOf(r.flatRow)));
        if (r.detail < 0 || r.detail >= details.size())
            return {};
        const GridDetailRow& d = details.at(r.detail);
        // History values go by shown position, not by field, and the preview comes in the next
        // column. With 3 values, columns 0 to 2 hold values, column 3 the preview, and later
        // columns are empty.
        if (column < d.values.size())
            return g->displayText(QString(), d.values.at(column));
        return column == d.values.size() ? d.preview : QString();
    }
    case DataGrid::RowKind::Data:
        break;
    }
    // Icon columns are read as the icon's name when a naming function is set, and as empty text
    // otherwise.
    const QVariant value = g->flatValue(r.flatRow, col.field);
    if (col.kind == GridDisplayKind::Icon)
        return col.iconName ? col.iconName(value) : QString();
    return g->displayText(col.field, value);
}

// Header and footer rectangles come from the grid. Body rows are built from the row band and the
// column's x and width, and clipped to the body. An empty result stays empty; any other is mapped
// to the screen.
QRect DataGridAccessible::cellRect(int row, int column) const {
    const DataGrid* g = grid();
    const QList<int> order = g->visibleOrder();
    if (column < 0 || column >= order.size())
        return {};
    const GridColumn& col = g->columns_.at(order.at(column));
    QRect r;
    if (row < 0) {
        r = g->headerRect(col.field);
    } else if (row == footerRow()) {
        r = g->footerRect(col.field);
    } else if (row < int(g->rows_.size())) {
        const QRect line = g->rowRect(row);
        // columnX takes the grid's column index, hence order.at(column) rather than the shown
        // position.
        r = QRect(g->columnX(order.at(column)), line.top(), col.width, line.height());
        // Rows scrolled out of the body are not on screen.
        r = r.intersected(
            QRect(0, g->bodyTop(), g->viewport()->width(), g->bodyBottom() - g->bodyTop()));
    }
    if (r.isEmpty())
        return {};
    return QRect(g->viewport()->mapToGlobal(r.topLeft()), r.size());
}
