// Hit testing, mouse, keyboard and drag and drop of the data grid.
#include "widgets/DataGrid.h"
#include "widgets/DataGridAccessible.h"
#include "widgets/GridColumnChooser.h"
#include "widgets/GridFilterPopup.h"
#include "widgets/GridGroupModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

// ---------------------------------------------------------------- hit testing

int DataGrid::headerColumnAt(int x) const {
    // Returns the index into columns_ of the shown column whose span contains x, or -1.
    for (int c : visibleOrder()) {
        const int left = columnX(c);
        if (x >= left && x < left + columns_.at(c).width)
            return c;
    }
    return -1;
}

// Gives an insertion position among shown columns: the first column whose middle is right of x.
// With columns spanning 0 to 100 and 100 to 200, x = 120 passes the middle at 50 but not the one
// at 150, so the result is 1. Past all the middles, it is the count.
int DataGrid::headerDropPosition(int x) const {
    const auto vis = visibleOrder();
    for (int i = 0; i < vis.size(); ++i)
        if (x < columnX(vis.at(i)) + columns_.at(vis.at(i)).width / 2)
            return i;
    return int(vis.size());
}

// The same rule as for header drops, using the centres of the group chips.
int DataGrid::groupDropPosition(int x) const {
    const auto chips = groupChipRects();
    for (int i = 0; i < chips.size(); ++i)
        if (x < chips.at(i).center().x())
            return i;
    return int(chips.size());
}

// Tests the bands from top to bottom: group panel, header, footer, then body. A point outside the
// viewport, or between the body's bottom and the footer, gives an empty hit.
GridHit DataGrid::hitTest(const QPoint& pos) const {
    GridHit hit;
    const int gp = groupPanelHeight();
    if (!viewport()->rect().contains(pos))
        return hit;
    if (pos.y() < gp) {
        hit.region = GridRegion::GroupPanel;
        return hit;
    }
    const int column = headerColumnAt(pos.x());
    // Points over the row indicator strip carry no field, even when a column's span reaches them.
    const QString field =
        column >= 0 && pos.x() >= kIndicatorWidth ? columns_.at(column).field : QString();
    if (pos.y() < bodyTop()) {
        hit.region = GridRegion::Header;
        hit.field = field;
        // The filter button lies inside the header and takes precedence over it.
        if (column >= 0 && filterButtonRect(column).contains(pos))
            hit.region = GridRegion::HeaderFilterButton;
        return hit;
    }
    // The footer is the last footerHeight pixels of the viewport.
    if (pos.y() >= viewport()->height() - footerHeight()) {
        hit.region = GridRegion::Footer;
        hit.field = field;
        return hit;
    }
    if (pos.y() >= bodyBottom())
        return hit;
    // Converts the point's y into content coordinates by adding the scroll offset.
    const int v = visualRowAtY(pos.y() - bodyTop() + verticalScrollBar()->value());
    if (v < 0)
        return hit;
    const auto& row = rows_[size_t(v)];
    // localY is measured from the top of the hit row, which is what expandButtonRectFor and
    // rowLineHeight are compared with.
    const int localY = pos.y() - (bodyTop() + row.y - verticalScrollBar()->value());
    // Group rows and group footers carry a group path and no record key.
    if (row.kind == RowKind::Group || row.kind == RowKind::GroupFooter) {
        hit.groupPath = groupModel_->groupPath(row.group);
        if (pos.x() < kIndicatorWidth)
            hit.region = GridRegion::Indicator;
        else if (row.kind == RowKind::GroupFooter)
            hit.region = GridRegion::GroupFooter;
        else if (expandButtonRectFor(row).contains(pos.x(), localY))
            hit.region = GridRegion::ExpandButton;
        else
            hit.region = GridRegion::GroupRow;
        // Only a group footer carries the field, so a sum under a given column can be identified.
        if (row.kind == RowKind::GroupFooter)
            hit.field = field;
        return hit;
    }
    // Data rows and detail rows both carry the key of their record.
    hit.key = keyOf(row.flatRow);
    if (pos.x() < kIndicatorWidth) {
        hit.region = GridRegion::Indicator;
        return hit;
    }
    if (row.kind == RowKind::Detail) {
        hit.region = GridRegion::DetailRow;
        hit.detailIndex = row.detail;
        return hit;
    }
    if (expandButtonRectFor(row).contains(pos.x(), localY)) {
        hit.region = GridRegion::ExpandButton;
        return hit;
    }
    const int left = leftAreaWidth() - horizontalScrollBar()->value();
    // Below the first line of a data row lies the preview. Only the part right of the left area
    // counts as Preview; left of it the hit carries just the key.
    if (localY >= rowLineHeight()) {
        if (pos.x() >= left)
            hit.region = GridRegion::Preview;
        return hit;
    }
    // A point in the first line but outside any column keeps only the key.
    if (!field.isEmpty()) {
        hit.region = GridRegion::Cell;
        hit.field = field;
    }
    return hit;
}

