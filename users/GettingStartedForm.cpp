/*
 * Runs the first-start wizard: four pages on a stacked widget (welcome, administrator, first
 * project, finish), under a header and beside a painted side picture, with Cancel, Previous, Next
 * and Finish along a bottom strip. Next and Previous move one page at a time, and UpdateButtons
 * works out again after every move which buttons are enabled and which one Enter presses. Entering
 * the administrator or project page puts the focus in its first box. Finish appends the
 * administrator to the shared users table inside a transaction and then, when a project name was
 * given, appends that project with the new user as its default developer. The dialog ends accepted
 * only once the administrator row was posted.
 */
#include "users/GettingStartedForm.h"

#include "data/EditRules.h"
#include "data/GlobalData.h"
#include "data/Passwords.h"
#include "data/ProjectData.h"
#include "widgets/CrispPixmap.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WizardHeader.h"

#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Fixed pixel layout: the header takes the top kHeaderHeight rows, the picture and a kLineWidth
// black line sit left of the pages, and the button strip takes the last kStripHeight rows, so 42 +
// 215 + 30 = 287, the client height.
constexpr int kClientWidth = 408;
constexpr int kClientHeight = 287;
constexpr int kHeaderHeight = 42;
constexpr int kPictureWidth = 127;
constexpr int kPictureHeight = 215;
constexpr int kLineWidth = 2;
constexpr int kStripHeight = 30;

// A dataset left in insert state by a failed post would hold its half-made row.
void cancelPending(DbDataset* ds) noexcept {
    // Any error of its own is swallowed, so the caller's rethrow carries the first exception. Only
    // a row in insert or edit state is cancelled; a dataset that is only browsing is left alone.
    try {
        if (ds &&
            (ds->state() == DbDataset::State::Insert || ds->state() == DbDataset::State::Edit))
            ds->cancel();
    } catch (...) {
    }
}
} // namespace

