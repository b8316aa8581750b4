/*
 * Shows the options dialog: a tree of nodes on the left picks a page of a stacked widget on the
 * right, by item. The grid page lists the style repository's schemes and previews the chosen one
 * on three sample rows; the SideBar page holds one check box; the user page lists the shared users
 * table, keeps its focused row and the table's current row in step, and offers add, edit and
 * delete through UserAdmin. Only OK writes anything back, the scheme name and the sidebar flag
 * into the IOptionsTarget given to the constructor; Cancel closes without writing.
 */
#include "users/Options.h"

#include "data/Dataset.h"
#include "data/GlobalData.h"
#include "users/UserAdmin.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/GridTableModel.h"
#include "widgets/HelpRouter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {
constexpr int kClientWidth = 401;
constexpr int kClientHeight = 292;
constexpr int kTreeWidth = 121;
// Pages start 8 pixels right of the tree: 8 + 121 + 8 = 137, leaving 401 - 137 - 8 = 256 pixels of
// page width.
constexpr int kPageLeft = 8 + kTreeWidth + 8;
constexpr int kPageWidth = kClientWidth - kPageLeft - 8;
constexpr int kPageHeight = 245;
constexpr int kPreviewWidth = 241;
constexpr int kPreviewHeight = 157;
// The grid's row indicator at the left of the columns.
constexpr int kIndicatorWidth = 12;

// Column names of the shared users table, also used as the grid model's column names and key
// field.
const QString kIdField = QStringLiteral("Developer ID");
const QString kLoginField = QStringLiteral("LoginName");
const QString kNameField = QStringLiteral("Name");
const QString kDefaultProjectField = QStringLiteral("Default Project ID");

// Designed widths spread over the room the grid has, as the lists do.
QList<GridColumn> spread(QList<GridColumn> columns, const DataGrid* grid) {
    // Worked example: with room 227 and designed widths 100, 82 and 57 (sum 239), integer scaling
    // gives 94, 77 and 54, which leave 2 pixels that go to the last visible column, making it 56
    // so the columns fill the room exactly.
    const int room = grid->width() - 2 * grid->frameWidth() - kIndicatorWidth;
    int designed = 0;
    for (const GridColumn& c : columns)
        if (c.visible)
            designed += c.width;
    // With no visible designed width or no room, the designed widths are kept unchanged.
    if (designed <= 0 || room <= 0)
        return columns;
    int left = room;
    GridColumn* last = nullptr;
    for (GridColumn& c : columns) {
        if (!c.visible)
            continue;
        // Hidden columns keep their width and take no share of the room.
        const int w = c.width * room / designed;
        left -= w;
        c.width = w;
        last = &c;
    }
    if (last)
        last->width += left;
    return columns;
}

GridColumn textColumn(const QString& field, const QString& caption, int width,
                      bool visible = true) {
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.visible = visible;
    return c;
}
} // namespace

