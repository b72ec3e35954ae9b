#include <varnel/qt/card_printer.h>

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>

namespace varnel::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A caption as printed: "&" marks a mnemonic on screen and is not printed ("&&" is "&").
QString without_mnemonic(const std::string& s) {
    QString t = qs(s);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('&') && i + 1 < t.size()) {
            out += t[++i];
            continue;
        }
        out += t[i];
    }
    return out;
}

QFont base_font(const std::string& printer_font) {
    QFont f(printer_font.empty() ? QStringLiteral("DejaVu Sans") : qs(printer_font));
    f.setPixelSize(9);  // the painter works in points: a 9-point font
    return f;
}

QFont object_font(const QFont& base, const std::string& font) {
    QFont f = base;
    if (font == "bold" || font == "title") f.setBold(true);
    if (font == "title") f.setPixelSize(11);
    if (font == "small") f.setPixelSize(8);
    return f;
}

const QColor rule(150, 150, 150);

// Fields of a form stand on a thin rule, as on screen; a card laid out for paper (a report
// line, a label sheet) prints its values as text only.
bool ruled(const CardDef& def) { return !def.paper; }

// A value is printed whole: one too wide for its field is set in a smaller font.
void draw_fitted(QPainter& p, const QRectF& box, int flags, const QString& text) {
    const QFont kept = p.font();
    const double wide = QFontMetricsF(kept).horizontalAdvance(text);
    if (wide > box.width() && wide > 0) {
        QFont smaller = kept;
        smaller.setPixelSize(std::max(5, static_cast<int>(kept.pixelSize() * box.width() / wide)));
        p.setFont(smaller);
    }
    p.drawText(box, flags, text);
    p.setFont(kept);
}

void draw_choice(QPainter& p, const ObjectDef& o, const QRectF& box, int chosen) {
    const int n = static_cast<int>(o.choices.size());
    if (n == 0) return;
    const bool stacked = o.box.h >= n * 16;
    const bool boxes = o.style == ChoiceStyle::check_boxes;
    for (int i = 0; i < n; ++i) {
        QRectF cell = stacked ? QRectF(box.x(), box.y() + i * box.height() / n, box.width(), box.height() / n)
                              : QRectF(box.x() + i * box.width() / n, box.y(), box.width() / n, box.height());
        const double m = 7;
        const QRectF mark(cell.x() + 1, cell.center().y() - m / 2, m, m);
        p.setPen(QPen(Qt::black, 0.7));
        p.setBrush(Qt::NoBrush);
        if (boxes) {
            p.drawRect(mark);
            if (chosen == i + 1) {
                p.drawLine(mark.topLeft() + QPointF(1.5, 1.5), mark.bottomRight() - QPointF(1.5, 1.5));
                p.drawLine(mark.topRight() + QPointF(-1.5, 1.5), mark.bottomLeft() + QPointF(1.5, -1.5));
            }
        } else {
            p.drawEllipse(mark);
            if (chosen == i + 1) {
                p.setBrush(Qt::black);
                p.drawEllipse(mark.center(), 2.0, 2.0);
                p.setBrush(Qt::NoBrush);
            }
        }
        p.drawText(cell.adjusted(m + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(o.choices[static_cast<std::size_t>(i)]));
    }
}

}  // namespace

