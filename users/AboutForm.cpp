/*
 * Builds the fixed-size About box from absolutely placed labels, two link labels and a painted
 * picture, then fills in the values known only at run time. The constructor lays out every widget
 * first and calls FormCreate last, because FormCreate measures the data-folder label's width to
 * shorten its text. makeLink gives each link its own plain and hovered markup and sends activated
 * addresses to the desktop. ShowAbout runs the box modally on the stack, so it is gone once exec()
 * returns.
 */
#include "users/AboutForm.h"

#include "data/DbConnection.h"
#include "data/GlobalData.h"
#include "version.h"
#include "widgets/CrispPixmap.h"
#include "widgets/DialogFlags.h"

#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {
// Client area in pixels; the right-hand column's width, the rule and the OK button are all placed
// against this width.
constexpr int kClientWidth = 422;
constexpr int kClientHeight = 268;

// A link: blue, hand cursor, underlined while the mouse is over it; a click
// hands the address to the desktop.
QLabel* makeLink(QWidget* parent, const QString& text, const QUrl& url, const char* name) {
    auto* link = new QLabel(parent);
    link->setObjectName(QString::fromLatin1(name));
    // The address and the text are both escaped, so a character such as & or < in either cannot
    // break the markup; the two forms differ only in text-decoration.
    const QString plain = QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; "
                                         "text-decoration:none\">%2</a>")
                              .arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped());
    const QString hover = QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; "
                                         "text-decoration:underline\">%2</a>")
                              .arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped());
    link->setText(plain);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening off, the label emits linkActivated and the lambda below hands the
    // address to the desktop.
    link->setOpenExternalLinks(false);
    link->setCursor(Qt::PointingHandCursor);
    QObject::connect(link, &QLabel::linkActivated, link,
                     [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
    // Swaps in the underlined form while the pointer is over the link; an empty address, as when
    // the pointer leaves, restores the plain form. Both strings are captured by value, so they
    // outlive this function.
    QObject::connect(link, &QLabel::linkHovered, link, [link, plain, hover](const QString& at) {
        link->setText(at.isEmpty() ? plain : hover);
    });
    return link;
}
} // namespace

const QUrl& TfrmAbout::supportUrl() {
    // Built on the first call; the returned reference stays valid for the rest of the program.
    static const QUrl url(QStringLiteral("mailto:support@pelloran.example"));
    return url;
}

