/*
 * Shows the schedule as a DataGrid over a ScheduleModel that reads the projects' schedule query,
 * with a context menu and a per-task history detail. Both the query and the grid have a current
 * task. scheduleScrolled moves the grid to the query's row, gridFocusChanged locates the query on
 * the grid's focused key, and the syncing_ flag keeps each from echoing the other's move. When the
 * query opens or closes, scheduleReread reloads the model and then makes the query follow the
 * grid. History rows come from a separate History table cursor, opened on first use and re-ranged
 * for each task.
 */
#include "schedule/TaskListFrame.h"

#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "schedule/ScheduleModel.h"
#include "widgets/DataGrid.h"
#include "widgets/PriorityIcons.h"

#include <QAction>
#include <QMenu>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>

// Field names of the schedule query; the columns, key, preview, filter and sort all address data
// by these names.
const QString TfraTaskList::kTaskID = QStringLiteral("Task ID");
const QString TfraTaskList::kFeature = QStringLiteral("Feature");
const QString TfraTaskList::kTask = QStringLiteral("Task");
const QString TfraTaskList::kPriority = QStringLiteral("Priority");
const QString TfraTaskList::kCurrentEstimate = QStringLiteral("Current Estimate");
const QString TfraTaskList::kElapsedTime = QStringLiteral("Elapsed Time");
const QString TfraTaskList::kTimeRemaining = QStringLiteral("Time Remaining");
const QString TfraTaskList::kOriginalEstimate = QStringLiteral("Original Estimate");
const QString TfraTaskList::kStatus = QStringLiteral("Status");
const QString TfraTaskList::kDeveloper = QStringLiteral("Developer");
const QString TfraTaskList::kNotes = QStringLiteral("Notes");

namespace {
// Plain text column: only field, caption and width are set, and every other GridColumn member
// keeps its default.
GridColumn textColumn(const QString& field, const QString& caption, int width) {
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}
// Hour columns are numbers, right-aligned, with a sum in the grid's footer.
GridColumn hoursColumn(const QString& field, const QString& caption, int width) {
    GridColumn c = textColumn(field, caption, width);
    c.kind = GridDisplayKind::Number;
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    c.footerSum = true;
    return c;
}
} // namespace

// The list order is the display order. Task ID and Notes get no column; they serve as the row key
// and the preview line.
QList<GridColumn> TfraTaskList::designedColumns() {
    // Priority shows as an icon under a "!" header, drawn and named by PriorityIcons.
    GridColumn priority = textColumn(kPriority, QStringLiteral("!"), 49);
    priority.kind = GridDisplayKind::Icon;
    priority.headerAlignment = Qt::AlignCenter;
    priority.iconPainter = PriorityIcons::painter();
    priority.iconName = PriorityIcons::name;
    return {textColumn(kFeature, TfraTaskList::tr("Feature"), 101),
            textColumn(kTask, TfraTaskList::tr("Task"), 128),
            priority,
            hoursColumn(kCurrentEstimate, TfraTaskList::tr("Cur Est"), 62),
            hoursColumn(kElapsedTime, TfraTaskList::tr("Elapsed"), 65),
            hoursColumn(kTimeRemaining, TfraTaskList::tr("Remain"), 63),
            hoursColumn(kOriginalEstimate, TfraTaskList::tr("Orig Est"), 72),
            textColumn(kStatus, TfraTaskList::tr("Status"), 97),
            textColumn(kDeveloper, TfraTaskList::tr("Developer"), 72)};
}

