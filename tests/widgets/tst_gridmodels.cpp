// The grid's models and its layout format, without any widget.
#include "widgets/GridGroupModel.h"
#include "widgets/GridLayoutIO.h"
#include "widgets/GridProxyModel.h"
#include "widgets/GridTableModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {
// Tasks use mixed case in Feature, and task 5 has no developer, so sorting and grouping meet case
// ties and an empty value.
const QStringList kFields{QStringLiteral("Task ID"), QStringLiteral("Feature"),
                          QStringLiteral("Developer"), QStringLiteral("Status"),
                          QStringLiteral("Elapsed Time")};

std::unique_ptr<GridTableModel> makeTasks() {
    auto m = std::make_unique<GridTableModel>(kFields);
    m->setRows({
        {1, QStringLiteral("banana"), QStringLiteral("Ann"), QStringLiteral("Testing"), 2.5},
        {2, QStringLiteral("Apple"), QStringLiteral("Bob"), QStringLiteral("Complete"), 1.0},
        {3, QStringLiteral("cherry"), QStringLiteral("Ann"), QStringLiteral("Complete"), 4.0},
        {4, QStringLiteral("apple"), QStringLiteral("Ann"), QStringLiteral("Not Started"), 0.5},
        {5, QStringLiteral("Banana"), QVariant(), QStringLiteral("Testing"), 3.0},
    });
    return m;
}

// Reads column c under parent as ints, in the model's row order. Column 0 gives the task IDs, so
// each check compares orders of IDs.
QList<int> column(const QAbstractItemModel& m, int c, const QModelIndex& parent = {}) {
    QList<int> out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.data(m.index(r, c, parent)).toInt();
    return out;
}
} // namespace

class TestGridModels : public QObject {
    Q_OBJECT
private slots:
    void conditions_data();
    void conditions();
    void filterAndSort();
    void sortsAColumnOfMixedValues();
    void grouping();
    void layoutRoundTrip();
    void corruptLayout_data();
    void corruptLayout();
};

// The operator goes in as an int and is cast back to GridCondition::Op in conditions().
void TestGridModels::conditions_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("wanted");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("holds");
    using Op = GridCondition::Op;
    QTest::newRow("text equals") << int(Op::Equals) << QVariant(QStringLiteral("Ann"))
                                 << QVariant(QStringLiteral("Ann")) << true;
    QTest::newRow("text equals is exact") << int(Op::Equals) << QVariant(QStringLiteral("Ann"))
                                          << QVariant(QStringLiteral("Anna")) << false;
    // A number matches the text of that number: 2.5 equals "2.5".
    QTest::newRow("number equals text of it")
        << int(Op::Equals) << QVariant(QStringLiteral("2.5")) << QVariant(2.5) << true;
    QTest::newRow("number not equal") << int(Op::NotEquals) << QVariant(3) << QVariant(2.5) << true;
    // An empty value is unequal to any text, so NotEquals holds and Equals does not.
    QTest::newRow("empty is not Complete")
        << int(Op::NotEquals) << QVariant(QStringLiteral("Complete")) << QVariant() << true;
    QTest::newRow("empty does not equal a name")
        << int(Op::Equals) << QVariant(QStringLiteral("Ann")) << QVariant() << false;
    QTest::newRow("contains ignores case") << int(Op::Contains) << QVariant(QStringLiteral("DEV"))
                                           << QVariant(QStringLiteral("In Development")) << true;
    QTest::newRow("contains misses") << int(Op::Contains) << QVariant(QStringLiteral("xyz"))
                                     << QVariant(QStringLiteral("Testing")) << false;
}

void TestGridModels::conditions() {
    QFETCH(int, op);
    QFETCH(QVariant, wanted);
    QFETCH(QVariant, value);
    QFETCH(bool, holds);
    GridCondition c{QStringLiteral("F"), static_cast<GridCondition::Op>(op), wanted};
    QCOMPARE(gridConditionHolds(c, value), holds);
}

