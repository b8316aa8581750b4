/*
 * Shows a list of text lines in a fixed-size, read-only dialog with a monospaced, unwrapped text
 * box and an OK button that accepts it. ShowErrorReport builds the dialog, joins the lines with
 * newlines into the text box and runs it modally, returning the exec result. With an owner the
 * dialog is parented to it; without one a unique_ptr frees it when the call returns.
 */
#include "reporting/ReportViewer.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

TfrmViewErrorReport::TfrmViewErrorReport(QWidget* owner)
    : QDialog(owner)
    , lblReport(new QLabel(tr("Error Report:"), this))
    , memReport(new QPlainTextEdit(this))
    , btnOK(new QPushButton(tr("OK"), this)) {
    setObjectName(QStringLiteral("frmViewErrorReport"));
    setWindowTitle(tr("View Error Report"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The child geometry below is in absolute pixels laid out for this 428 by 184 size, with no
    // layout, so changing the size means moving each control by hand.
    setFixedSize(428, 184);
    // A window does not take its owner's font; the viewer has its own.
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setStyleHint(QFont::SansSerif);
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    lblReport->setObjectName(QStringLiteral("lblReport"));
    lblReport->setGeometry(6, 6, 200, 16);

    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setGeometry(6, 24, 417, 129);
    memReport->setReadOnly(true);
    memReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    memReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Courier New"), 8);
    mono.setStyleHint(QFont::TypeWriter);
    // The platform's fixed-pitch family is the fallback when Courier New is missing, so the
    // report's columns still line up.
    mono.setFamilies({QStringLiteral("Courier New"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    memReport->setFont(mono);

    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(348, 157, 75, 23);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnOK->setFocus();
}

int ShowErrorReport(QWidget* Owner, const QStringList& Lines) {
    // Owned by Owner: freed together with it, not when it closes. Without an
    // owner it lives only for this call.
    std::unique_ptr<TfrmViewErrorReport> ownerless;
    TfrmViewErrorReport* viewer = nullptr;
    if (Owner) {
        viewer = new TfrmViewErrorReport(Owner);
    } else {
        ownerless = std::make_unique<TfrmViewErrorReport>(nullptr);
        viewer = ownerless.get();
    }
    viewer->memReport->setPlainText(Lines.join(u'\n'));
    // Focus is set again after the text is filled, so the keyboard goes to OK and not to the text
    // box.
    viewer->btnOK->setFocus();
    // Returns QDialog::Accepted when OK is pressed and QDialog::Rejected when the window is closed
    // any other way.
    return viewer->exec();
}