// Covers only the row's first line. The result is empty when the record has no shown row or the
// column is unknown or hidden.
QRect DataGrid::cellRect(const QVariant& key, const QString& field) const {
    const QRect r = rowRect(visualRowOfKey(key));
    const int c = columnIndex(field);
    if (r.isEmpty() || c < 0 || !columns_.at(c).visible)
        return {};
    return QRect(columnX(c), r.top(), columns_.at(c).width, rowLineHeight());
}

// Spans from the left area to the row's right edge, below the first line; empty when the row has
// no preview.
QRect DataGrid::previewRect(const QVariant& key) const {
    const int v = visualRowOfKey(key);
    const QRect r = rowRect(v);
    if (r.isEmpty() || rows_[size_t(v)].previewHeight == 0)
        return {};
    const int left = leftAreaWidth() - horizontalScrollBar()->value();
    return QRect(left, r.top() + rowLineHeight(), r.width() - left, rows_[size_t(v)].previewHeight);
}

// The button's rectangle is relative to its row, so it is moved down to the row's top.
QRect DataGrid::expandButtonRect(const QVariant& key) const {
    const int v = visualRowOfKey(key);
    const QRect r = rowRect(v);
    if (r.isEmpty())
        return {};
    return expandButtonRectFor(rows_[size_t(v)]).translated(0, r.top());
}

// The header band starts below the group panel.
QRect DataGrid::headerRect(const QString& field) const {
    const int c = columnIndex(field);
    if (c < 0 || !columns_.at(c).visible)
        return {};
    return QRect(columnX(c), groupPanelHeight(), columns_.at(c).width, headerHeight());
}

// Footers sit at the bottom of the viewport, whatever the scroll position.
QRect DataGrid::footerRect(const QString& field) const {
    const int c = columnIndex(field);
    if (c < 0 || !columns_.at(c).visible)
        return {};
    return QRect(columnX(c), viewport()->height() - footerHeight(), columns_.at(c).width,
                 footerHeight());
}

// Detail rows follow their master row directly, so detail 2 of a master at visual row 4 is row 7.
// The kind and index check rejects a row that does not hold that detail, for example when the
// record is collapsed.
QRect DataGrid::detailRect(const QVariant& key, int detailIndex) const {
    const int master = visualRowOfKey(key);
    if (master < 0)
        return {};
    const int v = master + 1 + detailIndex;
    if (v >= int(rows_.size()) || rows_[size_t(v)].kind != RowKind::Detail ||
        rows_[size_t(v)].detail != detailIndex)
        return {};
    const QRect r = rowRect(v);
    const int left = leftAreaWidth() - horizontalScrollBar()->value();
    return QRect(left, r.top(), r.width() - left, r.height());
}

// The indicator strip is excluded from a group row's rectangle.
QRect DataGrid::groupRowRect(const QVariantList& path) const {
    const QRect r = rowRect(visualRowOfGroup(path));
    return r.isEmpty() ? r : r.adjusted(kIndicatorWidth, 0, 0, 0);
}

// ---------------------------------------------------------------- expanding, sorting, filtering