void TestGridModels::filterAndSort() {
    auto source = makeTasks();
    // Both testers check the models' signals and indexes against Qt's model rules and report any
    // breach as a test failure.
    QAbstractItemModelTester sourceTester(source.get(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    GridProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());

    // Sorting by text follows the locale ignoring case; ties keep the source order.
    proxy.setSortKeys({{QStringLiteral("Feature"), Qt::AscendingOrder}});
    // Case is ignored: Apple (2), apple (4), banana (1), Banana (5), cherry (3). Each equal pair
    // keeps its source order.
    QCOMPARE(column(proxy, 0), (QList<int>{2, 4, 1, 5, 3}));
    proxy.setSortKeys({{QStringLiteral("Developer"), Qt::AscendingOrder},
                       {QStringLiteral("Elapsed Time"), Qt::DescendingOrder}});
    // The second key breaks ties: Ann's tasks by elapsed time 4.0, 2.5, 0.5 give 3, 1, 4, and
    // Bob's task 2 follows.
    QCOMPARE(column(proxy, 0), (QList<int>{5, 3, 1, 4, 2})); // empty developer first

    // AND of conditions.
    GridFilter f;
    f.conditions = {
        {QStringLiteral("Developer"), GridCondition::Op::Equals, QStringLiteral("Ann")},
        {QStringLiteral("Status"), GridCondition::Op::NotEquals, QStringLiteral("Complete")}};
    proxy.setGridFilter(f);
    // Ann's tasks are 1, 3 and 4. Task 3 is Complete, which leaves 1 and 4, still in descending
    // elapsed order.
    QCOMPARE(column(proxy, 0), (QList<int>{1, 4}));
    // Disabling keeps the filter, so enabling it again restores the filter without setting it
    // anew.
    proxy.setGridFilterEnabled(false);
    QCOMPARE(proxy.rowCount(), 5);
    proxy.setGridFilterEnabled(true);

    // A change in place is re-filtered and re-sorted.
    source->setValue(4, QStringLiteral("Developer"), QStringLiteral("Ann"));
    // The first argument of setValue is a source row: row 4 is task 5, which now has Ann and the
    // largest time, 3.0, so it comes first.
    QCOMPARE(column(proxy, 0), (QList<int>{5, 1, 4}));
    // Task 5 gets its empty developer back before the next step.
    source->setValue(4, QStringLiteral("Developer"), QVariant());

    // A re-read keeps filter and order.
    source->setRows(source->rows() +
                    QList<QVariantList>{{6, QStringLiteral("a"), QStringLiteral("Ann"),
                                         QStringLiteral("Testing"), 9.0}});
    // Task 6 belongs to Ann and is not Complete, and with 9.0 hours it comes first under the kept
    // descending order.
    QCOMPARE(column(proxy, 0), (QList<int>{6, 1, 4}));

    // A condition on an unknown field lets nothing through.
    proxy.setGridFilter({{{QStringLiteral("Nope"), GridCondition::Op::Equals, 1}}});
    // Fields are looked up by name. "Nope" matches no field, so the proxy shows no rows.
    QCOMPARE(proxy.rowCount(), 0);
}

void TestGridModels::sortsAColumnOfMixedValues() {
    // Numbers among themselves by value, a number and a text as texts, texts
    // equal but for case as one (their source order stays), empties first.
    GridTableModel source({QStringLiteral("Task ID"), QStringLiteral("Value")});
    source.setRows({{1, QStringLiteral("apple")},
                    {2, 10},
                    {3, QStringLiteral("9 lives")},
                    {4, QVariant()},
                    {5, 9},
                    {6, QStringLiteral("Apple")},
                    {7, 2.5}});
    GridProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    proxy.setSortKeys({{QStringLiteral("Value"), Qt::AscendingOrder}});
    // The empty value comes first, then 2.5, 9 and 10 by value. "9 lives" is compared with the
    // numbers as text and comes after them, and apple and Apple tie, keeping source order 1, 6.
    QCOMPARE(column(proxy, 0), (QList<int>{4, 7, 5, 2, 3, 1, 6}));
    proxy.setSortKeys({{QStringLiteral("Value"), Qt::DescendingOrder}});
    // Descending reverses the order, except that the tie 1, 6 keeps its source order and the empty
    // value goes last.
    QCOMPARE(column(proxy, 0), (QList<int>{1, 6, 3, 2, 5, 7, 4}));
    // Read again with other values: the order is worked out afresh.
    source.setRows({{1, QStringLiteral("b")}, {2, QStringLiteral("A")}, {3, QStringLiteral("c")}});
    // The descending sort still applies after the rows are read again: c, b, A gives 3, 1, 2.
    QCOMPARE(column(proxy, 0), (QList<int>{3, 1, 2}));
}

void TestGridModels::grouping() {
    auto source = makeTasks();
    GridProxyModel proxy;
    proxy.setSourceModel(source.get());
    GridGroupModel groups;
    QAbstractItemModelTester tester(&groups,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    groups.setSourceModel(&proxy);
    // Column 4, Elapsed Time, is summed for each group.
    groups.setSumColumns({4});
    QCOMPARE(groups.rowCount(), 5); // no grouping: a flat list

    groups.setGrouping({{QStringLiteral("Developer"), Qt::DescendingOrder},
                        {QStringLiteral("Status"), Qt::AscendingOrder}});
    // Developer descending puts Bob before Ann and puts the empty developer last.
    QCOMPARE(groups.rowCount(), 3); // Bob, Ann, (empty)
    const QModelIndex ann = groups.index(1, 0);
    QVERIFY(groups.isGroup(ann));
    QCOMPARE(groups.data(ann, GridRole::GroupValue).toString(), QStringLiteral("Ann"));
    // Ann's tasks 1, 3 and 4 give a count of 3 and a sum of 2.5 + 4.0 + 0.5 = 7.0.
    QCOMPARE(groups.data(ann, GridRole::GroupCount).toInt(), 3);
    QCOMPARE(groups.data(ann, GridRole::GroupField).toString(), QStringLiteral("Developer"));
    QCOMPARE(groups.groupSum(ann, 4), 7.0);
    QCOMPARE(groups.rowCount(ann), 3); // Complete, Not Started, Testing
    // Ann's subgroups by ascending status are Complete, Not Started and Testing; index 2 is
    // Testing, which holds only task 1.
    const QModelIndex annTesting = groups.index(2, 0, ann);
    // groupPath lists the group values from the top level down.
    QCOMPARE(groups.groupPath(annTesting),
             (QVariantList{QStringLiteral("Ann"), QStringLiteral("Testing")}));
    QCOMPARE(column(groups, 0, annTesting), (QList<int>{1}));
    QCOMPARE(groups.groupSum(annTesting, 4), 2.5);

    // The tree follows the filter.
    proxy.setGridFilter(
        {{{QStringLiteral("Status"), GridCondition::Op::NotEquals, QStringLiteral("Complete")}}});
    // Bob's only task is Complete, so his group disappears, leaving Ann and the empty developer.
    // Ann's sum drops to 2.5 + 0.5 = 3.0.
    QCOMPARE(groups.rowCount(), 2);
    QCOMPARE(groups.groupSum(groups.index(0, 0), 4), 3.0);
}

void TestGridModels::layoutRoundTrip() {
    // The Task caption holds quote characters, and the saved text must carry them through for the
    // loaded list to compare equal.
    const QList<GridColumnState> states{
        {QStringLiteral("Feature"), 1, true, QStringLiteral("Feature"), Qt::DescendingOrder, 0, -1,
         101},
        {QStringLiteral("Task"), 0, false, QStringLiteral("Job \"x\""), Qt::AscendingOrder, -1, 0,
         128},
        {QStringLiteral("Priority"), 2, true, QStringLiteral("!"), Qt::AscendingOrder, 1, 1, 49},
    };
    // load gives an empty optional on failure, so has_value is checked before the result is
    // compared.
    const auto back = GridLayoutIO::load(GridLayoutIO::save(states));
    QVERIFY(back.has_value());
    QCOMPARE(*back, states);
}

void TestGridModels::corruptLayout_data() {
    QTest::addColumn<QString>("text");
    const QString good =
        GridLayoutIO::save({{QStringLiteral("Feature"), 0, true, QStringLiteral("Feature"),
                             Qt::AscendingOrder, -1, -1, 90}});
    // The good text must load, so each row below fails only because of its own edit.
    QVERIFY(GridLayoutIO::load(good).has_value());
    QTest::newRow("empty") << QString();
    QTest::newRow("garbage") << QStringLiteral("\x01\x02<xml>not a layout");
    QTest::newRow("cut short") << good.left(good.size() / 2);
    // The edits match exact substrings such as "\"width\":90". If save wrote these differently,
    // replace would change nothing, the row would still hold loadable text, and corruptLayout
    // would fail.
    QTest::newRow("other version")
        << QString(good).replace(QStringLiteral("\"version\":1"), QStringLiteral("\"version\":2"));
    QTest::newRow("other format") << QString(good).replace(QStringLiteral("PelloranGridLayout"),
                                                           QStringLiteral("Other"));
    QTest::newRow("bad width") << QString(good).replace(QStringLiteral("\"width\":90"),
                                                        QStringLiteral("\"width\":-5"));
    QTest::newRow("bad sort") << QString(good).replace(QStringLiteral("\"sort\":\"none\""),
                                                       QStringLiteral("\"sort\":\"up\""));
    // Removes the field entry together with its trailing comma, so only the missing field is
    // wrong.
    QTest::newRow("no field") << QString(good).replace(QStringLiteral("\"field\":\"Feature\","),
                                                       QString());
}

void TestGridModels::corruptLayout() {
    QFETCH(QString, text);
    QVERIFY(!GridLayoutIO::load(text).has_value());
}

// Runs with only a QCoreApplication, since no widget is built.
QTEST_GUILESS_MAIN(TestGridModels)
#include "tst_gridmodels.moc"
