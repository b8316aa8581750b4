/*
 * A popup for picking a column filter. Row 0 is "(All)", row 1 is "(Custom...)", and then there is
 * one row per given value; an empty value is shown as "(Blanks)" while the raw value stays under
 * Qt::UserRole. A click closes the popup and then emits one of three signals, chosen by the row's
 * position. GridConditionDialog is the custom-condition dialog: an operator combo whose item data
 * is the GridCondition::Op as an int, and an editable value combo offering the given values.
 * setCondition fills both combos, and condition reads them back.
 */
#include "widgets/GridFilterPopup.h"

#include <QCoreApplication>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// These only mark the texts for translation; they are translated where used, under the same
// "GridFilterPopup" context.
const char* const kAll = QT_TRANSLATE_NOOP("GridFilterPopup", "(All)");
const char* const kCustom = QT_TRANSLATE_NOOP("GridFilterPopup", "(Custom...)");
} // namespace

GridFilterPopup::GridFilterPopup(const QStringList& values, int visibleRows, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , list_(new QListWidget(this)) {
    setFrameShape(QFrame::Box);
    list_->setAccessibleName(tr("Filter values"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->addWidget(list_);
    list_->addItem(QCoreApplication::translate("GridFilterPopup", kAll));
    list_->addItem(QCoreApplication::translate("GridFilterPopup", kCustom));
    for (const auto& v : values) {
        auto* item = new QListWidgetItem(v.isEmpty() ? tr("(Blanks)") : v, list_);
        item->setData(Qt::UserRole, v);
    }
    // At most visibleRows rows at a time; the rest scroll.
    const int rowH =
        list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : fontMetrics().height() + 2;
    // The list always holds the two fixed rows. With visibleRows 10 and 3 values, the count is 5
    // and the list is 5 rows tall; with 20 values it is 10 rows and the rest scroll. The frame
    // width is added on both sides.
    const int rows = std::min(visibleRows, list_->count());
    list_->setFixedHeight(rows * rowH + 2 * list_->frameWidth());
    // The width is the widest text plus 30, never below 140.
    list_->setMinimumWidth(std::max(140, list_->sizeHintForColumn(0) + 30));
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row is read before close(). The signal is chosen by position, so a value whose text
        // happens to read "(All)" sits at row 2 or later and still goes to valueChosen with its
        // stored value.
        const int row = list_->row(item);
        close();
        // Emitted after the popup is gone, so a dialog opened in answer is
        // not parented to a closing popup.
        if (row == 0)
            emit allChosen();
        else if (row == 1)
            emit customChosen();
        else
            emit valueChosen(item->data(Qt::UserRole).toString());
    });
}

GridConditionDialog::GridConditionDialog(const QString& caption, const QStringList& values,
                                         QWidget* parent)
    : QDialog(parent)
    , op_(new QComboBox(this))
    , value_(new QComboBox(this)) {
    setWindowTitle(tr("Custom Filter"));
    op_->addItem(tr("equals"), int(GridCondition::Op::Equals));
    op_->addItem(tr("does not equal"), int(GridCondition::Op::NotEquals));
    op_->addItem(tr("contains"), int(GridCondition::Op::Contains));
    op_->setAccessibleName(tr("Condition"));
    value_->setAccessibleName(tr("Value"));
    value_->setEditable(true);
    value_->addItems(values);
    // Starts with an empty value instead of the first suggestion.
    value_->setCurrentText(QString());
    auto* form = new QFormLayout;
    form->addRow(new QLabel(tr("Show rows where %1").arg(caption), this));
    form->addRow(op_, value_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
}

void GridConditionDialog::setCondition(const GridCondition& c) {
    // Selects by the stored Op value, not by the combo position.
    op_->setCurrentIndex(op_->findData(int(c.op)));
    value_->setCurrentText(c.value.toString());
}

GridCondition GridConditionDialog::condition() const {
    GridCondition c;
    // The value comes back as text even when the condition was set from a number;
    // gridConditionHolds converts it again when testing.
    c.op = static_cast<GridCondition::Op>(op_->currentData().toInt());
    c.value = value_->currentText();
    return c;
}
