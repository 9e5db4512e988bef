// The picture shown in the main dialog while no experiment is open: a
// diamond-anvil cell in section with the beams through the crystal.
#include "kit/qt_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kolvex::gui {

QPixmap draw_cell_picture(int width, int height) {
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // background
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(18, 40, 74));
    sky.setColorAt(1.0, QColor(6, 14, 30));
    p.fillRect(pixmap.rect(), sky);

    const double cx = width * 0.62;
    const double cy = height * 0.55;
    const double gap = height * 0.05;       // gasket thickness
    const double culet = width * 0.05;      // half width of an anvil's culet
    const double table = width * 0.16;      // half width of an anvil's table
    const double depth = height * 0.30;     // anvil height

    // the two anvils, culets facing the gasket
    QLinearGradient diamond(cx - table, 0, cx + table, 0);
    diamond.setColorAt(0.0, QColor(150, 200, 235, 200));
    diamond.setColorAt(0.5, QColor(230, 245, 255, 230));
    diamond.setColorAt(1.0, QColor(120, 170, 215, 200));
    p.setPen(QPen(QColor(200, 230, 255), 1.2));
    p.setBrush(diamond);
    const QPolygonF upper({QPointF(cx - culet, cy - gap), QPointF(cx + culet, cy - gap),
                           QPointF(cx + table, cy - gap - depth), QPointF(cx - table, cy - gap - depth)});
    const QPolygonF lower({QPointF(cx - culet, cy + gap), QPointF(cx + culet, cy + gap),
                           QPointF(cx + table, cy + gap + depth), QPointF(cx - table, cy + gap + depth)});
    p.drawPolygon(upper);
    p.drawPolygon(lower);

    // gasket with its hole
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(cx - table * 1.4, cy - gap, table * 1.4 - culet * 0.6, 2 * gap));
    p.drawRect(QRectF(cx + culet * 0.6, cy - gap, table * 1.4 - culet * 0.6, 2 * gap));

    // the crystal in the hole
    p.setBrush(QColor(250, 190, 60));
    p.drawPolygon(QPolygonF({QPointF(cx - culet * 0.4, cy - gap * 0.5), QPointF(cx + culet * 0.2, cy - gap * 0.7),
                             QPointF(cx + culet * 0.45, cy + gap * 0.3), QPointF(cx - culet * 0.1, cy + gap * 0.6)}));

    // incident beam from below and two diffracted beams above
    p.setPen(QPen(QColor(255, 90, 70), 2.0));
    p.drawLine(QPointF(cx, height - 2.0), QPointF(cx, cy));
    p.setPen(QPen(QColor(255, 150, 120, 220), 1.5, Qt::DashLine));
    p.drawLine(QPointF(cx, cy), QPointF(cx - table * 0.9, 4.0));
    p.drawLine(QPointF(cx, cy), QPointF(cx + table * 0.7, 4.0));

    // name of the program
    p.setPen(QColor(235, 240, 250));
    QFont title = p.font();
    title.setPointSizeF(26);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(16, 16, width * 0.45, 44), Qt::AlignLeft | Qt::AlignVCenter, "Kolvex");
    QFont line = p.font();
    line.setPointSizeF(9);
    line.setBold(false);
    p.setFont(line);
    p.setPen(QColor(180, 195, 220));
    p.drawText(QRectF(16, 62, width * 0.42, 80), Qt::AlignLeft | Qt::TextWordWrap,
               "Absorption correction of single-crystal intensities: crystal, "
               "diamond anvils, backing plates, gasket and pressure medium.");
    p.end();
    return pixmap;
}

}  // namespace kolvex::gui
