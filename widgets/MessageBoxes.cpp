/*
 * Funnels every message box and file dialog through a few helpers that first log the box and then
 * either take a queued answer or show a modal dialog. Message boxes draw from the answers queue,
 * choose() from the choices queue, and both file dialogs from one shared file-name queue. The
 * queues and the log are function-local statics shared by the whole process. takeShown() empties
 * the log.
 */
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Msg {
namespace {
// Function-local statics are created on first use, so no other static's initialization order
// matters.
QList<Answer>& answers() {
    static QList<Answer> a;
    return a;
}
QList<int>& choices() {
    static QList<int> c;
    return c;
}
QStringList& fileNames() {
    static QStringList f;
    return f;
}
QList<Shown>& shown() {
    static QList<Shown> s;
    return s;
}

QString appTitle() {
    const QString t = QApplication::applicationDisplayName();
    // An empty display name falls back to the program's fixed title.
    return t.isEmpty() ? QStringLiteral("Pelloran") : t;
}

Answer ask(Kind kind, QWidget* parent, const QString& title, const QString& text,
           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton defaultButton) {
    // The box is logged before the queue is checked, so a test also sees boxes answered from the
    // queue. The queued answer is returned whatever buttons the box has; a No pushed before an
    // information box is used up by it.
    shown().append({kind, title, text});
    if (!answers().isEmpty())
        return answers().takeFirst();
    QMessageBox box(icon, title, text, buttons, parent);
    // Texts quote what users typed; a name like "<b>x</b>" is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // Buttons other than Yes, No and Cancel map to Ok, which covers the OK-only boxes.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}
} // namespace

void information(QWidget* parent, const QString& text) {
    ask(Kind::Information, parent, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok,
        QMessageBox::Ok);
}

void error(QWidget* parent, const QString& text) {
    ask(Kind::Error, parent, QCoreApplication::translate("Msg", "Error"), text,
        QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
}

void plainError(QWidget* parent, const QString& text) {
    ask(Kind::PlainError, parent, appTitle(), text, QMessageBox::Critical, QMessageBox::Ok,
        QMessageBox::Ok);
}

bool confirm(QWidget* parent, const QString& text) {
    return ask(Kind::Confirm, parent, QCoreApplication::translate("Msg", "Confirm"), text,
               QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes) == Answer::Yes;
}

bool question(QWidget* parent, const QString& caption, const QString& text, Answer defaultAnswer) {
    return ask(Kind::Question, parent, caption, text, QMessageBox::Question,
               QMessageBox::Yes | QMessageBox::No,
               defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes) == Answer::Yes;
}

int choose(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
           int defaultButton) {
    // Logged like ask(), but answered from the choices queue; pushAnswer() values are never used
    // here.
    shown().append({Kind::Choice, caption, text});
    if (!choices().isEmpty())
        return choices().takeFirst();
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (int i = 0; i < buttons.size(); ++i) {
        const bool last = i == buttons.size() - 1;
        // Only the last button gets RejectRole; every other button accepts.
        added << box.addButton(buttons[i],
                               last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    // An out-of-range index leaves the default to QMessageBox.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(added[defaultButton]));
    box.exec();
    const int chosen = int(added.indexOf(box.clickedButton()));
    // A close that clicked none of the buttons maps to the last index. For example, three buttons
    // and no click gives 2. An empty button list gives -1.
    return chosen >= 0 ? chosen : int(buttons.size()) - 1;
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& defaultSuffix, const QString& suggestedName) {
    // A queued path is returned as it is, without the filter, suffix or suggested name being
    // applied.
    if (!fileNames().isEmpty())
        return fileNames().takeFirst();
    QFileDialog dlg(parent, caption, QString(), filter);
    if (!suggestedName.isEmpty())
        dlg.selectFile(suggestedName);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    // Replacing an existing file is what the user asked for by naming it.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // An accepted dialog with no file selected counts as cancelled.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QString openFileName(QWidget* parent, const QString& caption, const QString& filter) {
    if (!fileNames().isEmpty())
        return fileNames().takeFirst();
    QFileDialog dlg(parent, caption, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

void pushAnswer(Answer a) {
    answers().append(a);
}
void pushChoice(int button) {
    choices().append(button);
}
void pushFileName(const QString& path) {
    fileNames().append(path);
}
QList<Shown> takeShown() {
    // Returns the log and leaves it empty for the next take.
    return std::exchange(shown(), {});
}
bool answersQueued() {
    // Queued file names are not counted here.
    return !answers().isEmpty() || !choices().isEmpty();
}

} // namespace Msg
