#include "line_texts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextLine>

#include <cmath>
#include <optional>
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
    std::vector<QGlyphRun> runs;  // the glyphs at their places from the line's origin
    bool one_line = false;        // laid out as one line (else drawn the ordinary way)
    double height = 0;            // the line's ascent and descent
    double width = 0;             // its natural width
    double advance = 0;           // how far it reaches across
};

namespace {

// The texts of one font.
struct FontTexts {
    FontId font;
    QHash<QString, double> widths;
    QHash<QString, std::shared_ptr<LineTexts::Laid>> laid;
};

// Glyphs of one font and colour waiting to be drawn, at their places in the coordinates
// of the painter's transform when the first of them came.
struct Pending {
    QRawFont font;
    QColor color;
    QTransform base;
    QList<quint32> glyphs;
    QList<QPointF> places;
};

struct State {
    const QPaintDevice* device = nullptr;  // the job's, while one is drawn
    Pending pending;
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
    state().pending = Pending{};
}

// A coordinate as the text engine takes it: in 64ths, the rest cut off.
double in_64ths(double v) {
    return static_cast<int>(v * 64) / 64.0;
}

// Where the coordinates of transform `now` stand in those of `base`, when the two differ by
// a shift of whole 64ths only (a card further down the page); nothing otherwise.
std::optional<QPointF> shift_between(const QTransform& base, const QTransform& now) {
    if (base.m11() != now.m11() || base.m12() != now.m12() || base.m21() != now.m21() ||
        base.m22() != now.m22() || !base.isAffine() || !now.isAffine() || !base.isInvertible())
        return std::nullopt;
    bool invertible = false;
    const QPointF shift = base.inverted(&invertible).map(now.map(QPointF(0, 0)));
    const auto whole = [](double v) -> std::optional<double> {
        const double r = std::round(v * 64);
        if (std::abs(v * 64 - r) > 1e-6) return std::nullopt;
        return r / 64;
    };
    const auto x = whole(shift.x());
    const auto y = whole(shift.y());
    if (!invertible || !x || !y) return std::nullopt;
    return QPointF(*x, *y);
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
    slot = std::make_shared<Laid>();
    QTextLayout layout(line, painter.font(), painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    if (l.isValid()) {
        l.setLineWidth(0x01000000);
        l.setPosition(QPointF(0, 0));
        slot->height = l.ascent() + l.descent();
        slot->width = l.naturalTextWidth();
        slot->advance = l.horizontalAdvance();
    }
    layout.endLayout();
    slot->one_line = layout.lineCount() == 1;
    if (slot->one_line) {
        const QList<QGlyphRun> runs = layout.glyphRuns();
        slot->runs.assign(runs.begin(), runs.end());
    }
    return slot;
}

void LineTexts::flush(QPainter& painter) {
    Pending& p = state().pending;
    if (p.glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(p.font);
    run.setGlyphIndexes(p.glyphs);
    run.setPositions(p.places);
    const QTransform now = painter.worldTransform();
    const QPen pen = painter.pen();
    if (now != p.base) painter.setWorldTransform(p.base);
    if (pen.color() != p.color) painter.setPen(p.color);
    painter.drawGlyphRun(QPointF(0, 0), run);
    if (pen.color() != p.color) painter.setPen(pen);
    if (now != p.base) painter.setWorldTransform(now);
    p.glyphs.clear();
    p.places.clear();
}

namespace {

// The glyphs of one run put at origin, after those already waiting when they share the
// font, the colour and (but for a shift) the coordinates.
void gather(QPainter& painter, const QGlyphRun& run, const QPointF& origin) {
    Pending& p = state().pending;
    const QTransform now = painter.worldTransform();
    const QColor color = painter.pen().color();
    std::optional<QPointF> shift;
    if (!p.glyphs.isEmpty() && p.font == run.rawFont() && p.color == color)
        shift = shift_between(p.base, now);
    if (!shift) {
        LineTexts::flush(painter);
        p.font = run.rawFont();
        p.color = color;
        p.base = now;
        shift = QPointF(0, 0);
    }
    const QPointF at = origin + *shift;
    for (const quint32 g : run.glyphIndexes()) p.glyphs.push_back(g);
    for (const QPointF& place : run.positions()) p.places.push_back(at + place);
}

}  // namespace

void LineTexts::draw(QPainter& painter, const QRectF& r, int flags, const QString& text) {
    // Texts of several length variants, drawing on another device than the job's, and a
    // painter that clips go the ordinary way.
    if (!state().device || painter.device() != state().device || text.isEmpty() ||
        text.contains(QChar(0x9c)) || painter.hasClipping()) {
        flush(painter);
        painter.drawText(r, flags | Qt::TextSingleLine, text);
        return;
    }
    const std::shared_ptr<Laid> t = laid(painter, text);
    if (!t->one_line) {
        flush(painter);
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
    xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - t->advance;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - t->advance) / 2;
    const QPointF origin(in_64ths(r.x() + xoff), in_64ths(r.y() + yoff));
    if (clip) {
        flush(painter);
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        for (const QGlyphRun& run : t->runs) painter.drawGlyphRun(origin, run);
        painter.restore();
        return;
    }
    for (const QGlyphRun& run : t->runs) gather(painter, run, origin);
}

}  // namespace varnel::qt