TfrmGettingStarted::TfrmGettingStarted(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("frmGettingStarted"));
    setWindowTitle(tr("Getting Started Wizard"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);

    header = new TzevWizHeader(this);
    header->setObjectName(QStringLiteral("header"));
    header->setGeometry(0, 0, kClientWidth, kHeaderHeight);
    header->SetCaption(tr("Getting Started Wizard"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, kHeaderHeight, kPictureWidth, kPictureHeight);
    Image1->setPixmap(sidePicture());

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(kPictureWidth, kHeaderHeight, kLineWidth, kPictureHeight);
    Shape1->setAutoFillBackground(true);
    QPalette black = Shape1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Shape1->setPalette(black);

    pcWizard = new QStackedWidget(this);
    pcWizard->setObjectName(QStringLiteral("pcWizard"));
    // The pages fill the room right of the picture and its line, 408 - 127 - 2 = 279 pixels wide
    // and as tall as the picture.
    pcWizard->setGeometry(kPictureWidth + kLineWidth, kHeaderHeight,
                          kClientWidth - kPictureWidth - kLineWidth, kPictureHeight);

    // makePage appends each page to pcWizard, so the order of these four calls sets the stack
    // indices that currentPage returns and the pg constants are compared with.
    tsWelcome = makePage(QStringLiteral("tsWelcome"), tr("Welcome to Pelloran!"),
                         tr("This wizard will guide you through the setup of Pelloran."));

    tsAdminUser =
        makePage(QStringLiteral("tsAdminUser"), tr("Admin User Setup"),
                 tr("Enter the login name, full name and password for the administrator of the "
                    "system. This user is the only one who can edit and delete users, though "
                    "anyone can add users."));
    {
        auto* form = new QFormLayout;
        form->setContentsMargins(0, 4, 0, 0);
        form->setVerticalSpacing(4);
        // Each call makes a box and a caption label whose buddy is the box, so the caption's &
        // letter moves the focus there; masked boxes hide what is typed.
        auto addRow = [&](QLineEdit*& edit, const char* name, const QString& caption,
                          const QString& initial, bool masked) {
            edit = new QLineEdit(initial, tsAdminUser);
            edit->setObjectName(QString::fromLatin1(name));
            if (masked)
                edit->setEchoMode(QLineEdit::Password);
            auto* label = new QLabel(caption, tsAdminUser);
            label->setBuddy(edit);
            form->addRow(label, edit);
        };
        addRow(txtLoginName, "txtLoginName", tr("&Login Name:"), tr("admin"), false);
        addRow(txtFullName, "txtFullName", tr("&Full Name:"), tr("Administrator"), false);
        addRow(txtPassword, "txtPassword", tr("&Password:"), QString(), true);
        addRow(txtConfirmPassword, "txtConfirmPassword", tr("&Confirm Password:"), QString(), true);
        // Index 2 puts the boxes after makePage's title and text labels and ahead of its stretch.
        // The cast holds because makePage gives each page a QVBoxLayout.
        static_cast<QVBoxLayout*>(tsAdminUser->layout())->insertLayout(2, form);
    }

    tsFirstProject =
        makePage(QStringLiteral("tsFirstProject"), tr("Your First Project"),
                 tr("Enter the name of the first project you want to have in the system. This "
                    "step is optional, so if you just press Next you will start with no "
                    "projects."));
    {
        auto* form = new QFormLayout;
        form->setContentsMargins(0, 4, 0, 0);
        txtProjectName = new QLineEdit(tsFirstProject);
        txtProjectName->setObjectName(QStringLiteral("txtProjectName"));
        auto* label = new QLabel(tr("Project &Name:"), tsFirstProject);
        label->setBuddy(txtProjectName);
        form->addRow(label, txtProjectName);
        static_cast<QVBoxLayout*>(tsFirstProject->layout())->insertLayout(2, form);
    }

    tsComplete = makePage(QStringLiteral("tsComplete"), tr("You're ready to go!"),
                          tr("Press Finish to save your changes and login to the "
                             "system. We hope you enjoy using Pelloran!"));

    // The bottom strip with its separator along the top edge.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnlButtons"));
    strip->setGeometry(0, kClientHeight - kStripHeight, kClientWidth, kStripHeight);
    auto* separator = new QFrame(strip);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(0, 0, kClientWidth, 2);
    auto makeButton = [&](QPushButton*& b, const char* name, const QString& text, int left) {
        b = new QPushButton(text, strip);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default a button does not become the Enter button just by having the focus;
        // UpdateButtons alone decides the default.
        b->setAutoDefault(false);
        b->setGeometry(left, 4, 75, 23);
    };
    makeButton(btnCancel, "btnCancel", tr("Cancel"), 6);
    makeButton(btnPrevious, "btnPrevious", tr("< Previous"), 168);
    makeButton(btnNext, "btnNext", tr("Next >"), 246);
    makeButton(btnFinish, "btnFinish", tr("Finish"), 327);

    connect(btnNext, &QPushButton::clicked, this, &TfrmGettingStarted::btnNextClick);
    connect(btnPrevious, &QPushButton::clicked, this, &TfrmGettingStarted::btnPreviousClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGettingStarted::btnCancelClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmGettingStarted::btnFinishPressed);
    connect(pcWizard, &QStackedWidget::currentChanged, this, &TfrmGettingStarted::pcWizardChange);

    // Tab moves through the controls of the page shown and the buttons.
    setTabOrder(txtLoginName, txtFullName);
    setTabOrder(txtFullName, txtPassword);
    setTabOrder(txtPassword, txtConfirmPassword);

    // Runs last, once all four buttons exist, because UpdateButtons touches each of them.
    FormCreate();
}

TfrmGettingStarted::~TfrmGettingStarted() = default;

QWidget* TfrmGettingStarted::makePage(const QString& objectName, const QString& title,
                                      const QString& text) {
    // Created without a parent; addWidget below reparents the page to pcWizard, which then owns
    // it.
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 8, 10, 6);
    layout->setSpacing(6);
    auto* titleLabel = new QLabel(title, page);
    titleLabel->setObjectName(objectName + QStringLiteral("Title"));
    QFont bold = font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    layout->addWidget(titleLabel);
    auto* textLabel = new QLabel(text, page);
    textLabel->setObjectName(objectName + QStringLiteral("Text"));
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel);
    layout->addStretch(1);
    pcWizard->addWidget(page);
    return page;
}

int TfrmGettingStarted::currentPage() const {
    return pcWizard->currentIndex();
}

void TfrmGettingStarted::FormCreate() {
    pcWizard->setCurrentIndex(pgWelcome);
    UpdateButtons();
}

// Finish is enabled only on pgComplete, Next on any earlier page and Previous on any later than
// pgWelcome, with the pg constants read as stack indices in page order.
void TfrmGettingStarted::UpdateButtons() {
    const int i = currentPage();
    btnFinish->setEnabled(i == pgComplete);
    btnNext->setEnabled(i < pgComplete);
    btnPrevious->setEnabled(i > pgWelcome);
    // Exactly one of Finish and Next is the default, so Enter finishes on the last page and moves
    // on from every other page.
    btnFinish->setDefault(btnFinish->isEnabled());
    btnNext->setDefault(!btnFinish->isEnabled());
}

void TfrmGettingStarted::btnNextClick() {
    const int i = currentPage();
    // Only the administrator page checks anything. On a mismatch both boxes are emptied and the
    // wizard stays put, so the user must type the password twice again before going on.
    if (i == pgAdminUser && txtPassword->text() != txtConfirmPassword->text()) {
        Msg::error(this, tr("The passwords do not match. Please reenter the password "
                            "and confirm."));
        txtPassword->clear();
        txtConfirmPassword->clear();
        txtPassword->setFocus();
    } else if (i < pgComplete) {
        // Changing the index emits currentChanged, which runs pcWizardChange and moves the focus
        // into the new page's first box.
        pcWizard->setCurrentIndex(i + 1);
    }
    UpdateButtons();
}

