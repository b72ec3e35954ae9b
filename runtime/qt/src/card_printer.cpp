#include <varnel/qt/card_printer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>

#include <varnel/clock.h>

#include "line_texts.h"

namespace varnel::qt {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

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

// Printed text is set glyph by glyph: no ligatures ("fi" stays two letters, so a search
// of the PDF file finds "Springfield") and no kerning, so that what is measured is drawn.
QFont printed(QFont f) {
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A family with Arial's metrics that holds every letter a clerk types, Latin with
// Vietnamese ("Nguyễn") included, so that no letter of a name is drawn from another font:
// Liberation Sans 2 (fonts-liberation2), else Arimo. The older Liberation Sans lacks
// Vietnamese; when nothing better is installed, the system's nearest font to Arial.
QString arial_family() {
    static const QString chosen = [] {
        for (const QString& family : {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}) {
            QFont f(family);
            f.setBold(true);
            if (QFontInfo(f).family() != family) continue;
            const QRawFont raw = QRawFont::fromFont(f);
            if (raw.isValid() && raw.supportsCharacter(QChar(0x1EC5))) return family;
        }
        return QStringLiteral("Arial");
    }();
    return chosen;
}

// A printer font as Set_Printer_Font names it: "family", "family,points" or
// "family,points,bold" ("Arial,11,bold"). Arial is set in the family above; another family
// the system lacks is replaced by its nearest font; 9 points when none is given.
QFont described_font(const std::string& description) {
    const QStringList parts = qs(description).split(QLatin1Char(','));
    const QString family = parts.value(0).trimmed();
    QFont f(family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ? arial_family()
                                                                             : family);
    const int points = parts.value(1).trimmed().toInt();
    f.setPixelSize(points > 0 ? points : 9);  // the painter works in points
    if (parts.value(2).trimmed().compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0)
        f.setBold(true);
    return printed(f);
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

// The fonts of the cards printed in one printer font, made once: a report prints the same
// few fonts on every line of thousands of pages.
struct CardFonts {
    QFont plain, bold, title, small;
    explicit CardFonts(const std::string& printer_font)
        : plain(base_font(printer_font)),
          bold(object_font(plain, "bold")),
          title(object_font(plain, "title")),
          small(object_font(plain, "small")) {}
    const QFont& of(const std::string& font) const {
        return font == "bold" ? bold : font == "title" ? title : font == "small" ? small : plain;
    }
};

// The fonts of the printer font printed last, kept while a job is drawn (fonts are not
// kept beyond the application's life).
std::optional<std::pair<std::string, CardFonts>>& kept_fonts() {
    static std::optional<std::pair<std::string, CardFonts>> kept;
    return kept;
}

// While a job is drawn: its fonts are dropped when it ends.
struct FontsOfJob {
    FontsOfJob() = default;
    FontsOfJob(const FontsOfJob&) = delete;
    FontsOfJob& operator=(const FontsOfJob&) = delete;
    ~FontsOfJob() { kept_fonts().reset(); }
};

const CardFonts& card_fonts(const std::string& printer_font) {
    auto& kept = kept_fonts();
    if (!kept || kept->first != printer_font) kept.emplace(printer_font, CardFonts(printer_font));
    return kept->second;
}

// The painter's font set only when it changes: setting it anew has a price on every line.
void use_font(QPainter& p, const QFont& f) {
    if (!(p.font() == f)) p.setFont(f);
}

const QColor rule(150, 150, 150);

// The pen of printed text, made once: the painter then sees it is the pen it holds
// without a pen being made and compared for every value.
void use_black(QPainter& p) {
    static const QPen black{QColor(Qt::black)};
    p.setPen(black);
}

// Fields of a form stand on a thin rule, as on screen; a card laid out for paper (a report
// line, a label sheet) prints its values as text only.
bool ruled(const CardDef& def) {
    return !def.paper;
}

// How a value too wide for its box is printed: a text is set smaller down to about three
// quarters of its size (never below 6 points), so it stays readable beside its
// neighbours, and what is still too wide is cut with an ellipsis; a number is never cut
// (a cut amount would read as another amount), only set as small as it needs.
enum class Overflow { cut_text, whole_number };

double font_size(const QFont& f) {
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
}

// The smallest whole size a text of this font is set in: three quarters of it, rounded
// (7 for the cards' 9 points, 8 for a label's 11).
int readable_size(const QFont& f) {
    return static_cast<int>(std::lround(std::max(6.0, font_size(f) * 0.75)));
}

// A value printed on its line, inside its box.
void draw_fitted(QPainter& p, const QRectF& box, int flags, const QString& text,
                 Overflow overflow = Overflow::cut_text) {
    const QFont kept = p.font();
    const double size = font_size(kept);
    const double wide = LineTexts::width(kept, text);
    QString shown = text;
    if (wide > box.width() && wide > 0) {
        const double fitting = size * box.width() / wide;
        const double smallest = overflow == Overflow::whole_number ? 1.0 : readable_size(kept);
        QFont smaller = kept;
        smaller.setPixelSize(std::max(1, static_cast<int>(std::max(smallest, fitting))));
        p.setFont(smaller);
        if (overflow == Overflow::cut_text)
            shown = QFontMetricsF(smaller).elidedText(text, Qt::ElideRight, box.width());
    }
    LineTexts::draw(p, box, flags, shown);
    use_font(p, kept);
}

// The lines of a text wrapped at width (at a word's end, or inside a word longer than
// the width) and how tall they stand together.
struct Wrapped {
    std::vector<std::pair<int, int>> lines;  // start and length in the text
    std::vector<double> tops;
    double height = 0;
};

Wrapped wrap(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Wrapped w;
    const double leading = QFontMetricsF(font).leading();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, w.height));
        w.lines.emplace_back(line.textStart(), line.textLength());
        w.tops.push_back(w.height);
        w.height += line.height() + leading;
    }
    layout.endLayout();
    if (!w.lines.empty()) w.height -= leading;
    return w;
}

