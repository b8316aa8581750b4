/*
 * A tool window over a DataGrid that lists the grid's hidden columns by caption, with each item
 * keeping its field name under Qt::UserRole. Double-clicking an item asks the grid to show that
 * column again. Dragging an item carries the field name under kMimeType. The constructor does not
 * fill the list; it is rebuilt only by refresh, which runs on each columnsChanged from the grid.
 */
#include "widgets/GridColumnChooser.h"

#include "widgets/DataGrid.h"

#include <QDrag>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// Starts a drag carrying the column's field name.
class ChooserList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The requested drop actions are ignored and a move is always offered. Nothing starts without
    // a current item, and the payload is the item's field name in UTF-8, not its caption.
    void startDrag(Qt::DropActions) override {
        auto* item = currentItem();
        if (!item)
            return;
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QLatin1String(GridColumnChooser::kMimeType),
                      item->data(Qt::UserRole).toString().toUtf8());
        auto* drag = new QDrag(this); // owned by Qt once exec runs
        drag->setMimeData(mime.release());
        drag->exec(Qt::MoveAction);
    }
};
} // namespace

GridColumnChooser::GridColumnChooser(DataGrid* grid)
    : QWidget(grid, Qt::Tool)
    , grid_(grid)
    , list_(new ChooserList(this)) {
    setWindowTitle(tr("Customize"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(list_);
    list_->setAccessibleName(tr("Hidden columns"));
    list_->setDragEnabled(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    resize(160, 220);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        grid_->setColumnVisible(item->data(Qt::UserRole).toString(), true);
    });
    connect(grid_, &DataGrid::columnsChanged, this, &GridColumnChooser::refresh);
}

// Rebuilds from scratch in the order of hiddenFields, not column order. A hidden field with no
// matching column adds no item, and each column sharing that field adds one.
void GridColumnChooser::refresh() {
    list_->clear();
    const auto cols = grid_->columns();
    for (const auto& field : grid_->hiddenFields())
        for (const auto& c : cols)
            if (c.field == field) {
                auto* item = new QListWidgetItem(c.caption, list_);
                item->setData(Qt::UserRole, c.field);
            }
}
