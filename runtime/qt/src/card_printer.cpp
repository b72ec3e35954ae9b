#include <varnel/qt/card_printer.h>

#include <algorithm>
#include <functional>
#include <optional>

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

// A printer font as Set_Printer_Font names it: "family", "family,points" or
// "family,points,bold" ("Arial,11,bold"). A family the system lacks is replaced by its
// nearest font (Arial by Liberation Sans, which has its metrics); 9 points when none is given.
QFont described_font(const std::string& description) {
    const QStringList parts = qs(description).split(QLatin1Char(','));
    QFont f(parts.value(0).trimmed());
    const int points = parts.value(1).trimmed().toInt();
    f.setPixelSize(points > 0 ? points : 9);  // the painter works in points
    if (parts.value(2).trimmed().compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0)
        f.setBold(true);
    return f;
}

QFont base_font(const std::string& printer_font) {
    return described_font(printer_font.empty() ? std::string("DejaVu Sans") : printer_font);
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
// How a value too wide for its box is printed: a text is set smaller down to three
// quarters of its size (never below 6 points), so it stays readable beside its
// neighbours, and what is still too wide is cut with an ellipsis; a number is never cut
// (a cut amount would read as another amount), only set as small as it needs.
enum class Overflow { cut_text, whole_number };

// A value printed on its line, inside its box.
void draw_fitted(QPainter& p, const QRectF& box, int flags, const QString& text,
                 Overflow overflow = Overflow::cut_text) {
    const QFont kept = p.font();
    const double size = kept.pixelSize() > 0 ? kept.pixelSize() : kept.pointSizeF();
    const double wide = QFontMetricsF(kept).horizontalAdvance(text);
    QString shown = text;
    if (wide > box.width() && wide > 0) {
        const double fitting = size * box.width() / wide;
        const double smallest = overflow == Overflow::whole_number ? 1.0 : std::max(6.0, size * 0.75);
        QFont smaller = kept;
        smaller.setPixelSize(std::max(1, static_cast<int>(std::max(smallest, fitting))));
        p.setFont(smaller);
        if (overflow == Overflow::cut_text)
            shown = QFontMetricsF(smaller).elidedText(text, Qt::ElideRight, box.width());
    }
    p.drawText(box, flags | Qt::TextSingleLine, shown);
    p.setFont(kept);
}

// A field a person types into prints with the line it is typed on; a read-only one (a
// report's date or page number) and any field of a card laid out for paper print as
// their values alone.
void draw_entry_line(QPainter& p, const CardDef& def, const ObjectDef& o, const QRectF& box) {
    if (o.read_only || !ruled(def)) return;
    p.setPen(QPen(rule, 0.5));
    p.drawLine(box.bottomLeft() + QPointF(0, -2), box.bottomRight() + QPointF(0, -2));
}

// A list line stays on its line, never wrapped into the line below.
void draw_list_line(QPainter& p, const ObjectDef& o, const QRectF& cell, const QString& line) {
    draw_fitted(p, cell, (o.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, line,
                o.numeric ? Overflow::whole_number : Overflow::cut_text);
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
        // Centred over the fields printed (buttons are not), not over the whole card.
        double left = def.width, right = 0;
        for (const ObjectDef& o : def.objects) {
            if (o.hidden || o.kind == Kind::button || o.box.w <= 0) continue;
            left = std::min(left, double(o.box.x));
            right = std::max(right, double(o.box.x + o.box.w));
        }
        if (right <= left) {
            left = 0;
            right = def.width;
        }
        p.drawText(QRectF(left, 4, right - left, 16), Qt::AlignHCenter | Qt::AlignVCenter, qs(def.title));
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
                draw_entry_line(p, def, o, box);
            }
            break;
        case Kind::real:
        case Kind::long_int:
        case Kind::short_int: {
            const QString t = o.kind != Kind::real ? NumberFormat::whole(v.number)
                              : o.format == "money"  ? format.money(v.number)
                                                     : format.real(v.number);
            draw_fitted(p, box.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, t,
                        Overflow::whole_number);
            draw_entry_line(p, def, o, box);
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
            // Each line stays inside the list's box: set smaller when too wide, cut at its
            // edge when even that is not enough (a mailing label's lines never cross it).
            for (int r = 0; r < rows && r < lines.size(); ++r)
                draw_list_line(p, o, QRectF(box.x() + 2, box.y() + r * h, box.width() - 4, h), lines[r]);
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

// A card laid out for a whole sheet names its paper by its extent (612 x 792 points is US
// letter, 595 x 842 A4): a page holding such a card is printed on that paper, whatever the
// printer was set to, so that a label sheet's labels meet the labels of the sheet in the
// printer. Nothing for other pages (cards stacked down a page), which take the printer's
// paper.
std::optional<QPageSize> paper_of(const PrintedPage& page) {
    for (const PrintedCard& c : page.cards) {
        if (!c.def || !c.def->paper) continue;
        for (const QPageSize::PageSizeId id : {QPageSize::Letter, QPageSize::A4}) {
            const QSize points = QPageSize::sizePoints(id);
            if (c.def->width == points.width() && c.def->height == points.height())
                return QPageSize(id);
        }
    }
    return std::nullopt;
}
}  // namespace

int draw_print_job(QPagedPaintDevice& device, const PrintJob& job, const NumberFormat& format,
                   const std::function<void(int done, int pages)>& after_page) {
    std::vector<const PrintedPage*> pages;
    for (const PrintedPage& page : job.pages) pages.push_back(&page);
    if (job.page_open && !job.open_page.cards.empty()) pages.push_back(&job.open_page);

    // The pages chosen in the printer dialog ("from 3 to 4"), counted in the job.
    int first = 1;
    int last = static_cast<int>(pages.size());
    auto* printer = dynamic_cast<QPrinter*>(&device);
    if (printer && printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage();
        last = std::min(last, std::max(printer->toPage(), first));
    }
    if (pages.empty() || first > last) return 0;

    if (printer) {
        printer->setFullPage(true);
        if (!job.name.empty()) printer->setDocName(qs(job.name));
    }
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    const QRectF paper = device.pageLayout().fullRectPoints();
    const QPageSize chosen_paper = device.pageLayout().pageSize();
    auto take_paper = [&](const PrintedPage& page) {
        device.setPageSize(paper_of(page).value_or(chosen_paper));
    };
    take_paper(*pages[static_cast<std::size_t>(first - 1)]);
    QPainter p;
    if (!p.begin(&device)) return -1;
    // One unit is one point. Cards are placed inside a margin that printers can reach;
    // a page whose cards are wider or taller than that is drawn smaller, not cut off.
    p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    const double usable_width = paper.width() - 2 * print_margin;
    const double usable_height = paper.height() - 2 * print_margin;
    int drawn = 0;
    for (int number = first; number <= last; ++number) {
        const PrintedPage* page = pages[static_cast<std::size_t>(number - 1)];
        if (drawn > 0) {
            if (after_page) after_page(drawn, last - first + 1);
            take_paper(*page);
            if (!device.newPage()) {
                p.end();
                return -1;
            }
        }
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
    if (after_page) after_page(drawn, last - first + 1);
    if (!p.end()) return -1;
    return drawn;
}

}  // namespace varnel::qt