// A note printed wrapped in its box: set smaller, down to the readable size, until all its
// lines fit; when even then they do not, the lines that fit are printed and the last of
// them ends with an ellipsis. Nothing is drawn below the box.
void draw_wrapped(QPainter& p, const QRectF& box, const QString& written) {
    LineTexts::flush(p);
    QString text = written;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont kept = p.font();
    QFont f = kept;
    Wrapped w = wrap(text, f, box.width());
    for (int size = static_cast<int>(font_size(kept)) - 1;
         w.height > box.height() && size >= readable_size(kept); --size) {
        f.setPixelSize(size);
        w = wrap(text, f, box.width());
    }
    p.setFont(f);
    const QFontMetricsF fm(f);
    const auto line_text = [&](std::size_t i) {
        QString t = text.mid(w.lines[i].first, w.lines[i].second);
        while (!t.isEmpty() && (t.back().isSpace() || t.back() == QChar::LineSeparator)) t.chop(1);
        return t;
    };
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        const bool more = i + 1 < w.lines.size();
        const bool next_fits = more && w.tops[i + 1] + fm.height() <= box.height();
        QString t = line_text(i);
        if (more && !next_fits) {
            // What does not fit is cut here: the rest of the note on this line, elided.
            QString rest = text.mid(w.lines[i].first);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            t = fm.elidedText(rest, Qt::ElideRight, box.width());
        }
        p.drawText(QPointF(box.x(), box.y() + w.tops[i] + fm.ascent()), t);
        if (!next_fits) break;
    }
    p.setFont(kept);
}

// A masked text that holds nothing but its fixed characters ("   -  -    ") prints blank;
// one partly filled prints as it stands. A text filled with the file prints the bare name
// of the file the card was printed from.
QString printed_text(const ObjectDef& o, const Value& v, const std::string& file) {
    if (o.fill == "file") return QFileInfo(qs(file)).fileName();
    return qs(text_as_read(o, v.text));
}

// A field a person types into prints with the line it is typed on; a read-only one (a
// report's date or page number) and any field of a card laid out for paper print as
// their values alone.
void draw_entry_line(QPainter& p, const CardDef& def, const ObjectDef& o, const QRectF& box) {
    if (o.read_only || !ruled(def)) return;
    LineTexts::flush(p);
    p.setPen(QPen(rule, 0.5));
    p.drawLine(box.bottomLeft() + QPointF(0, -2), box.bottomRight() + QPointF(0, -2));
}

