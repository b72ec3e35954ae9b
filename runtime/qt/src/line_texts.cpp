#include "line_texts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <array>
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

// A text of one font: measured when asked, laid out when first drawn.
struct LineTexts::Laid {
    std::optional<double> measured;  // QFontMetricsF::horizontalAdvance
    bool laid = false;
    bool one_line = false;  // laid out as one line (else drawn the ordinary way)
    double height = 0;      // the line's ascent and descent
    double width = 0;       // its natural width
    double advance = 0;     // how far it reaches across
    // The glyphs of each font the line is set in, at their places from its origin.
    struct Run {
        QRawFont font;
        int font_number = 0;  // the same number for the same font, within a job
        std::vector<quint32> glyphs;
        std::vector<QPointF> places;
    };
    std::vector<Run> runs;
};

namespace {

// The figures of a font (digits and the signs of amounts and dates) as the texts laid out
// in it set them: printed text is set without kerning or ligatures, so each figure stands
// by itself, and a text of figures alone is set from them without being laid out again
// (most amounts of a report print once). What is learned is checked against every text of
// figures laid out; a font whose figures do not add up is laid out as any other.
struct Figures {
    struct Figure {
        bool known = false;
        quint32 glyph = 0;
        double advance = 0;
    };
    std::array<Figure, 128> of{};
    bool usable = true;
    bool learned = false;  // font, baseline and height below
    QRawFont font;
    double baseline = 0;
    double height = 0;

    static bool figure(QChar c) {
        return (c >= u'0' && c <= u'9') || c == u',' || c == u'.' || c == u'-' || c == u'/';
    }
    static bool all_figures(const QString& text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), figure);
    }
    // The width of a text of figures, when each is known.
    std::optional<double> width(const QString& text) const {
        if (!usable || !learned || !all_figures(text)) return std::nullopt;
        double w = 0;
        for (const QChar c : text) {
            const Figure& f = of[c.unicode()];
            if (!f.known) return std::nullopt;
            w += f.advance;
        }
        return w;
    }
};

// The texts of one font.
struct FontTexts {
    FontId font;
    QHash<QString, std::shared_ptr<LineTexts::Laid>> texts;
    Figures figures;
};

// Glyphs of one font, colour and transform waiting to be drawn, at their places.
struct Pending {
    QRawFont font;
    int font_number = 0;
    QColor color;
    QTransform transform;
    std::vector<quint32> glyphs;
    std::vector<QPointF> places;
};

struct State {
    const QPaintDevice* device = nullptr;  // the job's, while one is drawn
    Pending pending;
    std::vector<FontTexts> fonts;
    std::size_t kept = 0;
    // The font asked for last and its texts: the same font comes again and again.
    QFont last_font;
    std::size_t last = 0;
    // The text asked for last in that font: a value is measured, then drawn.
    QString last_text;
    std::size_t last_text_font = 0;
    std::shared_ptr<LineTexts::Laid> last_entry;
    // The glyph fonts met in the job, numbered so that runs are told apart cheaply.
    std::vector<QRawFont> raw_fonts;

    int number_of(const QRawFont& f) {
        for (std::size_t i = 0; i < raw_fonts.size(); ++i)
            if (raw_fonts[i] == f) return static_cast<int>(i) + 1;
        raw_fonts.push_back(f);
        return static_cast<int>(raw_fonts.size());
    }

    FontTexts& of(const QFont& f) {
        if (last < fonts.size() && f == last_font) return fonts[last];
        const FontId id(f);
        last_font = f;
        for (last = 0; last < fonts.size(); ++last)
            if (fonts[last].font == id) return fonts[last];
        fonts.push_back(FontTexts{id, {}, {}});
        return fonts.back();
    }
    // The entry of a text in a font, made empty when it is new; everything is dropped when
    // the cache is full.
    std::shared_ptr<LineTexts::Laid> entry(const QFont& f, const QString& text) {
        const std::size_t font = &of(f) - fonts.data();
        if (last_entry && font == last_text_font && text == last_text) return last_entry;
        {
            const FontTexts& t = fonts[font];
            const auto it = t.texts.constFind(text);
            if (it != t.texts.constEnd()) return remember(font, text, *it);
        }
        if (++kept >= most_kept) forget();
        auto made = std::make_shared<LineTexts::Laid>();
        FontTexts& t = of(f);
        t.texts.insert(text, made);
        return remember(&t - fonts.data(), text, made);
    }
    const std::shared_ptr<LineTexts::Laid>& remember(std::size_t font, const QString& text,
                                                     const std::shared_ptr<LineTexts::Laid>& t) {
        last_text_font = font;
        last_text = text;
        return last_entry = t;
    }
    void forget() {
        fonts.clear();
        kept = 0;
        last = 0;
        last_entry.reset();
    }
};

