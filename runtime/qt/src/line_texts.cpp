#include "line_texts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLine>

#include <cmath>
#include <vector>

namespace varnel::qt {

namespace {

// Enough for the distinct dates, names and amounts of many pages; when full, the layouts
// are dropped and laid out again as they come (a few megabytes at most).
constexpr std::size_t most_kept = 8000;

// What tells the printer's fonts apart: they differ in family, size and weight only
// (QFont::key() would say it too, at the price of building a text for every value).
struct FontId {
    QString family;
    int pixels = 0;
    double points = 0;
    int weight = 0;
    bool italic = false;
    int stretch = 0;
    explicit FontId(const QFont& f)
        : family(f.family()),
          pixels(f.pixelSize()),
          points(f.pointSizeF()),
          weight(f.weight()),
          italic(f.italic()),
          stretch(f.stretch()) {}
    bool operator==(const FontId&) const = default;
};

}  // namespace

struct LineTexts::Laid {
    Laid(const QString& text, const QFont& font, const QPaintDevice* device)
        : layout(text, font, device) {}
    QTextLayout layout;
    double height = 0;  // the line's ascent and descent
    double width = 0;   // its natural width
};

namespace {

// The texts of one font.
struct FontTexts {
    FontId font;
    QHash<QString, double> widths;
    QHash<QString, std::shared_ptr<LineTexts::Laid>> laid;
};

struct State {
    const QPaintDevice* device = nullptr;  // the job's, while one is drawn
    std::vector<FontTexts> fonts;
    std::size_t kept = 0;

    FontTexts& of(const QFont& f) {
        const FontId id(f);
        for (FontTexts& t : fonts)
            if (t.font == id) return t;
        fonts.push_back(FontTexts{id, {}, {}});
        return fonts.back();
    }
    // Room for one more text; everything is dropped when the cache is full.
    void make_room() {
        if (++kept < most_kept) return;
        fonts.clear();
        kept = 0;
    }
};

State& state() {
    static State s;
    return s;
}

void forget() {
    state().fonts.clear();
    state().kept = 0;
}

}  // namespace

LineTexts::Job::Job(const QPaintDevice* device) {
    forget();
    state().device = device;
}

LineTexts::Job::~Job() {
    forget();
    state().device = nullptr;
}

double LineTexts::width(const QFont& font, const QString& text) {
    State& s = state();
    if (!s.device) return QFontMetricsF(font).horizontalAdvance(text);
    QHash<QString, double>& widths = s.of(font).widths;
    const auto it = widths.constFind(text);
    if (it != widths.constEnd()) return *it;
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    s.make_room();
    s.of(font).widths.insert(text, w);
    return w;
}

std::shared_ptr<LineTexts::Laid> LineTexts::laid(QPainter& painter, const QString& text) {
    State& s = state();
    {
        QHash<QString, std::shared_ptr<Laid>>& laid = s.of(painter.font()).laid;
        const auto it = laid.constFind(text);
        if (it != laid.constEnd()) return *it;
    }
    s.make_room();
    std::shared_ptr<Laid>& slot = s.of(painter.font()).laid[text];
    // As drawText takes a single line: returns and line feeds, and tabs, are blanks.
    QString line = text;
    for (QChar& c : line)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    slot = std::make_shared<Laid>(line, painter.font(), painter.device());
    QTextLayout& layout = slot->layout;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    if (l.isValid()) {
        l.setLineWidth(0x01000000);
        l.setPosition(QPointF(0, 0));
        slot->height = l.ascent() + l.descent();
        slot->width = l.naturalTextWidth();
    }
    layout.endLayout();
    return slot;
}

void LineTexts::draw(QPainter& painter, const QRectF& r, int flags, const QString& text) {
    // Texts of several length variants, and drawing on another device than the job's,
    // go the ordinary way.
    if (!state().device || painter.device() != state().device || text.isEmpty() ||
        text.contains(QChar(0x9c))) {
        painter.drawText(r, flags | Qt::TextSingleLine, text);
        return;
    }
    const std::shared_ptr<Laid> t = laid(painter, text);
    if (t->layout.lineCount() != 1) {
        painter.drawText(r, flags | Qt::TextSingleLine, text);
        return;
    }
    double yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = r.height() - t->height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - t->height) / 2;
    double xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - t->width;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - t->width) / 2;
    // What reaches out of the rectangle is cut at its edges, as drawText cuts it.
    const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, t->width, t->height));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const QTextLine line = t->layout.lineAt(0);
    const double advance = line.horizontalAdvance();
    xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - advance;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - advance) / 2;
    line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
    if (clip) painter.restore();
}

}  // namespace varnel::qt