TfraTaskList::TfraTaskList(TdmProjects& projects, QWidget* parent)
    : QFrame(parent)
    , projects_(projects) {
    setObjectName(QStringLiteral("fraTaskList"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    gridSchedule = new DataGrid(this);
    gridSchedule->setObjectName(QStringLiteral("gridSchedule"));
    gridSchedule->setAccessibleName(QStringLiteral("Task list"));
    gridSchedule->setFrameShape(QFrame::NoFrame);
    lay->addWidget(gridSchedule);
    popGrid = new QMenu(this);
    popGrid->setObjectName(QStringLiteral("popGrid"));

    model_ = new ScheduleModel(projects_.sqlSchedule, this);
    gridSchedule->setColumns(designedColumns());
    gridSchedule->setKeyField(kTaskID);
    // The Notes field feeds the preview line under each row, which stays hidden until
    // setNotesVisible turns it on.
    gridSchedule->setPreviewField(kNotes, 8);
    gridSchedule->setPreviewVisible(false);
    // Expanding a row asks loadHistory for that task's history, shown under the Action and
    // Modified captions.
    gridSchedule->setDetailProvider(
        {TfraTaskList::tr("Action"), TfraTaskList::tr("Modified")},
        [this](const QVariant& key) { return loadHistory(key.toInt()); });
    // Default sort: by feature, then by priority within each feature.
    gridSchedule->setSortOrder({{kFeature, Qt::AscendingOrder}, {kPriority, Qt::AscendingOrder}});
    gridSchedule->setGroupPanelVisible(false);
    // Without dmGlobals the grid keeps its own colour scheme.
    if (dmGlobals)
        gridSchedule->setColorScheme(dmGlobals->StyleRepository.slate());
    gridSchedule->setSourceModel(model_);
    // The query is authoritative after it opens; the grid reports the user's moves.
    scheduleScrolled();

    // Opening or closing the query re-reads the model, and moving its cursor moves the grid; the
    // grid's focus, edit and menu signals come back to this frame.
    DbQuery* q = projects_.sqlSchedule;
    connect(q, &DbDataset::afterOpen, this, &TfraTaskList::scheduleReread);
    connect(q, &DbDataset::afterClose, this, &TfraTaskList::scheduleReread);
    connect(q, &DbDataset::afterScroll, this, &TfraTaskList::scheduleScrolled);
    connect(gridSchedule, &DataGrid::focusedKeyChanged, this, &TfraTaskList::gridFocusChanged);
    connect(gridSchedule, &DataGrid::editRequested, this, &TfraTaskList::DoEditTask);
    connect(gridSchedule, &DataGrid::contextMenuRequested, this,
            &TfraTaskList::cxGridPopupMenu1PopupMenus0Popup);
}

TfraTaskList::~TfraTaskList() {
    // The query outlives the frame: it must not call into a half-destroyed one.
    if (projects_.sqlSchedule)
        projects_.sqlSchedule->disconnect(this);
    // The grid is destroyed after this body runs, so its signals are cut too; otherwise a focus
    // change during teardown could reach gridFocusChanged.
    gridSchedule->disconnect(this);
}

// The menu is rebuilt from scratch on each call; a null entry becomes a separator.
void TfraTaskList::setContextActions(const QList<QAction*>& actions) {
    popGrid->clear();
    for (QAction* a : actions) {
        if (a)
            popGrid->addAction(a);
        else
            popGrid->addSeparator();
    }
}

// An invalid QVariant when the query is closed or has no current row, so callers test isValid
// before comparing keys.
QVariant TfraTaskList::currentTaskKey() const {
    DbQuery* q = projects_.sqlSchedule;
    if (!q->active() || !q->hasCurrent())
        return {};
    return q->fieldByName(kTaskID).value();
}

void TfraTaskList::scheduleReread() {
    {
        // The grid keeps its focused task (or, when it is gone, takes its
        // neighbour), its expanded rows and groups and its scroll position
        // across the re-read; its own focus moves are not the user's here.
        const QScopedValueRollback guard(syncing_, true);
        model_->reload();
    }
    // The query opened on its first row; it follows the grid, not the other
    // way round, so the view does not move. A caller that wants another task
    // locates it afterwards, and the grid follows that move.
    gridFocusChanged(gridSchedule->focusedKey());
}

// The query moved: put the grid on the same task, unless a sync is already under way or the grid
// is already there.
void TfraTaskList::scheduleScrolled() {
    if (syncing_)
        return;
    const QVariant key = currentTaskKey();
    if (!key.isValid())
        return;
    const QVariant shown = gridSchedule->focusedKey();
    // Keys are compared as ints, so the same ID held in different variant types does not cause a
    // move.
    if (shown.isValid() && shown.toInt() == key.toInt())
        return;
    bool found = false;
    {
        const QScopedValueRollback guard(syncing_, true);
        // The guard stops the grid's focusedKeyChanged from locating the query again while the
        // grid moves.
        found = gridSchedule->setFocusedKey(key);
    }
    // A task the filter hides cannot have the focus: the query follows the grid.
    if (!found)
        gridFocusChanged(gridSchedule->focusedKey());
}

// The grid moved: locate the query on the same task. An invalid key is ignored and leaves the
// query where it is.
void TfraTaskList::gridFocusChanged(const QVariant& key) {
    if (syncing_ || !key.isValid())
        return;
    const QVariant current = currentTaskKey();
    if (current.isValid() && current.toInt() == key.toInt())
        return;
    const QScopedValueRollback guard(syncing_, true);
    // The guard keeps the query's afterScroll from sending scheduleScrolled back to the grid.
    projects_.sqlSchedule->locate(kTaskID, key);
}

bool TfraTaskList::hasFocusedTask() const {
    return gridSchedule->focusedKey().isValid();
}

// Gives 0 when nothing is focused, because an invalid QVariant converts to 0.
int TfraTaskList::focusedTaskID() const {
    return gridSchedule->focusedKey().toInt();
}

bool TfraTaskList::focusedTaskExpanded() const {
    const QVariant key = gridSchedule->focusedKey();
    return key.isValid() && gridSchedule->isRowExpanded(key);
}

void TfraTaskList::setFocusedTaskExpanded(bool expanded) {
    const QVariant key = gridSchedule->focusedKey();
    if (key.isValid())
        gridSchedule->setRowExpanded(key, expanded);
}

void TfraTaskList::setNotesVisible(bool visible) {
    gridSchedule->setPreviewVisible(visible);
}

bool TfraTaskList::notesVisible() const {
    return gridSchedule->isPreviewVisible();
}

void TfraTaskList::setGroupPanelVisible(bool visible) {
    gridSchedule->setGroupPanelVisible(visible);
}

bool TfraTaskList::groupPanelVisible() const {
    return gridSchedule->isGroupPanelVisible();
}

void TfraTaskList::showColumnChooser() {
    gridSchedule->showColumnChooser();
}

void TfraTaskList::setColorScheme(const GridStyleSheet& sheet) {
    gridSchedule->setColorScheme(sheet);
}

const GridStyleSheet& TfraTaskList::colorScheme() const {
    return gridSchedule->colorScheme();
}

// Replaces any earlier filter. A task shows only if its developer equals userName and its status
// is anything but Complete. For example, this user's task marked Complete is hidden, while their
// task with any other status stays shown.
void TfraTaskList::setMyIncompleteTasksFilter(const QString& userName) {
    GridFilter filter;
    filter.conditions.append({kDeveloper, GridCondition::Op::Equals, userName});
    filter.conditions.append({kStatus, GridCondition::Op::NotEquals, QStringLiteral("Complete")});
    gridSchedule->setFilter(filter);
    gridSchedule->setFilterEnabled(true);
}

// The cursor opens when the first row is expanded; later calls only move its range to the new task
// and reuse it.
QList<GridDetailRow> TfraTaskList::loadHistory(int taskID) {
    // A cursor of our own, limited to the task: only its rows are read.
    if (!taskHistory_) {
        taskHistory_ =
            std::make_unique<DbTable>(projects_.dbHistory->connection(), QStringLiteral("History"));
        taskHistory_->setIndexName(QStringLiteral("TASK ID"));
        taskHistory_->setRange(kTaskID, taskID);
        taskHistory_->open();
    } else {
        taskHistory_->setRange(kTaskID, taskID);
    }
    struct Entry {
        QDateTime modified;
        qint64 id;
        GridDetailRow row;
    };
    std::vector<Entry> entries;
    DbTable& h = *taskHistory_;
    for (h.first(); !h.eof(); h.next()) {
        QString change = h.fieldByName(QStringLiteral("Change Description")).asString();
        // Line ends become \n and trailing breaks are stripped, so the detail text has no empty
        // last line.
        change.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (change.endsWith(u'\n') || change.endsWith(u'\r'))
            change.chop(1);
        const QDateTime modified = h.fieldByName(QStringLiteral("Modified Datestamp")).asDateTime();
        // Each detail row holds the action and the timestamp as its two cells and the cleaned
        // change description as its text; the timestamp and history ID are kept beside it for
        // sorting.
        entries.push_back(
            {modified,
             h.fieldByName(QStringLiteral("Task History ID")).value().toLongLong(),
             {{h.fieldByName(QStringLiteral("Action Description")).asString(), modified}, change}});
    }
    // Oldest change first; rows stamped alike keep the order they were written in.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal timestamps fall back to Task History ID; for example, IDs 7 and 9 with the same
        // stamp list 7 first.
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return a.id < b.id;
    });
    QList<GridDetailRow> out;
    out.reserve(qsizetype(entries.size()));
    for (auto& e : entries)
        out.append(std::move(e.row));
    return out;
}

// The query is located on the requested task first, and the emitted ID is the query's current key.
// It is 0 when the locate left the query without a current row.
void TfraTaskList::DoEditTask(const QVariant& key) {
    // The grid asks only for task rows (cells, notes line, Enter on a row).
    if (!key.isValid())
        return;
    gridFocusChanged(key);
    const QVariant current = currentTaskKey();
    emit editTaskRequested(current.isValid() ? current.toInt() : 0);
}

// The same menu appears wherever the click lands; an empty menu (no actions set) shows nothing.
void TfraTaskList::cxGridPopupMenu1PopupMenus0Popup(const QPoint& globalPos, const GridHit&) {
    // Rows, cells, history lines or empty space: the same menu of commands.
    if (!popGrid->isEmpty())
        popGrid->popup(globalPos);
}