State& state() {
    static State s;
    return s;
}

void forget() {
    state().forget();
    state().raw_fonts.clear();
    state().pending = Pending{};
}

// A coordinate as the text engine takes it: in 64ths, the rest cut off.
double in_64ths(double v) {
    return static_cast<int>(v * 64) / 64.0;
}

// What a text of figures laid out tells of its figures; whether it agrees with what was
// known of them.
bool learn(Figures& f, const LineTexts::Laid& t, const QString& text) {
    if (!t.one_line || t.runs.size() != 1 || t.width != t.advance ||
        (t.measured && *t.measured != t.advance))
        return false;
    const LineTexts::Laid::Run& run = t.runs.front();
    const auto n = static_cast<std::size_t>(text.size());
    if (run.glyphs.size() != n || run.places.front().x() != 0) return false;
    const double baseline = run.places.front().y();
    if (f.learned && (f.font != run.font || f.baseline != baseline || f.height != t.height))
        return false;
    f.learned = true;
    f.font = run.font;
    f.baseline = baseline;
    f.height = t.height;
    for (std::size_t i = 0; i < n; ++i) {
        if (run.places[i].y() != baseline) return false;
        const double end = i + 1 < n ? run.places[i + 1].x() : t.advance;
        Figures::Figure& figure = f.of[text[static_cast<qsizetype>(i)].unicode()];
        const double advance = end - run.places[i].x();
        if (figure.known && (figure.glyph != run.glyphs[i] || figure.advance != advance))
            return false;
        figure = {true, run.glyphs[i], advance};
    }
    return true;
}

// A text of known figures set from them, as the layout would set it.
bool set_from_figures(LineTexts::Laid& t, const Figures& f, const QString& text) {
    const std::optional<double> width = f.width(text);
    if (!width) return false;
    t.laid = true;
    t.one_line = true;
    t.height = f.height;
    t.width = t.advance = *width;
    LineTexts::Laid::Run run{f.font, state().number_of(f.font), {}, {}};
    double x = 0;
    for (const QChar c : text) {
        const Figures::Figure& figure = f.of[c.unicode()];
        run.glyphs.push_back(figure.glyph);
        run.places.emplace_back(x, f.baseline);
        x += figure.advance;
    }
    t.runs.push_back(std::move(run));
    return true;
}

// A text laid out as drawText lays out a single line.
void lay_out(LineTexts::Laid& t, const QString& text, const QFont& font, QPaintDevice* device) {
    t.laid = true;
    // As drawText takes a single line: returns and line feeds, and tabs, are blanks.
    QString line = text;
    for (QChar& c : line)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    QTextLayout layout(line, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    if (l.isValid()) {
        l.setLineWidth(0x01000000);
        l.setPosition(QPointF(0, 0));
        t.height = l.ascent() + l.descent();
        t.width = l.naturalTextWidth();
        t.advance = l.horizontalAdvance();
    }
    layout.endLayout();
    t.one_line = layout.lineCount() == 1;
    if (!t.one_line) return;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        const QRawFont raw = run.rawFont();
        t.runs.push_back({raw,
                          state().number_of(raw),
                          {glyphs.begin(), glyphs.end()},
                          {places.begin(), places.end()}});
    }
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
    const std::shared_ptr<Laid> t = s.entry(font, text);
    if (!t->measured) {
        const std::optional<double> figures = s.of(font).figures.width(text);
        t->measured = figures ? *figures : QFontMetricsF(font).horizontalAdvance(text);
    }
    return *t->measured;
}

