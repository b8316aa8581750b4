/*
 * Lists the current project's features in a grid and lets the user add, edit and delete them. The
 * dialog opens its own Features cursor, linked to the projects table, and reload copies its rows
 * into FeatureListModel, which sorts them and resets the view, after which a row is selected
 * again. The buttons, a double-click and the context menu all trigger the same three actions,
 * whose handlers run inside ErrorHandling::guarded. After each handler the grid is rebuilt from
 * the stored rows. A LiveRefresh also rebuilds it, keeping the selected feature, while the list is
 * open.
 */
#include "editing/FeatureListForm.h"

#include "data/DataChangeWatcher.h"
#include "data/Dataset.h"
#include "data/EditRules.h"
#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "editing/EditFeature.h"
#include "editing/EditingHelp.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/LiveRefresh.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Field names shared by the row reads, the master link and locate.
const QString kFeatureID = QStringLiteral("Feature ID");
const QString kProjectID = QStringLiteral("Project ID");
} // namespace

void FeatureListModel::setRows(QList<Row> rows) {
    // Equal names fall back to the id so the order never depends on read order: two features named
    // "Login" with ids 7 and 3 list as 3, then 7.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const int c = QString::localeAwareCompare(a.name, b.name);
        return c != 0 ? c < 0 : a.featureID < b.featureID;
    });
    // A reset drops the view's current index and selection, so callers that want them back must
    // read them before this call.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Linear search; -1 when the feature is not listed, which selectFeature reports as false.
int FeatureListModel::rowOf(int featureID) const {
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].featureID == featureID)
            return r;
    return -1;
}

// A flat table: a valid parent has no rows and no columns.
int FeatureListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FeatureListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Only the display and edit roles carry data; any other role, an invalid index or a row past the
// end gives an empty QVariant.
QVariant FeatureListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row& r = rows_.at(index.row());
    switch (index.column()) {
    case colName:
        return r.name;
    case colFeatureID:
        return r.featureID;
    case colProjectID:
        return r.projectID;
    case colDescription:
        return r.description;
    default:
        return {};
    }
}

// Titles for horizontal sections only; this dialog hides that header anyway.
QVariant FeatureListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colName:
        return FeatureListModel::tr("Name");
    case colFeatureID:
        return FeatureListModel::tr("Feature ID");
    case colProjectID:
        return FeatureListModel::tr("Project ID");
    case colDescription:
        return FeatureListModel::tr("Description");
    default:
        return {};
    }
}

