/*
 * Maps a task priority to a drawn icon and to a translated name. paint picks the mark count and
 * colour from the priority: 1 and 2 give red exclamation marks, 4 and 5 give blue down arrows, and
 * other values draw nothing. It fits a square of at most 16 pixels into the rect and splits it
 * into equal cells, one per mark, which the two local shape helpers fill. painter wraps paint for
 * grid cells, and name returns the word that matches each icon.
 */
#include "widgets/PriorityIcons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace PriorityIcons {

QColor highColor() {
    return QColor(0xD0, 0x10, 0x10);
}
QColor lowColor() {
    return QColor(0x20, 0x50, 0xD0);
}

namespace {
// One mark in a cell w wide, h high, at x.
void exclamation(QPainter* p, const QRectF& r) {
    // The bar and the dot share half the cell's width. The bar covers the top 64% of the height
    // with corners rounded by w/2.5, and the dot is a circle of diameter w sitting on the bottom
    // edge.
    const double w = r.width() * 0.5;
    const double x = r.center().x() - w / 2;
    p->drawRoundedRect(QRectF(x, r.top(), w, r.height() * 0.64), w / 2.5, w / 2.5);
    p->drawEllipse(QRectF(x, r.bottom() - w, w, w));
}
void downArrow(QPainter* p, const QRectF& r) {
    const double cx = r.center().x();
    const double shaft = r.width() * 0.36;
    // Traces one closed outline: a shaft 36% of the cell wide over the upper half, then a head as
    // wide as the cell that narrows to a point at the bottom centre.
    QPainterPath path;
    path.moveTo(cx - shaft / 2, r.top());
    path.lineTo(cx + shaft / 2, r.top());
    path.lineTo(cx + shaft / 2, r.top() + r.height() * 0.5);
    path.lineTo(r.right(), r.top() + r.height() * 0.5);
    path.lineTo(cx, r.bottom());
    path.lineTo(r.left(), r.top() + r.height() * 0.5);
    path.lineTo(cx - shaft / 2, r.top() + r.height() * 0.5);
    path.closeSubpath();
    p->drawPath(path);
}
} // namespace

void paint(QPainter* painter, const QRect& rect, int priority) {
    int marks = 0;
    bool high = true;
    switch (priority) {
    case 1:
        marks = 2;
        break;
    case 2:
        marks = 1;
        break;
    case 4:
        marks = 1;
        high = false;
        break;
    case 5:
        marks = 2;
        high = false;
        break;
    default:
        return;
    }
    // The side is capped at 16 and leaves a pixel on each side. For a 20×12 rect, side = min(16,
    // 10) = 10; below 4 nothing is drawn.
    const double side = std::min(16, std::min(rect.width(), rect.height()) - 2);
    if (side < 4)
        return;
    // save/restore keep the antialiasing, pen and brush changes out of the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(high ? highColor() : lowColor());
    const QRectF box(rect.center().x() - side / 2 + 0.5, rect.center().y() - side / 2 + 0.5, side,
                     side);
    // With two marks each cell is half the side, so the pair fills the box. A single arrow widens
    // to 70%: for side 16 a cell is 11.2, starting 5.6 left of the box centre.
    const double each = marks == 2 ? side / 2 : (high ? side / 2 : side * 0.7);
    const double left = box.center().x() - each * marks / 2;
    // Cells abut from left to right; each arrow is inset 5% on both sides.
    for (int i = 0; i < marks; ++i) {
        const QRectF cell(left + i * each, box.top(), each, box.height());
        if (high)
            exclamation(painter, cell);
        else
            downArrow(painter, cell.adjusted(each * 0.05, 0, -each * 0.05, 0));
    }
    painter->restore();
}

QString name(const QVariant& priority) {
    // Not a number reads as 0: no icon.
    switch (priority.toInt()) {
    case 1:
        return QCoreApplication::translate("PriorityIcons", "Highest");
    case 2:
        return QCoreApplication::translate("PriorityIcons", "High");
    case 4:
        return QCoreApplication::translate("PriorityIcons", "Low");
    case 5:
        return QCoreApplication::translate("PriorityIcons", "Lowest");
    default:
        return {};
    }
}

GridIconPainter painter() {
    return [](QPainter* p, const QRect& r, const QVariant& v) {
        // A value that does not convert to an int is never passed to paint.
        bool ok = false;
        const int priority = v.toInt(&ok);
        if (ok)
            paint(p, r, priority);
    };
}

} // namespace PriorityIcons