std::shared_ptr<LineTexts::Laid> LineTexts::laid(QPainter& painter, const QString& text) {
    State& s = state();
    std::shared_ptr<Laid> t = s.entry(painter.font(), text);
    if (t->laid) return t;
    Figures& figures = s.of(painter.font()).figures;
    if (set_from_figures(*t, figures, text)) return t;
    lay_out(*t, text, painter.font(), painter.device());
    if (figures.usable && Figures::all_figures(text) && !learn(figures, *t, text))
        figures.usable = false;
    return t;
}

void LineTexts::flush(QPainter& painter) {
    Pending& p = state().pending;
    if (p.glyphs.empty()) return;
    QGlyphRun run;
    run.setRawFont(p.font);
    run.setGlyphIndexes(QList<quint32>(p.glyphs.begin(), p.glyphs.end()));
    run.setPositions(QList<QPointF>(p.places.begin(), p.places.end()));
    const QTransform now = painter.worldTransform();
    const QPen pen = painter.pen();
    if (now != p.transform) painter.setWorldTransform(p.transform);
    if (pen.color() != p.color) painter.setPen(p.color);
    painter.drawGlyphRun(QPointF(0, 0), run);
    if (pen.color() != p.color) painter.setPen(pen);
    if (now != p.transform) painter.setWorldTransform(now);
    p.glyphs.clear();
    p.places.clear();
}

namespace {

// How far the painter has moved from one transform to the other, in the first one's units,
// when it has only moved, and by a whole number of 64ths (the next card of a page, its
// place a whole number of points lower): glyphs drawn in the one then stand exactly where
// the text engine puts them drawn in the other.
std::optional<QPointF> moved_by(const QTransform& from, const QTransform& to) {
    if (from.type() > QTransform::TxScale || to.type() > QTransform::TxScale ||
        from.m11() != to.m11() || from.m22() != to.m22())
        return std::nullopt;
    const auto in_whole_64ths = [](double v) -> std::optional<double> {
        const double n = std::round(v * 64);
        if (!std::isfinite(n) || std::abs(v * 64 - n) > 1e-6) return std::nullopt;
        return n / 64;
    };
    const auto x = in_whole_64ths((to.dx() - from.dx()) / from.m11());
    const auto y = in_whole_64ths((to.dy() - from.dy()) / from.m22());
    if (!x || !y) return std::nullopt;
    return QPointF(*x, *y);
}

// The glyphs of one run put at origin, after those already waiting when they share the
// font, the colour and the transform.
void gather(QPainter& painter, const LineTexts::Laid::Run& run, const QPointF& origin) {
    Pending& p = state().pending;
    const QTransform& now = painter.worldTransform();
    const QColor color = painter.pen().color();
    const bool same = !p.glyphs.empty() && p.font_number == run.font_number && p.color == color;
    std::optional<QPointF> shift = QPointF(0, 0);
    if (same && p.transform != now) shift = moved_by(p.transform, now);
    if (!same || !shift) {
        LineTexts::flush(painter);
        p.font = run.font;
        p.font_number = run.font_number;
        p.color = color;
        p.transform = now;
        shift = QPointF(0, 0);
    }
    p.glyphs.insert(p.glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    for (const QPointF& place : run.places) p.places.push_back(origin + place + *shift);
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
        for (const Laid::Run& run : t->runs) {
            gather(painter, run, origin);
            flush(painter);
        }
        painter.restore();
        return;
    }
    for (const Laid::Run& run : t->runs) gather(painter, run, origin);
}

void LineTexts::draw_caption(QPainter& painter, const QRectF& r, int flags, const QString& text) {
    // Wrapping leaves a line that fits as it is, unless it has a line break or spaces at
    // its end (which a wrapped line does not count); a text within a 64th of the width
    // is left to the ordinary way, which decides in 64ths.
    const bool one_line = !text.isEmpty() && !text.back().isSpace() && !text.contains(u'\n') &&
                          !text.contains(u'\r') && !text.contains(QChar::LineSeparator) &&
                          state().device && painter.device() == state().device &&
                          width(painter.font(), text) < r.width() - 1.0 / 64;
    if (!one_line) {
        flush(painter);
        painter.drawText(r, flags, text);
        return;
    }
    draw(painter, r, flags & ~(Qt::TextWordWrap | Qt::TextWrapAnywhere), text);
}

}  // namespace varnel::qt
