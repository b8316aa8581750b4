/*
 * Builds the navigation panel from three widget types. SidePanel stacks groups above a trailing
 * stretch, and each group keeps its items in the layout of a white body under its caption bar. An
 * item mirrors its QAction and triggers it on a left click released inside it. Pressing and then
 * moving past the platform drag distance on an item, or on a group's caption, starts a move-only
 * drag. Its mime data carries only a format tag; the moved widget travels through g_dragged, which
 * SidePanel's drop handler reads to reorder groups or to move the item into another group.
 */
#include "widgets/SidePanel.h"

#include "widgets/DataGridAccessible.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Drags stay inside the program: the mime data only names what moves, and
// the widget itself travels in this pointer.
const QString kItemMime = QStringLiteral("application/x-pelloran-sidepanel-item");
const QString kGroupMime = QStringLiteral("application/x-pelloran-sidepanel-group");
// A QPointer, so it reads null if the dragged widget is deleted during the drag. It is set only
// while startDrag runs, and the panel's drag handlers ignore drops while it is null.
QPointer<QWidget> g_dragged;

// Height of the caption bar: the group's layout leaves this much room above the body, and the
// expand button and captionRect are sized from it.
constexpr int kCaptionHeight = 24;
constexpr int kItemPadding = 4;

// drag.exec blocks in a nested event loop until the drop or cancel, so the panel's dropEvent runs
// while g_dragged is still set. It is cleared afterwards whatever the outcome.
void startDrag(QWidget* source, const QString& mime) {
    g_dragged = source;
    auto* data = new QMimeData; // owned by the drag
    data->setData(mime, QByteArray());
    QDrag drag(source);
    drag.setMimeData(data);
    drag.setPixmap(source->grab());
    drag.exec(Qt::MoveAction);
    g_dragged = nullptr;
}
} // namespace

// ---------------------------------------------------------------- item

SidePanelItem::SidePanelItem(QAction* action, QWidget* parent)
    : QWidget(parent)
    , action_(action) {
    DataGridAccessible::install(); // our widgets' interfaces, this item's among them
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Run once here so the item starts in the action's state; later changes arrive through the
    // signal.
    connect(action, &QAction::changed, this, &SidePanelItem::actionChanged);
    actionChanged();
}

QString SidePanelItem::text() const {
    if (!action_)
        return {};
    QString t = action_->text();
    // Every ampersand is removed, so a literal "&&" loses both characters.
    return t.remove(QLatin1Char('&'));
}

QFont SidePanelItem::drawnFont() const {
    QFont f = font();
    // The underline shows only while the item is hovered and enabled, so a disabled item never
    // looks like a link.
    f.setUnderline(hovered_ && isEnabled());
    return f;
}

QSize SidePanelItem::sizeHint() const {
    const QFontMetrics fm(font());
    // Text advance plus padding on both sides plus the 8 extra left indent that textRect uses. For
    // example, 80 px of text gives 80 + 8 + 8 = 96.
    return {fm.horizontalAdvance(text()) + 2 * kItemPadding + 8, fm.height() + 2 * kItemPadding};
}

void SidePanelItem::actionChanged() {
    if (!action_)
        return;
    setEnabled(action_->isEnabled());
    setVisible(action_->isVisible());
    setObjectName(action_->objectName());
    updateToolTip();
    // updateGeometry is needed because the text width feeds sizeHint.
    updateGeometry();
    update();
}

QRect SidePanelItem::textRect() const {
    return rect().adjusted(kItemPadding + 8, 0, -kItemPadding, 0);
}

QString SidePanelItem::shownText() const {
    // Measured with the underlined font too: both have the same advances.
    return QFontMetrics(drawnFont()).elidedText(text(), Qt::ElideRight, textRect().width());
}

void SidePanelItem::updateToolTip() {
    const QString full = text();
    // The tooltip is set only when the text is elided; an empty string clears it.
    setToolTip(shownText() == full ? QString() : full);
}

void SidePanelItem::resizeEvent(QResizeEvent* event) {
    // A new width can change the elision, so the tooltip is checked again.
    updateToolTip();
    QWidget::resizeEvent(event);
}

void SidePanelItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(drawnFont());
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(Qt::gray));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void SidePanelItem::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SidePanelItem::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void SidePanelItem::changeEvent(QEvent* event) {
    // A font change alters the measured width, so the tooltip is recomputed.
    if (event->type() == QEvent::FontChange)
        updateToolTip();
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void SidePanelItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPos_ = event->position().toPoint();
    }
    // Accepted for every button, so the press does not reach the group underneath.
    event->accept();
}

