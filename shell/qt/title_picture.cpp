#include <shell/qt/title_picture.h>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace varnel::shell {
namespace {

// One index card of the card file drawn at the picture's left.
void index_card(QPainter& p, const QRectF& r, const QColor& fill) {
    p.setPen(QPen(QColor(0x1d, 0x33, 0x52), 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(QPen(QColor(0x9f, 0xb4, 0xcf), 1));
    for (qreal y = r.top() + 22; y < r.bottom() - 6; y += 10)
        p.drawLine(QPointF(r.left() + 8, y), QPointF(r.right() - 8, y));
}

}  // namespace

QImage title_picture() {
    QImage image(481, 150, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(0x2c, 0x4a, 0x70));
    sky.setColorAt(1, QColor(0x12, 0x24, 0x3d));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(0xd9, 0xb8, 0x5c), 3));
    p.drawLine(0, 146, 481, 146);

    // The card file: three cards, the front one marked with a V.
    index_card(p, QRectF(34, 22, 96, 66), QColor(0xc9, 0xd8, 0xec));
    index_card(p, QRectF(26, 34, 96, 66), QColor(0xe4, 0xec, 0xf6));
    index_card(p, QRectF(18, 46, 96, 66), Qt::white);
    QPainterPath v;
    v.moveTo(48, 58);
    v.lineTo(66, 102);
    v.lineTo(84, 58);
    p.setPen(QPen(QColor(0xb3, 0x26, 0x1e), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);

    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(150, 14, 320, 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Varnel"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(20);
    p.setFont(sub);
    p.setPen(QColor(0xd9, 0xb8, 0x5c));
    p.drawText(QRect(154, 76, 320, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("for Windows"));

    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xe6, 0xf2));
    p.drawText(QRect(154, 106, 320, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Child support cases and payments"));
    p.end();
    return image;
}

}  // namespace varnel::shell
