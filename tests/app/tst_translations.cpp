// The program's texts follow the user's language: German where we ship it,
// exactly the designed English under the C locale or for English users.
#include "app/Translations.h"
#include "users/ChangePassword.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // Runs after every case and puts the C locale back, so a German case cannot leave its
    // translations installed for the cases after it.
    void cleanup() { installTranslations(QLocale::c()); }

    // Each row pairs a locale with the language code installTranslations is expected to return; an
    // empty code means no translation was loaded and the designed English stays.
    void languageChosen_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "de";
        // Austria has no row of its own, yet German there still loads "de", so the choice follows
        // the language, not the country.
        QTest::newRow("Austrian German") << QLocale(QLocale::German, QLocale::Austria) << "de";
        QTest::newRow("C") << QLocale::c() << "";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "";
        // Finnish stands for any language that is not shipped: nothing is loaded, and the texts
        // stay English.
        QTest::newRow("not shipped") << QLocale(QLocale::Finnish, QLocale::Finland) << "";
    }
    void languageChosen() {
        QFETCH(QLocale, locale);
        QFETCH(QString, loaded);
        QCOMPARE(installTranslations(locale), loaded);
    }

    // Texts of several windows, in each language; the English column is the
    // designed text, byte for byte.
    void texts_data() {
        // The context and source are kept as bytes because QCoreApplication::translate takes C
        // strings; each row's context is the name its texts are looked up under.
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("german");
        QTest::newRow("login title")
            << QByteArray("TfrmLogin") << QByteArray("Login") << "Anmeldung";
        QTest::newRow("login cancel")
            << QByteArray("TfrmLogin") << QByteArray("Cancel") << "Abbrechen";
        QTest::newRow("file menu")
            << QByteArray("TfrmProjectSchedule") << QByteArray("&File") << "&Datei";
        QTest::newRow("tools menu")
            << QByteArray("TfrmProjectSchedule") << QByteArray("&Tools") << "E&xtras";
        QTest::newRow("task editor status")
            << QByteArray("TfrmEditTask") << QByteArray("Not Started") << "Nicht begonnen";
        QTest::newRow("busy")
            << QByteArray("DataBusyError")
            << QByteArray("The data folder is busy; your change was not saved. Try again.")
            << "Der Datenordner ist belegt; Ihre Änderung wurde nicht gespeichert. "
               "Versuchen Sie es erneut.";
        QTest::newRow("file menu backup") << QByteArray("TfrmProjectSchedule")
                                          << QByteArray("&Back Up Data...") << "Daten &sichern...";
        QTest::newRow("nothing changed")
            << QByteArray("BackupCommands") << QByteArray("%1\n\nNothing was changed.")
            << "%1\n\nEs wurde nichts geändert.";
        QTest::newRow("progress cancel")
            << QByteArray("WorkProgress") << QByteArray("Cancel") << "Abbrechen";
        QTest::newRow("spoken priority")
            << QByteArray("PriorityIcons") << QByteArray("Highest") << "Höchste";
        QTest::newRow("spoken totals row")
            << QByteArray("DataGridAccessible") << QByteArray("Totals") << "Summen";
    }
    // Each row is checked twice: German must give the translated text, and the C locale must give
    // back the source unchanged.
    void texts() {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, german);
        QCOMPARE(installTranslations(QLocale(QLocale::German, QLocale::Germany)),
                 QStringLiteral("de"));
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), german);
        installTranslations(QLocale::c());
        // Under the C locale no translator answers, so translate returns the source itself;
        // fromUtf8 makes the comparison byte for byte.
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()),
                 QString::fromUtf8(source));
    }

    // A whole dialog, and Qt's own standard buttons.
    void dialogAndStandardButtons() {
        // The block that follows destroys the German dialog and button box before the locale is
        // switched back.
        installTranslations(QLocale(QLocale::German, QLocale::Germany));
        {
            ChangePasswordDialog dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Mein Passwort ändern"));
            QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
            QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
            // The & is dropped before comparing because the translation may mark a shortcut letter
            // inside "Ja".
            QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Ja"));
        }
        installTranslations(QLocale::c());
        // This dialog is built only after the switch to C, so its title must come out in the
        // designed English.
        ChangePasswordDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change My Password"));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