void DataGrid::toggleExpanded(int visualRow) {
    // Only group rows and data rows expand; any other row is ignored.
    if (visualRow < 0 || visualRow >= int(rows_.size()))
        return;
    const auto& row = rows_[size_t(visualRow)];
    if (row.kind == RowKind::Group) {
        const auto path = groupModel_->groupPath(row.group);
        setGroupExpanded(path, !isGroupExpanded(path));
    } else if (row.kind == RowKind::Data) {
        const QVariant key = keyOf(row.flatRow);
        setRowExpanded(key, !isRowExpanded(key));
    }
}

// Example: with keys [A ascending, B descending], a plain click on B gives [B ascending], while a
// shift click on C gives [A ascending, B descending, C ascending].
void DataGrid::sortClick(const QString& field, bool add) {
    auto keys = sortKeys_;
    auto it =
        std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.field == field; });
    auto flip = [](Qt::SortOrder o) {
        return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
    if (add) {
        if (it != keys.end())
            it->order = flip(it->order);
        else
            keys.append({field, Qt::AscendingOrder});
    } else {
        // A plain click on a sorted column turns it round and makes it the only key.
        const auto order = it != keys.end() ? flip(it->order) : Qt::AscendingOrder;
        keys = {{field, order}};
    }
    // A grouped column's groups follow its sort direction.
    for (auto& g : groups_)
        for (const auto& k : keys)
            if (g.field == k.field)
                g.order = k.order;
    setSortOrder(keys);
}

// Any condition on the field is removed first, so each field has at most one condition; nullopt
// only removes.
void DataGrid::setColumnCondition(const QString& field, const std::optional<GridCondition>& c) {
    GridFilter f = filter();
    f.conditions.removeIf([&](const GridCondition& k) { return k.field == field; });
    if (c)
        f.conditions.append(*c);
    setFilter(f);
}

void DataGrid::openFilterPopup(int column) {
    const QString field = columns_.at(column).field;
    // The popup deletes itself when closed, and each choice replaces the field's condition.
    auto* popup = new GridFilterPopup(distinctValues(field), kFilterRowsVisible, this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup, &GridFilterPopup::allChosen, this,
            [this, field] { setColumnCondition(field, std::nullopt); });
    connect(popup, &GridFilterPopup::valueChosen, this, [this, field](const QString& v) {
        setColumnCondition(field, GridCondition{field, GridCondition::Op::Equals, v});
    });
    // The dialog is pre-filled with the field's condition; with several, the last one wins.
    connect(popup, &GridFilterPopup::customChosen, this, [this, field, column] {
        GridConditionDialog dlg(columns_.at(column).caption, distinctValues(field), this);
        for (const auto& c : filter().conditions)
            if (c.field == field)
                dlg.setCondition(c);
        if (dlg.exec() == QDialog::Accepted) {
            GridCondition c = dlg.condition();
            // The field is set again so the condition always belongs to this column.
            c.field = field;
            setColumnCondition(field, c);
        }
    });
    const QRect fb = filterButtonRect(column);
    // The popup's right edge is aligned with the filter button's, just below it.
    popup->move(
        viewport()->mapToGlobal(QPoint(fb.right() - popup->sizeHint().width(), fb.bottom())));
    popup->show();
}

// ---------------------------------------------------------------- mouse