void SidePanelItem::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->position().toPoint() - pressPos_).manhattanLength() >=
                        QApplication::startDragDistance()) {
        // pressed_ is cleared before the blocking drag, so the release that ends the drag is not
        // taken as a click.
        pressed_ = false;
        hovered_ = false;
        startDrag(this, kItemMime);
    }
}

void SidePanelItem::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the press to have started on this item and the release to land inside it;
    // releasing outside does nothing.
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    // Nothing stays selected: a click only runs the command.
    if (click && action_ && action_->isEnabled())
        action_->trigger();
}

// ---------------------------------------------------------------- group

SidePanelGroup::SidePanelGroup(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , caption_(caption) {
    auto* lay = new QVBoxLayout(this);
    // The top margin keeps the caption bar free for paintEvent, and the body fills the rest.
    lay->setContentsMargins(0, kCaptionHeight, 0, 0);
    lay->setSpacing(0);
    body_ = new QWidget(this);
    body_->setAutoFillBackground(true);
    QPalette pal = body_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    body_->setPalette(pal);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 4, 0, 4);
    bodyLayout_->setSpacing(0);
    lay->addWidget(body_);

    // The button is a child outside the layout; paintEvent places it by hand.
    expandButton_ = new QToolButton(this);
    expandButton_->setObjectName(QStringLiteral("expandButton"));
    expandButton_->setAutoRaise(true);
    expandButton_->setArrowType(Qt::UpArrow);
    expandButton_->setFixedSize(kCaptionHeight - 4, kCaptionHeight - 4);
    expandButton_->setCursor(Qt::ArrowCursor);
    updateExpandButtonName();
    connect(expandButton_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
}

// The arrow alone says nothing to a screen reader.
void SidePanelGroup::updateExpandButtonName() {
    const QString name = (expanded_ ? tr("Collapse %1") : tr("Expand %1")).arg(caption_);
    expandButton_->setAccessibleName(name);
    expandButton_->setToolTip(name);
}

void SidePanelGroup::setExpanded(bool expanded) {
    // The early return keeps expandedChanged from firing when nothing changes.
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    body_->setVisible(expanded);
    expandButton_->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    updateExpandButtonName();
    emit expandedChanged(expanded);
}

SidePanelItem* SidePanelGroup::addItem(QAction* action) {
    auto* item = new SidePanelItem(action, body_);
    bodyLayout_->addWidget(item);
    return item;
}

void SidePanelGroup::insertItem(int position, SidePanelItem* item) {
    // When the item is already here, removing it shifts the later indices down by one. For items A
    // B C D, moving A to position 3 (just before D) inserts at 2, giving B C A D.
    if (item->parentWidget() == body_) {
        const int at = bodyLayout_->indexOf(item);
        bodyLayout_->removeWidget(item);
        if (at < position)
            --position;
    } else {
        // setParent hides the widget, so the show call below is needed.
        item->setParent(body_);
    }
    bodyLayout_->insertWidget(std::clamp(position, 0, bodyLayout_->count()), item);
    item->show();
}

QList<SidePanelItem*> SidePanelGroup::items() const {
    QList<SidePanelItem*> out;
    // itemAt(i)->widget() is null for non-widget layout items, and qobject_cast of null gives
    // null, so only items are collected.
    for (int i = 0; i < bodyLayout_->count(); ++i)
        if (auto* item = qobject_cast<SidePanelItem*>(bodyLayout_->itemAt(i)->widget()))
            out << item;
    return out;
}

int SidePanelGroup::dropPosition(int y) const {
    const auto list = items();
    for (int i = 0; i < list.size(); ++i) {
        // Item geometry is relative to the body and is shifted into group coordinates. The drop
        // goes before the first item whose centre is below y; with centres at 40 and 60, y = 50
        // gives 1.
        const QRect r = list.at(i)->geometry().translated(body_->pos());
        if (y < r.center().y())
            return i;
    }
    // A y below every item's centre appends at the end.
    return int(list.size());
}

QRect SidePanelGroup::captionRect() const {
    return {0, 0, width(), kCaptionHeight};
}

void SidePanelGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect cap = captionRect();
    QLinearGradient g(cap.topLeft(), cap.topRight());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(192, 192, 192));
    p.fillRect(cap, g);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    // The right end of the text area is kept free for the expand button.
    p.drawText(cap.adjusted(6, 0, -kCaptionHeight, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
    // Repositioned on every paint, so the button follows width changes.
    expandButton_->move(cap.right() - kCaptionHeight + 3, 2);
}

void SidePanelGroup::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    // The position is recorded for any press, but a drag starts only from a left press on the
    // caption.
    pressedOnCaption_ = event->button() == Qt::LeftButton && captionRect().contains(pressPos_);
}