void TfrmGettingStarted::btnPreviousClick() {
    const int i = currentPage();
    if (i > pgWelcome)
        pcWizard->setCurrentIndex(i - 1);
    UpdateButtons();
}

void TfrmGettingStarted::btnCancelClick() {
    // Only a Yes closes the dialog, and it closes rejected, so ShowGettingStarted returns false.
    if (Msg::confirm(this, tr("Cancelling this wizard will exit the program. Are you "
                              "sure you want to do this?")))
        reject();
}

void TfrmGettingStarted::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, with its question; the close box is not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() goes through btnCancelClick, so the same question is asked; returning here skips
        // QDialog's own Escape handling, which would reject without asking.
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmGettingStarted::btnFinishPressed() {
    // Accepted is set first; only btnFinishClick's refusal path and its failure while storing the
    // administrator lower it to Rejected. An exception is reported here instead of leaving the
    // slot.
    setResult(QDialog::Accepted);
    try {
        btnFinishClick();
    } catch (...) {
        ErrorHandling::handleUnexpected(std::current_exception());
    }
    // Without a stored administrator nobody could log in: the wizard stays
    // open so the user can try again or cancel.
    if (result() == QDialog::Accepted)
        accept();
}

void TfrmGettingStarted::btnFinishClick() {
    // The administrator is appended through the shared users table, so after the post that table's
    // current row is the new user.
    DbTable* users = dmGlobals->dbUsers;
    DbConnection& conn = users->connection();
    QString refusal;
    try {
        // Another copy of the program may have set up the same data folder
        // meanwhile; the login could not tell two users of one name apart.
        DbConnection::Transaction tx(conn);
        // An empty result lets the name through; any other result is the message shown to the
        // user, and nothing is appended.
        refusal = refuseLoginName(conn, 0, txtLoginName->text());
        if (refusal.isEmpty()) {
            users->append();
            users->fieldByName(QStringLiteral("LoginName")).setAsString(txtLoginName->text());
            users->fieldByName(QStringLiteral("Name")).setAsString(txtFullName->text());
            users->fieldByName(QStringLiteral("Password"))
                .setAsString(hashPassword(txtPassword->text()));
            users->fieldByName(QStringLiteral("IsAdmin")).setAsBoolean(true);
            users->post();
            // Committed only after the post succeeded; an exception before this line leaves tx out
            // of scope uncommitted.
            tx.commit();
        }
    } catch (...) {
        // The half-made row is dropped and the result lowered, so btnFinishPressed reports the
        // error and keeps the wizard open.
        cancelPending(users);
        setResult(QDialog::Rejected);
        throw;
    }
    // A refused name leads back to the administrator page with the name selected for retyping; the
    // Rejected result keeps the dialog open.
    if (!refusal.isEmpty()) {
        setResult(QDialog::Rejected);
        Msg::information(this, refusal);
        pcWizard->setCurrentIndex(pgAdminUser);
        UpdateButtons();
        txtLoginName->setFocus();
        txtLoginName->selectAll();
        return;
    }
    // Read right after the post while the new administrator is still the current row; its id
    // becomes the project's default developer.
    const int developerID = users->fieldByName(QStringLiteral("Developer ID")).asInteger();

    // A name of only spaces counts as none and stores no project; a non-blank name is stored as
    // typed, spaces included.
    if (txtProjectName->text().trimmed().isEmpty())
        return;
    DbTable* projects = dmProjects->dbProjects;
    try {
        projects->append();
        projects->fieldByName(QStringLiteral("Name")).setAsString(txtProjectName->text());
        projects->fieldByName(QStringLiteral("Default Developer ID")).setAsInteger(developerID);
        projects->post();
    } catch (...) {
        // The administrator is stored, so the wizard still ends as finished.
        cancelPending(projects);
        throw;
    }
}

void TfrmGettingStarted::pcWizardChange(int index) {
    // Moving to the welcome or finish page changes no focus.
    if (index == pgAdminUser)
        tsAdminUserEnter();
    else if (index == pgFirstProject)
        tsFirstProjectEnter();
}

void TfrmGettingStarted::tsAdminUserEnter() {
    txtLoginName->setFocus();
}

void TfrmGettingStarted::tsFirstProjectEnter() {
    txtProjectName->setFocus();
}