const QUrl& TfrmAbout::websiteUrl() {
    static const QUrl url(QStringLiteral("https://www.pelloran.example/"));
    return url;
}

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About Pelloran"));
    setFixedSize(kClientWidth, kClientHeight);

    imgProduct = new QLabel(this);
    imgProduct->setObjectName(QStringLiteral("imgProduct"));
    imgProduct->setGeometry(8, 8, 129, 217);
    imgProduct->setPixmap(productPicture());

    constexpr int x = 148;
    // The column starts at x = 148 and ends 8 pixels short of the right edge: w = 422 - 148 - 8 =
    // 266 pixels.
    constexpr int w = kClientWidth - x - 8;
    labTitle = new QLabel(QStringLiteral("Pelloran 2.0"), this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(21);
    titleFont.setBold(true);
    labTitle->setFont(titleFont);
    labTitle->setGeometry(x, 8, w, 28);

    labTagline = new QLabel(tr("Because software development shouldn't hurt."), this);
    labTagline->setObjectName(QStringLiteral("labTagline"));
    labTagline->setGeometry(x, 40, w, 17);

    // The %s stays in the translatable text; FormCreate replaces it with the file version.
    labVersion = new QLabel(tr("Version: %s"), this);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setGeometry(x, 64, w, 17);

    labSupportCaption = new QLabel(tr("For support, contact:"), this);
    labSupportCaption->setObjectName(QStringLiteral("labSupportCaption"));
    labSupportCaption->setGeometry(x, 100, w, 17);
    // A mailto URL's path is the address alone, so the link shows it without the scheme; the
    // website link below shows only the host.
    lnkSupport = makeLink(this, supportUrl().path(), supportUrl(), "lnkSupport");
    lnkSupport->setGeometry(x + 12, 118, w - 12, 17);

    labWebCaption = new QLabel(tr("Visit Trevolant on the web at:"), this);
    labWebCaption->setObjectName(QStringLiteral("labWebCaption"));
    labWebCaption->setGeometry(x, 146, w, 17);
    lnkWebsite = makeLink(this, websiteUrl().host(), websiteUrl(), "lnkWebsite");
    lnkWebsite->setGeometry(x + 12, 164, w - 12, 17);

    // Where this copy keeps its data: beside the program, in the person's own
    // data folder, or where --data or PELLORAN_DATA pointed; or the server.
    labDataCaption = new QLabel(tr("Data folder:"), this);
    labDataCaption->setObjectName(QStringLiteral("labDataCaption"));
    labDataCaption->setGeometry(x, 188, w, 17);
    labDataFolder = new QLabel(this);
    labDataFolder->setObjectName(QStringLiteral("labDataFolder"));
    labDataFolder->setTextFormat(Qt::PlainText);
    labDataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Given its width (266 - 12 = 254 pixels) before FormCreate runs, since FormCreate elides the
    // text to that width.
    labDataFolder->setGeometry(x + 12, 206, w - 12, 17);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 230, kClientWidth - 16, 2);

    labCopyright = new QLabel(QStringLiteral("Copyright \u00A9 2024 Trevolant"), this);
    labCopyright->setObjectName(QStringLiteral("labCopyright"));
    labCopyright->setGeometry(8, 236, 300, 15);
    labRights = new QLabel(tr("All rights reserved."), this);
    labRights->setObjectName(QStringLiteral("labRights"));
    labRights->setGeometry(8, 251, 300, 15);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(kClientWidth - 83, 238, 75, 25);
    btnOK->setDefault(true);
    // OK is the cancel button as well: Esc reaches reject(), which also closes.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Runs last, once every label exists and has its geometry.
    FormCreate();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormCreate() {
    // replace works on the label's current text, so this runs once; a second call would find no %s
    // left.
    labVersion->setText(
        labVersion->text().replace(QStringLiteral("%s"), QStringLiteral(PELLORAN_FILE_VERSION)));
    // The server's database, host and user instead when the data is on one.
    const bool onServer = dmGlobals && dmGlobals->Connection().isServer();
    labDataCaption->setText(onServer ? tr("Server:") : tr("Data folder:"));
    // Without dmGlobals the caption stays Data folder: and the label is empty. Otherwise
    // ElideMiddle keeps both ends of a long path or server description and puts an ellipsis in the
    // middle to fit 254 pixels, while the tooltip holds the whole value.
    const QString where = !dmGlobals ? QString()
                          : onServer ? dmGlobals->Connection().where()
                                     : QDir::toNativeSeparators(dmGlobals->dataFolder());
    labDataFolder->setToolTip(where);
    labDataFolder->setText(
        labDataFolder->fontMetrics().elidedText(where, Qt::ElideMiddle, labDataFolder->width()));
}

QPixmap TfrmAbout::productPicture() {
    QPixmap pm = crispPixmap(QSize(129, 217));
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // A slate-blue band with a stack of schedule cards, the top one ticked.
    QLinearGradient band(0, 0, 0, 217);
    band.setColorAt(0, QColor(0x5E, 0x6E, 0x8C));
    band.setColorAt(1, QColor(0x2E, 0x3A, 0x52));
    p.fillRect(logicalRect(pm), band);
    // Each card sits 6 pixels right of and 34 pixels below the one before, so the tops are at 40,
    // 74 and 108. darker(116), darker(108) and darker(100) make the back card darkest and leave
    // the front card, drawn last over the others, unchanged.
    for (int i = 0; i < 3; ++i) {
        const QRectF card(18 + i * 6, 40 + i * 34, 90, 60);
        p.setPen(QPen(QColor(0x20, 0x28, 0x38), 1.2));
        p.setBrush(QColor(0xF4, 0xF1, 0xE8).darker(100 + (2 - i) * 8));
        p.drawRoundedRect(card, 5, 5);
        p.setPen(QPen(QColor(0x9A, 0xA4, 0xB8), 1.5));
        for (int line = 0; line < 3; ++line)
            p.drawLine(QPointF(card.left() + 24, card.top() + 16 + line * 14),
                       QPointF(card.right() - 10, card.top() + 16 + line * 14));
    }
    // The tick on the front card.
    p.setPen(QPen(QColor(0x2E, 0x9E, 0x4F), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick's points (30,138), (36,144) and (46,128) fall on the front card, whose left edge is
    // at 30, to the left of its lines, which start at x = 54.
    const QPointF o(30, 124);
    p.drawPolyline(QList<QPointF>{o + QPointF(0, 14), o + QPointF(6, 20), o + QPointF(16, 4)});
    return pm;
}

void ShowAbout(QWidget* parent) {
    // Lives on the stack; exec() blocks until OK or Esc, and the dialog is destroyed when the
    // function returns.
    TfrmAbout dialog(parent);
    dialog.exec();
}
