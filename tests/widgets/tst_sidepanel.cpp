// The side panel: an item too long for the panel's width is cut short with
// "…" and shows its whole text as a tooltip; a group's arrow button is named.
#include "widgets/ApplicationFont.h"
#include "widgets/SidePanel.h"

#include <QAction>
#include <QToolButton>
#include <QtTest>

class TestSidePanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setApplicationFont(); }
    void longCaptionElided_data();
    void longCaptionElided();
    void expandButtonNamed();
};

void TestSidePanel::longCaptionElided_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short") << "Add task" << true;
    QTest::newRow("longer than the panel")
        << "My incomplete tasks: 10000 of them assigned to me in this project" << false;
}

void TestSidePanel::longCaptionElided() {
    QFETCH(QString, caption);
    QFETCH(bool, fits);
    SidePanel panel;
    panel.setFixedWidth(181); // as the main window has it
    panel.resize(181, 300);
    SidePanelGroup* group =
        panel.addGroup(QStringLiteral("Statistics"), QStringLiteral("Statistics"));
    QAction action(caption);
    SidePanelItem* item = group->addItem(&action);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const QString shown = item->shownText();
    // The item lies inside the panel: nothing of it is cut off by the edge.
    QVERIFY(item->mapTo(&panel, QPoint(item->width(), 0)).x() <= panel.width());
    QVERIFY(QFontMetrics(item->font()).horizontalAdvance(shown) < item->width());
    if (fits) {
        QCOMPARE(shown, caption);
        QVERIFY(item->toolTip().isEmpty());
    } else {
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 5, qPrintable(shown));
        QVERIFY(caption.startsWith(shown.chopped(1)));
        QCOMPARE(item->toolTip(), caption);
    }

    // A caption that changes later is measured again.
    action.setText(fits ? caption + QString(60, u'x') : QStringLiteral("Add task"));
    QCOMPARE(item->toolTip().isEmpty(), !fits);
}

// The group's arrow button says to a screen reader what pressing it does.
void TestSidePanel::expandButtonNamed() {
    SidePanel panel;
    SidePanelGroup* group =
        panel.addGroup(QStringLiteral("Statistics"), QStringLiteral("Statistics"));
    QToolButton* button = group->expandButton();
    QCOMPARE(button->accessibleName(), QStringLiteral("Collapse Statistics"));
    button->click();
    QVERIFY(!group->isExpanded());
    QCOMPARE(button->accessibleName(), QStringLiteral("Expand Statistics"));
    QCOMPARE(button->toolTip(), QStringLiteral("Expand Statistics"));
    button->click();
    QCOMPARE(button->accessibleName(), QStringLiteral("Collapse Statistics"));
}

QTEST_MAIN(TestSidePanel)
#include "tst_sidepanel.moc"