void draw_printed_card(QPainter& p, const PrintedCard& card, const NumberFormat& format) {
    if (!card.def) return;
    const CardDef& def = *card.def;
    const QFont base = base_font(card.font);
    p.save();
    p.translate(0, card.y);
    if (!def.title.empty()) {
        p.setFont(object_font(base, "title"));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 4, def.width, 16), Qt::AlignHCenter | Qt::AlignVCenter, qs(def.title));
    }
    for (std::size_t i = 0; i < def.objects.size(); ++i) {
        const ObjectDef& o = def.objects[i];
        if (o.hidden || o.kind == Kind::button) continue;
        const Value v = i < card.values.size() ? card.values[i] : Value{};
        const QRectF box(o.box.x, o.box.y, o.box.w, o.box.h);
        p.setFont(object_font(base, o.font));
        p.setPen(Qt::black);
        switch (o.kind) {
        case Kind::label:
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, without_mnemonic(o.label));
            break;
        case Kind::text:
            if (o.multiline) {
                p.setPen(QPen(rule, 0.5));
                p.drawRect(box);
                p.setPen(Qt::black);
                p.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                           qs(v.text));
            } else {
                draw_fitted(p, box.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, qs(v.text));
                if (ruled(def)) {
                    p.setPen(QPen(rule, 0.5));
                    p.drawLine(box.bottomLeft() + QPointF(0, -2), box.bottomRight() + QPointF(0, -2));
                }
            }
            break;
        case Kind::real:
        case Kind::long_int:
        case Kind::short_int: {
            const QString t = o.kind != Kind::real ? QString::number(static_cast<long long>(v.number))
                              : o.format == "money"  ? format.money(v.number)
                                                     : format.real(v.number);
            draw_fitted(p, box.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, t);
            if (ruled(def)) {
                p.setPen(QPen(rule, 0.5));
                p.drawLine(box.bottomLeft() + QPointF(0, -2), box.bottomRight() + QPointF(0, -2));
            }
            break;
        }
        case Kind::choice:
            draw_choice(p, o, box, static_cast<int>(v.number));
            break;
        case Kind::list: {
            const int rows = std::max(o.rows, 1);
            const double h = box.height() / rows;
            QStringList lines;
            if (v.type == Value::Type::list_numbers) {
                for (const double d : v.numbers) lines << (o.format == "money" ? format.money(d) : format.real(d));
            } else {
                for (const std::string& t : v.texts) lines << qs(t);
            }
            for (int r = 0; r < rows && r < lines.size(); ++r)
                p.drawText(QRectF(box.x() + 2, box.y() + r * h, box.width() - 4, h),
                           (o.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, lines[r]);
            break;
        }
        case Kind::button:
            break;
        }
    }
    p.restore();
}

namespace {
constexpr double print_margin = 28.8;  // points: two fifths of an inch on every side
}  // namespace

int draw_print_job(QPagedPaintDevice& device, const PrintJob& job, const NumberFormat& format) {
    std::vector<const PrintedPage*> pages;
    for (const PrintedPage& page : job.pages) pages.push_back(&page);
    if (job.page_open && !job.open_page.cards.empty()) pages.push_back(&job.open_page);
    if (pages.empty()) return 0;

    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        printer->setFullPage(true);
        if (!job.name.empty()) printer->setDocName(qs(job.name));
    }
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter p;
    if (!p.begin(&device)) return 0;
    // One unit is one point. Cards are placed inside a margin that printers can reach;
    // a page whose cards are wider or taller than that is drawn smaller, not cut off.
    p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    const QRectF paper = device.pageLayout().fullRectPoints();
    const double usable_width = paper.width() - 2 * print_margin;
    const double usable_height = paper.height() - 2 * print_margin;
    int drawn = 0;
    for (const PrintedPage* page : pages) {
        if (drawn > 0) device.newPage();
        const bool on_paper = std::all_of(page->cards.begin(), page->cards.end(),
                                          [](const PrintedCard& c) { return c.def && c.def->paper; });
        if (on_paper) {
            // Cards laid out for paper carry their own margins: drawn where they say.
            for (const PrintedCard& c : page->cards) draw_printed_card(p, c, format);
            ++drawn;
            continue;
        }
        int widest = 0;
        int lowest = 0;
        for (const PrintedCard& c : page->cards) {
            if (!c.def) continue;
            widest = std::max(widest, c.def->width);
            lowest = std::max(lowest, c.y + c.def->height);
        }
        double scale = 1.0;
        if (widest > usable_width) scale = usable_width / widest;
        if (lowest * scale > usable_height) scale = usable_height / lowest;
        p.save();
        p.translate(print_margin, print_margin);
        p.scale(scale, scale);
        for (const PrintedCard& c : page->cards) draw_printed_card(p, c, format);
        p.restore();
        ++drawn;
    }
    p.end();
    return drawn;
}

}  // namespace varnel::qt