void SidePanelGroup::mouseMoveEvent(QMouseEvent* event) {
    if (pressedOnCaption_ && (event->position().toPoint() - pressPos_).manhattanLength() >=
                                 QApplication::startDragDistance()) {
        // Cleared before the blocking drag so that one press starts only one drag.
        pressedOnCaption_ = false;
        startDrag(this, kGroupMime);
    }
}

void SidePanelGroup::mouseDoubleClickEvent(QMouseEvent* event) {
    if (captionRect().contains(event->position().toPoint()))
        setExpanded(!expanded_);
}

// ---------------------------------------------------------------- panel

SidePanel::SidePanel(QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, backgroundColor());
    setPalette(pal);
    setAcceptDrops(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(12);
    // The stretch stays last: addGroup inserts above it, and moveGroup clamps to count - 1.
    layout_->addStretch(1);
}

QColor SidePanel::backgroundColor() {
    return {178, 180, 191};
}

SidePanelGroup* SidePanel::addGroup(const QString& objectName, const QString& caption) {
    auto* group = new SidePanelGroup(caption, this);
    group->setObjectName(objectName);
    layout_->insertWidget(layout_->count() - 1, group); // above the stretch
    return group;
}

QList<SidePanelGroup*> SidePanel::groups() const {
    QList<SidePanelGroup*> out;
    for (int i = 0; i < layout_->count(); ++i)
        if (auto* g = qobject_cast<SidePanelGroup*>(layout_->itemAt(i)->widget()))
            out << g;
    return out;
}

void SidePanel::moveGroup(SidePanelGroup* group, int position) {
    // A group not in this layout is ignored.
    const int at = layout_->indexOf(group);
    if (at < 0)
        return;
    layout_->removeWidget(group);
    // This is the same index shift as in insertItem. For groups A B C plus the stretch, moving A
    // to 2 removes it, decrements to 1 and gives B A C, and the clamp keeps the stretch below.
    if (at < position)
        --position;
    layout_->insertWidget(std::clamp(position, 0, layout_->count() - 1), group);
}

SidePanelItem* SidePanel::itemFor(const QAction* action) const {
    for (SidePanelGroup* g : groups())
        for (SidePanelItem* item : g->items())
            if (item->action() == action)
                return item;
    return nullptr;
}

void SidePanel::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags started by startDrag, with one of the two formats, are accepted.
    if (g_dragged &&
        (event->mimeData()->hasFormat(kItemMime) || event->mimeData()->hasFormat(kGroupMime)))
        event->acceptProposedAction();
}

void SidePanel::dragMoveEvent(QDragMoveEvent* event) {
    if (g_dragged)
        event->acceptProposedAction();
}

void SidePanel::dropEvent(QDropEvent* event) {
    if (!g_dragged)
        return;
    const QPoint pos = event->position().toPoint();
    const auto list = groups();
    if (event->mimeData()->hasFormat(kGroupMime)) {
        auto* group = qobject_cast<SidePanelGroup*>(g_dragged.data());
        int position = 0;
        // Counts the groups whose centre lies above the drop. With centres 50, 150 and 250, a drop
        // at y = 160 gives 2, and moving the first group there puts it between the other two.
        while (position < list.size() && pos.y() > list.at(position)->geometry().center().y())
            ++position;
        if (group)
            moveGroup(group, position);
    } else if (auto* item = qobject_cast<SidePanelItem*>(g_dragged.data())) {
        // Into the group under the point, or the nearest one above it.
        SidePanelGroup* target = list.isEmpty() ? nullptr : list.first();
        for (SidePanelGroup* g : list)
            if (g->geometry().top() <= pos.y())
                target = g;
        if (target) {
            // Expanded first so that the dropped item is visible.
            target->setExpanded(true);
            // The panel y is converted to group coordinates by subtracting the group's top.
            target->insertItem(target->dropPosition(pos.y() - target->y()), item);
        }
    }
    event->acceptProposedAction();
}