void DataGrid::mousePressEvent(QMouseEvent* event) {
    // Every press resets the drag state, so a drag only ever starts from this press.
    const QPoint pos = event->position().toPoint();
    pressPos_ = dragPos_ = pos;
    dragMoved_ = false;
    drag_ = DragKind::None;
    // A right button press only moves the focus to the row and field under the pointer; no drag
    // begins. Other non-left buttons do nothing.
    if (event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton) {
            const GridHit hit = hitTest(pos);
            const int v = visualRowAtY(pos.y() - bodyTop() + verticalScrollBar()->value());
            if (pos.y() >= bodyTop() && pos.y() < bodyBottom() && v >= 0)
                setFocusRow(v, false);
            if (!hit.field.isEmpty())
                focusField_ = hit.field;
        }
        return;
    }
    const GridHit hit = hitTest(pos);
    switch (hit.region) {
    case GridRegion::GroupPanel: {
        // Overlapping chips resolve to the last one that contains the point.
        const auto chips = groupChipRects();
        for (int i = 0; i < chips.size(); ++i)
            if (chips.at(i).contains(pos)) {
                drag_ = DragKind::GroupChip;
                dragColumn_ = i;
            }
        break;
    }
    case GridRegion::HeaderFilterButton:
        openFilterPopup(columnIndex(hit.field));
        break;
    case GridRegion::Header: {
        // Near a right edge the column is resized, elsewhere it is dragged or sorted.
        for (int c : visibleOrder()) {
            const int right = columnX(c) + columns_.at(c).width;
            if (std::abs(pos.x() - right) <= kResizeGrip) {
                drag_ = DragKind::Resize;
                dragColumn_ = c;
                resizeStartWidth_ = columns_.at(c).width;
                return;
            }
        }
        if (!hit.field.isEmpty()) {
            drag_ = DragKind::HeaderColumn;
            dragColumn_ = columnIndex(hit.field);
        }
        break;
    }
    // A press in the body focuses the row and the field. On the expand button it also toggles that
    // row.
    default: {
        const int v = visualRowAtY(pos.y() - bodyTop() + verticalScrollBar()->value());
        if (pos.y() < bodyTop() || pos.y() >= bodyBottom() || v < 0)
            break;
        if (!hit.field.isEmpty())
            focusField_ = hit.field;
        setFocusRow(v, false);
        if (hit.region == GridRegion::ExpandButton)
            toggleExpanded(v);
        break;
    }
    }
}