QPixmap TfrmGettingStarted::sidePicture() {
    QPixmap pm = crispPixmap(QSize(kPictureWidth, kPictureHeight));
    QPainter p(&pm);
    // The header's ground, without its bottom line, repeated downwards.
    const QImage pattern = TzevWizHeader::headerPattern().copy(0, 0, 1, 39);
    p.drawTiledPixmap(logicalRect(pm), QPixmap::fromImage(pattern.scaled(kPictureWidth, 39)));
    p.setRenderHint(QPainter::Antialiasing);

    // Calendar page with a shadow, a red top band, rings and a grid of days.
    const QRectF page(14, 28, 84, 96);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(page.translated(3, 3), 4, 4);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.drawRoundedRect(page, 4, 4);
    QPainterPath band;
    // WindingFill unites the rounded rectangle with a square-cornered one over its lower 10
    // pixels, so the band is rounded only at the top.
    band.setFillRule(Qt::WindingFill);
    band.addRoundedRect(QRectF(page.left(), page.top(), page.width(), 22), 4, 4);
    band.addRect(QRectF(page.left(), page.top() + 12, page.width(), 10));
    p.fillPath(band, QColor(0xBB, 0x33, 0x33));
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
    // Four rings at x = left + 14, 33, 52 and 71, each reaching from 5 pixels above the page top
    // to 6 below it.
    for (int i = 0; i < 4; ++i) {
        const qreal x = page.left() + 14 + i * 19;
        p.drawLine(QPointF(x, page.top() - 5), QPointF(x, page.top() + 6));
    }
    p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1));
    const qreal gridTop = page.top() + 30;
    const qreal cell = 11;
    // Six horizontal and eight vertical lines make 7 columns by 5 rows of 11-pixel cells, starting
    // 30 pixels below the page top.
    for (int r = 0; r <= 5; ++r)
        p.drawLine(QPointF(page.left() + 4, gridTop + r * cell),
                   QPointF(page.left() + 4 + 7 * cell, gridTop + r * cell));
    for (int c = 0; c <= 7; ++c)
        p.drawLine(QPointF(page.left() + 4 + c * cell, gridTop),
                   QPointF(page.left() + 4 + c * cell, gridTop + 5 * cell));
    // A few days already planned.
    p.fillRect(QRectF(page.left() + 5 + 2 * cell, gridTop + 1 + cell, cell - 1, cell - 1),
               QColor(0x9D, 0xB9, 0xC8));
    // The +1 offset and the cell - 1 size keep each filled day inside its grid lines.
    p.fillRect(QRectF(page.left() + 5 + 3 * cell, gridTop + 1 + cell, cell - 1, cell - 1),
               QColor(0x9D, 0xB9, 0xC8));
    p.fillRect(QRectF(page.left() + 5 + 5 * cell, gridTop + 1 + 3 * cell, cell - 1, cell - 1),
               QColor(0xE6, 0xD8, 0xAE));

    // The pen, lying across the page's corner.
    p.save();
    // The pen is drawn about the origin after moving it to (92, 120) and turning it 40 degrees
    // counter-clockwise; save and restore keep that transform off the clock.
    p.translate(92, 120);
    p.rotate(-40);
    p.setPen(QPen(QColor(0x20, 0x20, 0x30), 1));
    p.setBrush(QColor(0x2C, 0x4E, 0x8A));
    p.drawRoundedRect(QRectF(-4, -48, 8, 52), 3, 3);
    p.setBrush(QColor(0xC0, 0xC0, 0xC8));
    p.drawRect(QRectF(-4, -52, 8, 6));
    QPainterPath nib;
    nib.moveTo(-4, 4);
    nib.lineTo(4, 4);
    nib.lineTo(0, 16);
    nib.closeSubpath();
    p.setBrush(QColor(0xD4, 0xAF, 0x37));
    p.drawPath(nib);
    p.restore();

    // The clock.
    const QPointF centre(76, 168);
    const qreal radius = 28;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(centre + QPointF(3, 3), radius, radius);
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(0x66, 0x66, 0x66), 1.5));
    // Ticks are 30 degrees apart; when h % 3 is 0 (12, 3, 6 and 9 o'clock) the tick runs 5 pixels
    // instead of 2.
    for (int h = 0; h < 12; ++h) {
        p.save();
        p.translate(centre);
        p.rotate(h * 30.0);
        p.drawLine(QPointF(0, -radius + 4), QPointF(0, -radius + (h % 3 == 0 ? 9 : 6)));
        p.restore();
    }
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 3, Qt::SolidLine, Qt::RoundCap));
    // The short thick hand points up and left, the long thin one straight up.
    p.drawLine(centre, centre + QPointF(-10, -10));
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xBB, 0x33, 0x33));
    p.drawEllipse(centre, 2.5, 2.5);
    return pm;
}

bool ShowGettingStarted() {
    // True only when the wizard closed accepted, which btnFinishPressed allows only after the
    // administrator was stored.
    TfrmGettingStarted wizard;
    return wizard.exec() == QDialog::Accepted;
}
