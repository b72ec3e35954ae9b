#include <varnel/qt/pictures.h>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varnel::qt {

namespace {

const QColor ink(40, 40, 40);
const QColor nav(30, 80, 160);

void triangle(QPainter& p, double cx, double cy, double r, bool left) {
    QPainterPath path;
    const double d = left ? -1 : 1;
    path.moveTo(cx + d * r, cy);
    path.lineTo(cx - d * r * 0.8, cy - r);
    path.lineTo(cx - d * r * 0.8, cy + r);
    path.closeSubpath();
    p.fillPath(path, nav);
}

void draw(QPainter& p, const QString& name, double s) {
    // Drawn on an s x s square; line widths grow with the size.
    const double w = std::max(1.5, s / 12.0);
    const double c = s / 2;
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("first") || name == QLatin1String("last")) {
        const bool first = name == QLatin1String("first");
        triangle(p, first ? c + s * 0.08 : c - s * 0.08, c, s * 0.28, first);
        const double x = first ? s * 0.2 : s * 0.8 - w * 1.5;
        p.fillRect(QRectF(x, s * 0.22, w * 1.5, s * 0.56), nav);
    } else if (name == QLatin1String("previous") || name == QLatin1String("next")) {
        triangle(p, c, c, s * 0.3, name == QLatin1String("previous"));
    } else if (name == QLatin1String("search")) {
        p.setPen(QPen(ink, w * 1.3));
        p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.22, s * 0.22);
        p.setPen(QPen(ink, w * 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.8, s * 0.8));
    } else if (name == QLatin1String("add")) {
        p.setPen(QPen(QColor(20, 130, 40), w * 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c, s * 0.2), QPointF(c, s * 0.8));
        p.drawLine(QPointF(s * 0.2, c), QPointF(s * 0.8, c));
    } else if (name == QLatin1String("change")) {
        // A pencil across the square.
        p.translate(c, c);
        p.rotate(-45);
        p.fillRect(QRectF(-s * 0.3, -s * 0.09, s * 0.5, s * 0.18), QColor(230, 170, 30));
        p.fillRect(QRectF(-s * 0.36, -s * 0.09, s * 0.08, s * 0.18), QColor(200, 90, 90));
        QPainterPath tip;
        tip.moveTo(s * 0.2, -s * 0.09);
        tip.lineTo(s * 0.36, 0);
        tip.lineTo(s * 0.2, s * 0.09);
        tip.closeSubpath();
        p.fillPath(tip, ink);
        p.resetTransform();
    } else if (name == QLatin1String("delete")) {
        p.setPen(QPen(QColor(190, 30, 30), w * 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
    } else if (name == QLatin1String("sort")) {
        QFont f = p.font();
        f.setPixelSize(static_cast<int>(s * 0.32));
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(s * 0.08, s * 0.06, s * 0.5, s * 0.44), Qt::AlignCenter,
                   QStringLiteral("A"));
        p.drawText(QRectF(s * 0.08, s * 0.5, s * 0.5, s * 0.44), Qt::AlignCenter,
                   QStringLiteral("Z"));
        p.setPen(QPen(nav, w * 1.2));
        p.drawLine(QPointF(s * 0.72, s * 0.18), QPointF(s * 0.72, s * 0.8));
        QPainterPath head;
        head.moveTo(s * 0.72, s * 0.88);
        head.lineTo(s * 0.6, s * 0.7);
        head.lineTo(s * 0.84, s * 0.7);
        head.closeSubpath();
        p.fillPath(head, nav);
    } else if (name == QLatin1String("save")) {
        const QRectF body(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
        p.fillRect(body, nav);
        p.fillRect(QRectF(s * 0.3, s * 0.2, s * 0.4, s * 0.2), Qt::white);
        p.fillRect(QRectF(s * 0.28, s * 0.52, s * 0.44, s * 0.28), QColor(230, 230, 230));
    } else if (name == QLatin1String("print")) {
        p.fillRect(QRectF(s * 0.3, s * 0.15, s * 0.4, s * 0.25), Qt::white);
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(s * 0.3, s * 0.15, s * 0.4, s * 0.25));
        p.fillRect(QRectF(s * 0.15, s * 0.4, s * 0.7, s * 0.3), QColor(90, 90, 90));
        p.fillRect(QRectF(s * 0.3, s * 0.6, s * 0.4, s * 0.25), Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.6, s * 0.4, s * 0.25));
    } else if (name == QLatin1String("help")) {
        p.setBrush(nav);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(c, c), s * 0.33, s * 0.33);
        QFont f = p.font();
        f.setPixelSize(static_cast<int>(s * 0.45));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == QLatin1String("exit")) {
        // A door with an arrow leaving it.
        p.setPen(QPen(ink, w));
        p.drawRect(QRectF(s * 0.18, s * 0.16, s * 0.36, s * 0.68));
        p.setPen(QPen(QColor(190, 30, 30), w * 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.4, c), QPointF(s * 0.78, c));
        p.drawLine(QPointF(s * 0.66, s * 0.38), QPointF(s * 0.8, c));
        p.drawLine(QPointF(s * 0.66, s * 0.62), QPointF(s * 0.8, c));
    } else {
        QFont f = p.font();
        f.setPixelSize(static_cast<int>(s * 0.5));
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    }
}

}  // namespace

QStringList picture_names() {
    return {QStringLiteral("first"),  QStringLiteral("previous"), QStringLiteral("search"),
            QStringLiteral("next"),   QStringLiteral("last"),     QStringLiteral("add"),
            QStringLiteral("change"), QStringLiteral("delete"),   QStringLiteral("sort"),
            QStringLiteral("save"),   QStringLiteral("print"),    QStringLiteral("help"),
            QStringLiteral("exit")};
}

QIcon picture_icon(const QString& name, QSize size) {
    const int side = std::max(8, std::min(size.width(), size.height()));
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        draw(p, name, side);
    }
    QIcon icon(pm);
    // A greyed form for disabled buttons comes from the style.
    return icon;
}

}  // namespace varnel::qt