// Builds the grid, buttons and menu, wires them, and only then calls FormCreate, so the grid
// already exists when the first reload selects a row.
TfrmFeaturesList::TfrmFeaturesList(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("frmFeaturesList"));
    setWindowTitle(tr("Features List"));

    gridFeaturesModel = new FeatureListModel(this);
    gridFeatures = new QTableView(this);
    gridFeatures->setObjectName(QStringLiteral("gridFeatures"));
    gridFeatures->setModel(gridFeaturesModel);
    gridFeatures->horizontalHeader()->hide();
    gridFeatures->verticalHeader()->hide();
    gridFeatures->setShowGrid(false);
    gridFeatures->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridFeatures->setSelectionMode(QAbstractItemView::SingleSelection);
    gridFeatures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFeatures->setTabKeyNavigation(false);
    gridFeatures->setWordWrap(false);
    // Hides every column from colFeatureID up to the last one, so the id, project and description
    // columns stay out of view while the model still carries them.
    for (int c = FeatureListModel::colFeatureID; c < FeatureListModel::ColumnCount; ++c)
        gridFeatures->setColumnHidden(c, true);
    gridFeatures->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gridFeatures->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gridFeatures->setContextMenuPolicy(Qt::CustomContextMenu);

    btnAdd = new QPushButton(tr("&Add..."), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit = new QPushButton(tr("&Edit..."), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete = new QPushButton(tr("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    // None of these buttons becomes the default on focus, so Enter keeps going to Close.
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete})
        b->setAutoDefault(false);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    btnCancel = new QPushButton(tr("Close"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);

    popFeatures = new QMenu(this);
    popFeatures->setObjectName(QStringLiteral("popFeatures"));
    AddFeature1 = popFeatures->addAction(tr("&Add Feature..."));
    AddFeature1->setObjectName(QStringLiteral("AddFeature1"));
    AddFeature1->setShortcut(QKeySequence(Qt::Key_Insert));
    EditFeature1 = popFeatures->addAction(tr("&Edit Feature"));
    EditFeature1->setObjectName(QStringLiteral("EditFeature1"));
    // Alt with the main Return key and with the keypad Enter key.
    EditFeature1->setShortcuts(
        {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    popFeatures->addSeparator();
    DeleteFeature1 = popFeatures->addAction(tr("&Delete Feature"));
    DeleteFeature1->setObjectName(QStringLiteral("DeleteFeature1"));
    DeleteFeature1->setShortcut(QKeySequence(Qt::Key_Delete));
    // The shortcuts work anywhere in the dialog, not only while the menu is up.
    for (QAction* a : {AddFeature1, EditFeature1, DeleteFeature1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(gridFeatures, 1);
    outer->addLayout(buttons);
    outer->addWidget(Bevel1);
    outer->addLayout(bottom);
    const QSize hint = outer->sizeHint();
    // Never smaller than kClientWidth by kClientHeight, and larger when the layout needs more.
    setFixedSize(qMax(kClientWidth, hint.width()), qMax(kClientHeight, hint.height()));

    connect(AddFeature1, &QAction::triggered, this,
            [this] { ErrorHandling::guarded([this] { AddFeature1Click(); }); });
    connect(EditFeature1, &QAction::triggered, this,
            [this] { ErrorHandling::guarded([this] { EditFeature1Click(); }); });
    connect(DeleteFeature1, &QAction::triggered, this,
            [this] { ErrorHandling::guarded([this] { DeleteFeature1Click(); }); });
    // The buttons fire the actions rather than the handlers, so every route passes through the
    // same guarded handler.
    connect(btnAdd, &QPushButton::clicked, AddFeature1, &QAction::trigger);
    connect(btnEdit, &QPushButton::clicked, EditFeature1, &QAction::trigger);
    connect(btnDelete, &QPushButton::clicked, DeleteFeature1, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(gridFeatures, &QTableView::doubleClicked, EditFeature1, &QAction::trigger);
    connect(gridFeatures, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popFeatures->popup(gridFeatures->viewport()->mapToGlobal(pos));
    });

    gridFeatures->setFocus();
    FormCreate();
}

TfrmFeaturesList::~TfrmFeaturesList() {
    dbFeatures.reset();
}

void TfrmFeaturesList::FormCreate() {
    // A cursor of its own on the shared connection, linked on Project ID to the projects table.
    dbFeatures = std::make_unique<DbTable>(dmGlobals->Connection(), QStringLiteral("Features"));
    dbFeatures->setObjectName(QStringLiteral("dbFeatures"));
    dbFeatures->setIndexName(QStringLiteral("PROJECT ID"));
    dbFeatures->setMasterLink(dmProjects->dbProjects, kProjectID, kProjectID);
    dbFeatures->open();
    // No feature to pick: the current index row is -1, and the clamp in reload turns that into row
    // 0, the first feature.
    reload(0);
    // Features another copy adds, renames or deletes show while the list is open.
    new LiveRefresh(this, *dmGlobals->changeWatcher, [this] { reload(selectedFeatureID()); });
}

void TfrmFeaturesList::reload(int featureID) {
    QList<FeatureListModel::Row> rows;
    // Reads every row of the linked cursor in cursor order; the model does the sorting.
    for (dbFeatures->first(); !dbFeatures->eof(); dbFeatures->next())
        rows.append({dbFeatures->fieldByName(kFeatureID).asInteger(),
                     dbFeatures->fieldByName(kProjectID).asInteger(),
                     dbFeatures->fieldByName(QStringLiteral("Name")).asString(),
                     dbFeatures->fieldByName(QStringLiteral("Description")).asString()});
    // Taken before setRows, because the reset clears it.
    const int at = gridFeatures->currentIndex().row();
    gridFeaturesModel->setRows(std::move(rows));
    // A listed feature wins; otherwise the old row is clamped to the new size. For example, row 5
    // in a list that has shrunk to 5 rows selects row 4.
    if (featureID != 0 && selectFeature(featureID))
        return;
    // Otherwise stay near where the selection was.
    const int n = gridFeaturesModel->rowCount();
    if (n > 0)
        gridFeatures->selectRow(qBound(0, at, n - 1));
}

// 0 means no selection. With single selection the first selected row is the only one.
int TfrmFeaturesList::selectedFeatureID() const {
    const QModelIndexList rows = gridFeatures->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return 0;
    return gridFeaturesModel->row(rows.constFirst().row()).featureID;
}

bool TfrmFeaturesList::selectFeature(int featureID) {
    const int r = gridFeaturesModel->rowOf(featureID);
    if (r < 0)
        return false;
    gridFeatures->selectRow(r);
    gridFeatures->scrollTo(gridFeaturesModel->index(r, FeatureListModel::colName));
    return true;
}

void TfrmFeaturesList::AddFeature1Click() {
    const int id = AddNewFeature(this);
    // Refreshed so the cursor sees the row the editor wrote before reload reads it. When the
    // returned id is 0 or not listed, the old position is kept.
    dbFeatures->refresh();
    reload(id);
}

void TfrmFeaturesList::EditFeature1Click() {
    // Nothing selected: nothing to edit.
    const int id = selectedFeatureID();
    if (id == 0)
        return;
    EditFeature(id, this);
    dbFeatures->refresh();
    reload(id);
}

void TfrmFeaturesList::DeleteFeature1Click() {
    const int id = selectedFeatureID();
    if (id == 0)
        return; // an empty list has nothing to delete
    // The id came from the selection, so rowOf finds it here; the name goes into the question and
    // the refusal text.
    const QString name = gridFeaturesModel->row(gridFeaturesModel->rowOf(id)).name;
    // A feature with tasks would take them out of every schedule: refused.
    DbConnection& conn = dbFeatures->connection();
    // An empty text means the delete is allowed; otherwise the text is shown instead of the
    // question.
    QString refusal = refuseFeatureDelete(conn, id, name);
    if (refusal.isEmpty()) {
        if (!Msg::confirm(this, tr("Are you sure you want to delete the %1 feature?").arg(name)))
            return;
        // Asked again in the write: another copy may have added a task meanwhile.
        DbConnection::Transaction tx(conn);
        refusal = refuseFeatureDelete(conn, id, name);
        // The transaction is committed only when the check still passes and the row is still
        // there. A row that has already gone is not deleted and produces no message.
        if (refusal.isEmpty() && dbFeatures->locate(kFeatureID, id)) {
            dbFeatures->deleteRecord();
            tx.commit();
        }
    }
    if (!refusal.isEmpty())
        Msg::information(this, refusal);
    // Selects the row near where the deleted one was.
    reload(0);
}

void TfrmFeaturesList::keyPressEvent(QKeyEvent* event) {
    // Plain F1 opens this dialog's help topic; every other key, Esc included, goes on to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        EditingHelp::showTopic(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowFeaturesList(int featureID, QWidget* parent) {
    // Modal. A featureID that is not listed leaves the first-row selection made by FormCreate.
    TfrmFeaturesList dialog(parent ? parent : EditingHelp::defaultParent());
    if (featureID != 0)
        dialog.selectFeature(featureID);
    dialog.exec();
}