TfrmOptions::TfrmOptions(IOptionsTarget& target, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
    , target_(target) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Options"));
    setFixedSize(kClientWidth, kClientHeight);

    tvOptions = new QTreeWidget(this);
    tvOptions->setObjectName(QStringLiteral("tvOptions"));
    tvOptions->setGeometry(8, 8, kTreeWidth, kPageHeight);
    tvOptions->setHeaderHidden(true);
    tvOptions->setRootIsDecorated(true);
    // The chosen node stays highlighted while the focus is elsewhere.
    QPalette pal = tvOptions->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    tvOptions->setPalette(pal);
    // Grid and SideBar are children of View; tvOptionsChange maps each of these four items to its
    // page.
    nodeView = new QTreeWidgetItem(tvOptions, {tr("View")});
    nodeGrid = new QTreeWidgetItem(nodeView, {tr("Grid")});
    nodeSideBar = new QTreeWidgetItem(nodeView, {tr("SideBar")});
    nodeUserSetup = new QTreeWidgetItem(tvOptions, {tr("User Setup")});

    pcOptions = new QStackedWidget(this);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    pcOptions->setGeometry(kPageLeft, 8, kPageWidth, kPageHeight);

    tsView = makePage("tsView", tr("View Options"));
    auto* viewText =
        new QLabel(tr("The view options allow you to customize your display. You can alter how "
                      "the main grid looks, what dialogs appear, as well as what items appear on "
                      "the SideBar."),
                   tsView);
    viewText->setWordWrap(true);
    viewText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewText->setGeometry(0, 24, kPageWidth, 60);

    tsViewGrid = makePage("tsViewGrid", tr("Grid Options"));
    buildGridPage();

    tsViewSideBar = makePage("tsViewSideBar", tr("SideBar Options"));
    cbShowSidebar = new QCheckBox(tr("Show Side&Bar"), tsViewSideBar);
    cbShowSidebar->setObjectName(QStringLiteral("cbShowSidebar"));
    cbShowSidebar->setGeometry(0, 24, kPageWidth, 17);

    tsUserSetup = makePage("tsUserSetup", tr("User Setup Options"));
    buildUserSetupPage();

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK and Cancel sit 8 pixels from the right and bottom edges with 6 pixels between them.
    btnOK->setGeometry(kClientWidth - 8 - 75 - 6 - 75, kClientHeight - 8 - 25, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(kClientWidth - 8 - 75, kClientHeight - 8 - 25, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the new current item is passed on; the previous one is dropped.
    connect(tvOptions, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { tvOptionsChange(node); });
    // FormHelp: F1 opens the topic of the page on display; the router says
    // "No context sensitive help available" for a page without one.
    HelpRouter::attach(this, [this] { return helpContext(); });

    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

QWidget* TfrmOptions::makePage(const char* name, const QString& heading) {
    auto* page = new QWidget(pcOptions);
    page->setObjectName(QString::fromLatin1(name));
    // All four pages carry the same help context, which helpContext reads back for the page on
    // display.
    page->setProperty("helpContext", kHelpContext);
    auto* label = new QLabel(heading, page);
    // The heading's name drops the page name's first two letters, so "tsViewGrid" gives
    // "labViewGridHeading".
    label->setObjectName(QStringLiteral("lab") + page->objectName().mid(2) +
                         QStringLiteral("Heading"));
    QFont bold(QStringLiteral("MS Sans Serif"), 8);
    bold.setBold(true);
    label->setFont(bold);
    label->setGeometry(0, 0, kPageWidth, 17);
    pcOptions->addWidget(page);
    return page;
}

void TfrmOptions::buildGridPage() {
    cmbStyles = new QComboBox(tsViewGrid);
    cmbStyles->setObjectName(QStringLiteral("cmbStyles"));
    cmbStyles->setEditable(false); // a choice from the list only
    cmbStyles->setGeometry(0, 40, kPreviewWidth, 21);
    auto* styleLabel = new QLabel(tr("Grid &style:"), tsViewGrid);
    styleLabel->setGeometry(0, 24, kPreviewWidth, 15);
    styleLabel->setBuddy(cmbStyles);
    auto* previewLabel = new QLabel(tr("Preview:"), tsViewGrid);
    previewLabel->setGeometry(0, 68, kPreviewWidth, 15);

    gridPreview = new DataGrid(tsViewGrid);
    gridPreview->setObjectName(QStringLiteral("gridPreview"));
    gridPreview->setGeometry(0, 84, kPreviewWidth, kPreviewHeight);
    // Only to look at: no clicks, focus or scrolling.
    gridPreview->setEnabled(false);
    gridPreview->setFocusPolicy(Qt::NoFocus);
    gridPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three column names with no rows yet; FormCreate fills them.
    gridPreviewModel = new GridTableModel(
        {QStringLiteral("Feature"), QStringLiteral("Task"), QStringLiteral("Priority")}, this);
}

void TfrmOptions::buildUserSetupPage() {
    userAdmin = new UserAdmin(this);
    // The Add, Edit and Delete buttons share one row 25 pixels high at the foot of the page; the
    // grid ends 6 pixels above it: 245 - 25 = 220, so the grid is 220 - 6 - 24 = 190 pixels tall.
    constexpr int buttonTop = kPageHeight - 25;
    gridUsers = new DataGrid(tsUserSetup);
    gridUsers->setObjectName(QStringLiteral("gridUsers"));
    gridUsers->setGeometry(0, 24, kPageWidth, buttonTop - 6 - 24);
    gridUsersModel =
        new GridTableModel({kIdField, kLoginField, kNameField, kDefaultProjectField}, this);

    btnAddUser = UserAdmin::makeButton(userAdmin->actAddUser, tsUserSetup);
    btnEditUser = UserAdmin::makeButton(userAdmin->actEditUser, tsUserSetup);
    btnDeleteUser = UserAdmin::makeButton(userAdmin->actDeleteUser, tsUserSetup);
    constexpr int gap = 6;
    // (256 - 12) / 3 = 81, so the buttons start at 0, 87 and 174 and the last ends at 255.
    constexpr int buttonWidth = (kPageWidth - 2 * gap) / 3;
    btnAddUser->setGeometry(0, buttonTop, buttonWidth, 25);
    btnEditUser->setGeometry(buttonWidth + gap, buttonTop, buttonWidth, 25);
    btnDeleteUser->setGeometry(2 * (buttonWidth + gap), buttonTop, buttonWidth, 25);

    // After each add, edit or delete UserAdmin signals, and the list is read again from the table.
    connect(userAdmin, &UserAdmin::usersChanged, this, &TfrmOptions::readUsers);
    connect(gridUsers, &DataGrid::focusedKeyChanged, this, &TfrmOptions::gridUsersFocusChanged);
    // A double-click (or Enter) on a row edits it; the command is disabled for
    // users who are not administrators, and then nothing opens.
    connect(gridUsers, &DataGrid::editRequested, userAdmin->actEditUser, &QAction::trigger);
    connect(
        gridUsers, &DataGrid::contextMenuRequested, this,
        [this](const QPoint& globalPos, const GridHit&) { userAdmin->popUsers->popup(globalPos); });
}

void TfrmOptions::FormCreate() {
    // 1. Edit and Delete are enabled for administrators only (UserAdmin did so).
    // 2. Every node expanded, starting on "View".
    tvOptions->expandAll();
    tvOptions->setCurrentItem(nodeView);
    pcOptions->setCurrentWidget(tsView);
    // 3.
    cbShowSidebar->setChecked(target_.sideBarVisible());
    // 4. Captions in repository order, so a list position is a repository position.
    const GridStyleRepository& repository = dmGlobals->StyleRepository;
    QStringList captions;
    for (int i = 0; i < repository.count(); ++i)
        captions.append(repository.sheet(i).caption);
    // Filling the list before the signal is connected keeps cmbStylesPropertiesChange from running
    // during setup.
    cmbStyles->addItems(captions);
    // 5. The scheme the schedule shows now; a name no scheme has selects nothing.
    const int current = repository.indexOf(target_.styleSheetName());
    // indexOf gives -1 for an unknown name, and index -1 leaves the list with nothing selected.
    cmbStyles->setCurrentIndex(current);
    // 6. Only now, so that step 5 does not run it.
    connect(cmbStyles, &QComboBox::currentIndexChanged, this,
            &TfrmOptions::cmbStylesPropertiesChange);
    // 7.
    gridPreview->setColorScheme(current >= 0 ? repository.sheet(current) : repository.slate());
    // 8. Three text rows.
    gridPreview->setSourceModel(gridPreviewModel);
    // The feature text is unique across the three sample rows, so it can serve as their key.
    gridPreview->setKeyField(QStringLiteral("Feature"));
    gridPreview->setColumns(spread({textColumn(QStringLiteral("Feature"), tr("Feature"), 100),
                                    textColumn(QStringLiteral("Task"), tr("Task"), 82),
                                    textColumn(QStringLiteral("Priority"), tr("Priority"), 57)},
                                   gridPreview));
    // Rows are "Feature 1".."Feature 3" with matching tasks and priorities 1 to 3.
    QList<QVariantList> rows;
    for (int i = 1; i <= 3; ++i)
        rows.append({tr("Feature %1").arg(i), tr("Task %1").arg(i), QString::number(i)});
    gridPreviewModel->setRows(std::move(rows));

    // The users list: always Slate, whatever the schedule shows.
    gridUsers->setColorScheme(repository.slate());
    gridUsers->setSourceModel(gridUsersModel);
    gridUsers->setKeyField(kIdField);
    // Id and default project stay hidden but are loaded, the id being the key the focus works
    // with.
    gridUsers->setColumns(
        spread({textColumn(kIdField, kIdField, 80, false), textColumn(kLoginField, tr("Login"), 80),
                textColumn(kNameField, tr("Full Name"), 167),
                textColumn(kDefaultProjectField, kDefaultProjectField, 80, false)},
               gridUsers));
    // Last, once the model, key and columns are set, so the first read can focus a row.
    readUsers();
}

int TfrmOptions::helpContext() const {
    const QWidget* page = pcOptions->currentWidget();
    // 0 when the stack shows no page.
    return page ? page->property("helpContext").toInt() : 0;
}

void TfrmOptions::tvOptionsChange(QTreeWidgetItem* node) {
    if (!node)
        return;
    // By item, not by caption: the captions are translated.
    if (node == nodeView)
        pcOptions->setCurrentWidget(tsView);
    else if (node == nodeGrid)
        pcOptions->setCurrentWidget(tsViewGrid);
    else if (node == nodeSideBar)
        pcOptions->setCurrentWidget(tsViewSideBar);
    else if (node == nodeUserSetup)
        pcOptions->setCurrentWidget(tsUserSetup);
}

void TfrmOptions::cmbStylesPropertiesChange(int index) {
    const GridStyleRepository& repository = dmGlobals->StyleRepository;
    // Index -1 from an emptied selection, or any index outside the repository, leaves the preview
    // as it is.
    if (index >= 0 && index < repository.count())
        gridPreview->setColorScheme(repository.sheet(index));
}

void TfrmOptions::btnOKClick() {
    const GridStyleRepository& repository = dmGlobals->StyleRepository;
    const int index = cmbStyles->currentIndex();
    // Without a chosen scheme the schedule keeps its own.
    if (index >= 0 && index < repository.count())
        target_.setStyleSheetName(repository.sheet(index).name);
    // The sidebar flag is written on every OK, changed or not.
    target_.setSideBarVisible(cbShowSidebar->isChecked());
    accept();
}

void TfrmOptions::readUsers() {
    DbTable* users = dmGlobals->dbUsers;
    // Set while the table is walked and the grid refilled, so focus changes caused here do not
    // move the table's cursor through gridUsersFocusChanged.
    readingUsers_ = true;
    // The id of the row the table is on before the walk, or an invalid value when it has none.
    const QVariant current =
        users->hasCurrent() ? QVariant(users->fieldByName(kIdField).asInteger()) : QVariant();
    QList<QVariantList> rows;
    for (users->first(); !users->eof(); users->next())
        rows.append({users->fieldByName(kIdField).asInteger(),
                     users->fieldByName(kLoginField).asString(),
                     users->fieldByName(kNameField).asString(),
                     users->fieldByName(kDefaultProjectField).value()});
    // The user's id, login, name and default project id, in the model's column order.
    gridUsersModel->setRows(std::move(rows));
    // Walking the table moved its cursor: back to the row it was on.
    if (!current.isValid() || !users->locate(kIdField, current))
        users->first();
    // With an empty table first() leaves no current row, and no row is focused.
    if (users->hasCurrent())
        gridUsers->setFocusedKey(users->fieldByName(kIdField).asInteger());
    // Cleared only after the focus is restored, since setFocusedKey may signal focusedKeyChanged.
    readingUsers_ = false;
}

void TfrmOptions::gridUsersFocusChanged(const QVariant& key) {
    // The list's focused row is the users table's current row.
    if (readingUsers_ || !key.isValid())
        return;
    // Runs from the event loop: an engine error goes to the central handler.
    try {
        // Moves the shared table to the focused user, so UserAdmin's edit and delete work on the
        // row the list shows.
        dmGlobals->dbUsers->locate(kIdField, key);
    } catch (...) {
        ErrorHandling::handleUnexpected(std::current_exception());
    }
}

bool ShowOptions(IOptionsTarget& target, QWidget* parent) {
    TfrmOptions dialog(target, parent);
    return dialog.exec() == QDialog::Accepted;
}