// While resizing, the width follows the pointer's offset from the press and is clamped to 8 to
// 10000; for example, a start of 120 moved left by 200 gives 8.
void DataGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_ == DragKind::Resize) {
        columns_[dragColumn_].width =
            std::clamp(resizeStartWidth_ + pos.x() - pressPos_.x(), 8, 10000);
        updateGeometries();
        viewport()->update();
        return;
    }
    // A header or chip drag counts as moved only after the platform's drag distance, which decides
    // between click and drop on release.
    if (drag_ == DragKind::HeaderColumn || drag_ == DragKind::GroupChip) {
        if ((pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
            dragMoved_ = true;
        dragPos_ = pos;
        viewport()->update();
        return;
    }
    // Resize cursor over the header's column edges.
    bool edge = false;
    if (pos.y() >= groupPanelHeight() && pos.y() < bodyTop())
        for (int c : visibleOrder())
            if (std::abs(pos.x() - (columnX(c) + columns_.at(c).width)) <= kResizeGrip)
                edge = true;
    viewport()->setCursor(edge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // drag_ is cleared before the handlers run, so nothing they trigger sees a drag still in
    // progress.
    const DragKind kind = std::exchange(drag_, DragKind::None);
    switch (kind) {
    case DragKind::Resize:
        // Rows are rebuilt only when the resize ends; while moving, only the geometry is updated.
        rebuildRows();
        emitColumnsChanged();
        break;
    case DragKind::HeaderColumn:
        // A header press that did not move is a sort click, and Shift adds the column as a further
        // key.
        if (!dragMoved_)
            sortClick(columns_.at(dragColumn_).field,
                      event->modifiers().testFlag(Qt::ShiftModifier));
        else
            finishColumnDrag(pos, event->globalPosition().toPoint());
        break;
    case DragKind::GroupChip:
        // A chip press that did not move flips that group level and any sort key on the same
        // field.
        if (!dragMoved_) {
            // A click on a group level turns its direction round.
            auto& g = groups_[dragColumn_];
            g.order = g.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            for (auto& k : sortKeys_)
                if (k.field == g.field)
                    k.order = g.order;
            applyGroupingAndSort();
            emitColumnsChanged();
        } else {
            finishChipDrag(pos);
        }
        break;
    case DragKind::None:
        break;
    }
    dragMoved_ = false;
    viewport()->update();
}

// A drop on the header reorders the column, a drop on the group panel groups by it, and any other
// place hides it.
void DataGrid::finishColumnDrag(const QPoint& pos, const QPoint&) {
    const QString field = columns_.at(dragColumn_).field;
    const int top = groupPanelHeight();
    const bool inside = viewport()->rect().contains(pos);
    if (inside && pos.y() >= top && pos.y() < top + headerHeight()) {
        const int drop = headerDropPosition(pos.x());
        const auto vis = visibleOrder();
        // Convert the place among shown columns into one among all columns.
        int target = drop < vis.size() ? int(order_.indexOf(vis.at(drop))) : int(order_.size());
        if (order_.indexOf(dragColumn_) < target)
            --target;
        moveColumn(field, target);
        return;
    }
    if (inside && pos.y() < top) {
        // A field already grouped is taken out first, and the drop position is moved back if it
        // lay after the old place.
        QStringList fields = groupFields();
        int at = groupDropPosition(pos.x());
        const int old = int(fields.indexOf(field));
        if (old >= 0) {
            fields.removeAt(old);
            if (old < at)
                --at;
        }
        fields.insert(std::clamp(at, 0, int(fields.size())), field);
        setGroupFields(fields);
        return;
    }
    // Dragged out of the header: the column goes to the column chooser.
    setColumnVisible(field, false);
}

// The chip is always taken out. It goes back in only when dropped on the group panel, so dropping
// it elsewhere removes that grouping.
void DataGrid::finishChipDrag(const QPoint& pos) {
    QStringList fields = groupFields();
    const QString field = fields.value(dragColumn_);
    if (field.isEmpty())
        return;
    fields.removeAt(dragColumn_);
    if (viewport()->rect().contains(pos) && pos.y() < groupPanelHeight()) {
        int at = groupDropPosition(pos.x());
        if (dragColumn_ < at)
            --at;
        fields.insert(std::clamp(at, 0, int(fields.size())), field);
    }
    setGroupFields(fields);
}

// Double clicks with other buttons are ignored.
void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const GridHit hit = hitTest(event->position().toPoint());
    // Only a cell or the preview of a data row asks for the editor.
    if ((hit.region == GridRegion::Cell || hit.region == GridRegion::Preview) && hit.key.isValid())
        emit editRequested(hit.key);
}

// The bands that have their own pointer handling get no context menu.
void DataGrid::contextMenuEvent(QContextMenuEvent* event) {
    const GridHit hit = hitTest(event->pos());
    switch (hit.region) {
    case GridRegion::Header:
    case GridRegion::HeaderFilterButton:
    case GridRegion::Footer:
    case GridRegion::GroupPanel:
        return;
    default:
        emit contextMenuRequested(event->globalPos(), hit);
    }
}

// ---------------------------------------------------------------- keyboard

void DataGrid::moveFocus(int delta) {
    // Example: rows [Group, Data, Detail, Detail, Data] with focus on row 1 and delta 1 skip rows
    // 2 and 3 and land on row 4. Without a focus row the count starts from row 0. If no eligible
    // row lies in that direction, the focus stays put.
    if (rows_.empty())
        return;
    int v = std::clamp(focusRow_ < 0 ? 0 : focusRow_, 0, int(rows_.size()) - 1);
    const int step = delta > 0 ? 1 : -1;
    int remaining = std::abs(delta);
    int last = v;
    // Footers and detail rows are passed over: the focus is on rows and groups.
    for (int i = v + step; i >= 0 && i < int(rows_.size()) && remaining > 0; i += step) {
        const auto k = rows_[size_t(i)].kind;
        if (k == RowKind::Data || k == RowKind::Group) {
            last = i;
            --remaining;
        }
    }
    setFocusRow(last);
}

bool DataGrid::event(QEvent* event) {
    // Enter on a group row opens or closes the group. A window's shortcut on
    // Enter (its edit command) would take the key first, so the grid claims it
    // while a group row has the focus; on a data row the shortcut still runs.
    if (event->type() == QEvent::ShortcutOverride) {
        // The keypad modifier is ignored so that keypad Enter counts as a plain Enter.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && plain && focusRow_ >= 0 && focusRow_ < int(rows_.size()) &&
            rows_[size_t(focusRow_)].kind == RowKind::Group) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // A page is as many row lines as fit in the body, and at least 1; a body of 400 pixels with
    // lines of 20 gives 20.
    const int page = std::max(1, (bodyBottom() - bodyTop()) / std::max(1, rowLineHeight()));
    // Null when there is no valid focus row, so each key below tests it first.
    const auto* row =
        focusRow_ >= 0 && focusRow_ < int(rows_.size()) ? &rows_[size_t(focusRow_)] : nullptr;
    switch (event->key()) {
    case Qt::Key_Up:
        moveFocus(-1);
        break;
    case Qt::Key_Down:
        moveFocus(1);
        break;
    case Qt::Key_PageUp:
        moveFocus(-page);
        break;
    case Qt::Key_PageDown:
        moveFocus(page);
        break;
    case Qt::Key_Home:
        moveFocus(-int(rows_.size()));
        break;
    case Qt::Key_End:
        moveFocus(int(rows_.size()));
        break;
    case Qt::Key_Plus:
    // Plus and Right expand a group or a data row; on other rows they do nothing.
    case Qt::Key_Right:
        if (row && row->kind == RowKind::Group)
            setGroupExpanded(groupModel_->groupPath(row->group), true);
        else if (row && row->kind == RowKind::Data)
            setRowExpanded(keyOf(row->flatRow), true);
        break;
    case Qt::Key_Minus:
    // Minus and Left collapse first. On a collapsed row inside a group, they move to the nearest
    // row above that is a group of a lower level.
    case Qt::Key_Left:
        if (row && row->kind == RowKind::Group &&
            isGroupExpanded(groupModel_->groupPath(row->group))) {
            setGroupExpanded(groupModel_->groupPath(row->group), false);
        } else if (row && row->kind == RowKind::Data && isRowExpanded(keyOf(row->flatRow))) {
            setRowExpanded(keyOf(row->flatRow), false);
        } else if (row && row->level > 0) {
            // Already collapsed: go up to the enclosing group.
            for (int i = focusRow_ - 1; i >= 0; --i)
                if (rows_[size_t(i)].kind == RowKind::Group &&
                    rows_[size_t(i)].level < row->level) {
                    setFocusRow(i);
                    break;
                }
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row && row->kind == RowKind::Data)
            emit editRequested(keyOf(row->flatRow));
        else if (row && row->kind == RowKind::Group)
            toggleExpanded(focusRow_);
        break;
    // Unhandled keys go to the base class and are not accepted here.
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DataGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // Taking the focus announces the focused cell, as moving it does.
    DataGridAccessible::focusMoved(this);
}

void DataGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------- drops from the column chooser

void DataGrid::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags from the column chooser are accepted.
    if (event->mimeData()->hasFormat(GridColumnChooser::kMimeType))
        event->acceptProposedAction();
}

void DataGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(GridColumnChooser::kMimeType))
        event->acceptProposedAction();
}