Qt::Alignment label_alignment(Align a) {
    return a == Align::right    ? Qt::AlignRight
           : a == Align::center ? Qt::AlignHCenter
                                : Qt::AlignLeft;
}

// A list line stays on its line, never wrapped into the line below; a list with columns
// puts each tab-separated part of it at its column.
void draw_list_line(QPainter& p, const ObjectDef& o, const QRectF& cell, const QString& line) {
    if (o.columns.empty() || o.numeric) {
        draw_fitted(p, cell, (o.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, line,
                    o.numeric ? Overflow::whole_number : Overflow::cut_text);
        return;
    }
    const QStringList parts = line.split(QLatin1Char('\t'));
    for (std::size_t i = 0; i < o.columns.size() && i < static_cast<std::size_t>(parts.size());
         ++i) {
        const double left = cell.left() + o.columns[i];
        const double right =
            i + 1 < o.columns.size() ? cell.left() + o.columns[i + 1] - 4 : cell.right();
        draw_fitted(p, QRectF(left, cell.top(), std::max(0.0, right - left), cell.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, parts[static_cast<qsizetype>(i)]);
    }
}

void draw_choice(QPainter& p, const ObjectDef& o, const QRectF& box, int chosen) {
    const int n = static_cast<int>(o.choices.size());
    if (n == 0) return;
    LineTexts::flush(p);
    const bool stacked = o.box.h >= n * 16;
    const bool boxes = o.style == ChoiceStyle::check_boxes;
    for (int i = 0; i < n; ++i) {
        QRectF cell =
            stacked ? QRectF(box.x(), box.y() + i * box.height() / n, box.width(), box.height() / n)
                    : QRectF(box.x() + i * box.width() / n, box.y(), box.width() / n, box.height());
        const double m = 7;
        const QRectF mark(cell.x() + 1, cell.center().y() - m / 2, m, m);
        p.setPen(QPen(Qt::black, 0.7));
        p.setBrush(Qt::NoBrush);
        if (boxes) {
            p.drawRect(mark);
            if (chosen == i + 1) {
                p.drawLine(mark.topLeft() + QPointF(1.5, 1.5),
                           mark.bottomRight() - QPointF(1.5, 1.5));
                p.drawLine(mark.topRight() + QPointF(-1.5, 1.5),
                           mark.bottomLeft() + QPointF(1.5, -1.5));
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
    const CardFonts& fonts = card_fonts(card.font);
    p.save();
    p.translate(0, card.y);
    if (!def.title.empty()) {
        use_font(p, fonts.title);
        use_black(p);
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
        LineTexts::draw_caption(p, QRectF(left, 4, right - left, 16),
                                Qt::AlignHCenter | Qt::AlignVCenter, qs(def.title));
    }
    for (std::size_t i = 0; i < def.objects.size(); ++i) {
        const ObjectDef& o = def.objects[i];
        if (o.hidden || o.kind == Kind::button) continue;
        static const Value none;
        const Value& v = i < card.values.size() ? card.values[i] : none;
        const QRectF box(o.box.x, o.box.y, o.box.w, o.box.h);
        use_font(p, fonts.of(o.font));
        use_black(p);
        switch (o.kind) {
            case Kind::label:
                if (o.frame) {
                    LineTexts::flush(p);
                    p.setPen(QPen(Qt::black, 0.7));
                    p.setBrush(Qt::NoBrush);
                    if (o.box.h == 0)
                        p.drawLine(box.topLeft(), box.topRight());
                    else
                        p.drawRect(box);
                    use_black(p);
                }
                LineTexts::draw_caption(
                    p, o.frame ? box.adjusted(3, 0, -3, 0) : box,
                    label_alignment(o.align) | Qt::AlignVCenter | Qt::TextWordWrap,
                    without_mnemonic(o.label));
                break;
            case Kind::text:
                if (o.multiline) {
                    LineTexts::flush(p);
                    p.setPen(QPen(rule, 0.5));
                    p.drawRect(box);
                    use_black(p);
                    draw_wrapped(p, box.adjusted(3, 2, -3, -2), qs(v.text));
                } else {
                    draw_fitted(p, box.adjusted(2, 0, -2, 0),
                                label_alignment(o.align) | Qt::AlignVCenter,
                                printed_text(o, v, card.file));
                    draw_entry_line(p, def, o, box);
                }
                break;
            case Kind::real:
            case Kind::long_int:
            case Kind::short_int: {
                const QString t = o.kind != Kind::real  ? NumberFormat::whole(v.number)
                                  : o.format == "money" ? format.money(v.number)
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
                    for (const double d : v.numbers)
                        lines << (o.format == "money" ? format.money(d) : format.real(d));
                } else {
                    for (const std::string& t : v.texts) lines << qs(t);
                }
                // Each line stays inside the list's box: set smaller when too wide, cut at its
                // edge when even that is not enough (a mailing label's lines never cross it).
                for (int r = 0; r < rows && r < lines.size(); ++r)
                    draw_list_line(p, o, QRectF(box.x() + 2, box.y() + r * h, box.width() - 4, h),
                                   lines[r]);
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
constexpr double least_reach = 18;     // a quarter inch: what an ordinary laser printer reaches

// A sheet card (a label sheet) is printed on the paper it names, whatever the printer was
// set to, so that its labels meet the labels of the sheet in the printer. Nothing for
// other pages, which take the printer's paper (report pages laid out for letter fit A4).
std::optional<QPageSize> paper_of(const PrintedPage& page) {
    for (const PrintedCard& c : page.cards) {
        if (!c.def || c.def->sheet.empty()) continue;
        return QPageSize(c.def->sheet == "a4" ? QPageSize::A4 : QPageSize::Letter);
    }
    return std::nullopt;
}

// A report's view printed as it is shown numbers its own page: such a page takes no
// footer, which would number it a second time.
bool numbers_its_pages(const PrintedPage& page) {
    return std::any_of(page.cards.begin(), page.cards.end(),
                       [](const PrintedCard& c) { return c.def && c.def->numbered; });
}

QFont footer_font() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(7);
    return printed(f);
}

// The objects of a page that print (not its buttons), across: from the left edge of the
// leftmost to the right edge of the rightmost, in card units.
std::pair<double, double> printed_across(const PrintedPage& page) {
    double left = 0, right = 0;
    bool any = false;
    for (const PrintedCard& c : page.cards) {
        if (!c.def) continue;
        for (const ObjectDef& o : c.def->objects) {
            if (o.hidden || o.kind == Kind::button || o.box.w <= 0) continue;
            left = any ? std::min(left, double(o.box.x)) : o.box.x;
            right = any ? std::max(right, double(o.box.x + o.box.w)) : o.box.x + o.box.w;
            any = true;
        }
        if (!c.def->title.empty() && !any) {
            left = 0;
            right = c.def->width;
            any = true;
        }
    }
    return {left, right};
}

// The footer of a page of cards, below the cards' area, so that a long run can be put
// back in order: the name of the file the cards come from, "Page n of m" counted in the
// whole job, and the date it was printed, in a small font.
void draw_footer(QPainter& p, const QRectF& band, const PrintedPage& page, int number, int pages,
                 const QString& printed) {
    QString file;
    for (const PrintedCard& c : page.cards)
        if (!c.file.empty()) {
            file = QFileInfo(qs(c.file)).fileName();
            break;
        }
    const QFont f = footer_font();
    const QFontMetricsF fm(f);
    const double third = band.width() / 3;
    p.save();
    p.setFont(f);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRectF(band.x(), band.y(), third - 4, band.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(file, Qt::ElideMiddle, third - 4));
    p.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(number).arg(pages));
    p.drawText(band, Qt::AlignRight | Qt::AlignVCenter, printed);
    p.restore();
}

QString date_printed() {
    const Date d = today();
    return QStringLiteral("Printed %1/%2/%3")
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.year, 4, 10, QLatin1Char('0'));
}

}  // namespace

PageArea page_area(const QSizeF& paper, const QMarginsF& unreachable) {
    const double left = std::max(print_margin, unreachable.left());
    const double right = std::max(print_margin, unreachable.right());
    const double top = std::max(print_margin, unreachable.top());
    const double reach = std::max(least_reach, unreachable.bottom());
    const double line = QFontMetricsF(footer_font()).height();
    PageArea area;
    area.footer = QRectF(left, paper.height() - reach - line, paper.width() - left - right, line);
    const double bottom = std::min(paper.height() - print_margin, area.footer.top() - 3);
    area.cards = QRectF(left, top, paper.width() - left - right, bottom - top);
    return area;
}

namespace {

// One page of the job drawn on the painter, which stands at the page's top-left corner.
void draw_page(QPainter& p, const QPagedPaintDevice& device, const PrintedPage& page, int number,
               int pages, const QString& printed, const NumberFormat& format) {
    const bool on_paper = std::all_of(page.cards.begin(), page.cards.end(),
                                      [](const PrintedCard& c) { return c.def && c.def->paper; });
    if (on_paper) {
        // Cards laid out for paper carry their own margins: drawn where they say, with
        // no footer (a report's pages carry their own page numbers and date, a label
        // sheet is cut into labels).
        for (const PrintedCard& c : page.cards) draw_printed_card(p, c, format);
        return;
    }
    QPageLayout layout = device.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const PageArea area = page_area(layout.fullRect().size(), layout.minimumMargins());
    int widest = 0;
    int lowest = 0;
    for (const PrintedCard& c : page.cards) {
        if (!c.def) continue;
        widest = std::max(widest, c.def->width);
        lowest = std::max(lowest, c.y + c.def->height);
    }
    // A page whose cards are wider or taller than the area is drawn smaller, not cut
    // off. A report's view printed as shown stands in the middle across, so that its
    // title is over the middle of the page; record cards stand at the left margin.
    double scale = 1.0;
    if (widest > area.cards.width()) scale = area.cards.width() / widest;
    if (lowest * scale > area.cards.height()) scale = area.cards.height() / lowest;
    double x = area.cards.left();
    if (numbers_its_pages(page)) {
        const auto [left, right] = printed_across(page);
        const double lowest_x = area.cards.left() - left * scale;
        const double highest_x = area.cards.right() - right * scale;
        x = std::clamp(area.cards.center().x() - (left + right) / 2 * scale, lowest_x,
                       std::max(lowest_x, highest_x));
    }
    p.save();
    p.translate(x, area.cards.top());
    p.scale(scale, scale);
    for (const PrintedCard& c : page.cards) draw_printed_card(p, c, format);
    p.restore();
    if (numbers_its_pages(page)) return;
    LineTexts::flush(p);  // the cards' texts come before the footer's, as they are drawn
    draw_footer(p, area.footer, page, number, pages, printed);
}

}  // namespace

int draw_print_job(QPagedPaintDevice& device, const PrintJob& job, const NumberFormat& format,
                   const std::function<void(int done, int pages)>& after_page) {
    // The pages chosen in the printer dialog ("from 3 to 4"), counted in the job.
    const int pages_in_job = job.page_count();
    int first = 1;
    int last = pages_in_job;
    auto* printer = dynamic_cast<QPrinter*>(&device);
    if (printer && printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage();
        last = std::min(last, std::max(printer->toPage(), first));
    }
    if (pages_in_job == 0 || first > last) return 0;
    const QString printed = date_printed();

    if (printer) {
        printer->setFullPage(true);
        if (!job.name.empty()) printer->setDocName(qs(job.name));
    }
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    const QPageSize chosen_paper = device.pageLayout().pageSize();
    auto take_paper = [&](const PrintedPage& page) {
        device.setPageSize(paper_of(page).value_or(chosen_paper));
    };
    // The pages are read one at a time from the job, each drawn as it comes: the job is
    // never all in memory.
    const LineTexts::Job texts(&device);
    const FontsOfJob fonts;
    QPainter p;
    int drawn = 0;
    bool failed = false;
    const bool read = job.each_page([&](const PrintedPage& page, int number) {
        if (number < first) return true;
        if (number > last) return false;
        if (drawn == 0) {
            take_paper(page);
            if (!p.begin(&device)) {
                failed = true;
                return false;
            }
            // One unit is one point.
            p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
        } else {
            if (after_page) after_page(drawn, last - first + 1);
            take_paper(page);
            if (!device.newPage()) {
                failed = true;
                return false;
            }
        }
        draw_page(p, device, page, number, pages_in_job, printed, format);
        LineTexts::flush(p);  // a page's texts end on it
        ++drawn;
        return true;
    });
    if (failed || !read) {
        if (p.isActive()) p.end();
        return -1;
    }
    if (after_page) after_page(drawn, last - first + 1);
    if (!p.end()) return -1;
    return drawn;
}

}  // namespace varnel::qt