void DataGrid::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(GridColumnChooser::kMimeType))
        return;
    // The payload is the field name in UTF-8.
    const QString field = QString::fromUtf8(event->mimeData()->data(GridColumnChooser::kMimeType));
    dropColumnFromChooser(field, event->position().toPoint());
    event->acceptProposedAction();
}

// Unknown fields are ignored. A drop on the header moves the column, using the same position rule
// as header drags. A drop on the group panel adds a grouping unless the field is already grouped.
// In every other case the column is only shown.
void DataGrid::dropColumnFromChooser(const QString& field, const QPoint& pos) {
    const int c = columnIndex(field);
    if (c < 0)
        return;
    const int top = groupPanelHeight();
    if (pos.y() >= top && pos.y() < top + headerHeight()) {
        const int drop = headerDropPosition(pos.x());
        const auto vis = visibleOrder();
        int target = drop < vis.size() ? int(order_.indexOf(vis.at(drop))) : int(order_.size());
        if (order_.indexOf(c) < target)
            --target;
        moveColumn(field, target);
    } else if (pos.y() < top) {
        QStringList fields = groupFields();
        if (!fields.contains(field)) {
            fields.insert(std::clamp(groupDropPosition(pos.x()), 0, int(fields.size())), field);
            setGroupFields(fields);
        }
    }
    setColumnVisible(field, true);
}
