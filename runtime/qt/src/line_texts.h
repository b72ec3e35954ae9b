#pragma once

// Texts printed on one line, each laid out (shaped) once per font and drawn again from
// that layout wherever it comes back: a report of a million payments repeats its dates,
// names and amounts on thousands of pages, and shaping them anew for every page was most
// of the time its printing took. A text is drawn exactly where QPainter::drawText puts a
// single line in a rectangle, and measured as QFontMetricsF measures it.
//
// The texts drawn one after another in one font and colour, where the painter has at most
// moved by whole 64ths of a point (a card's values and captions, the next card down the
// page), are gathered and handed to the painter as one run of glyphs at their places: a
// PDF page takes a few text objects instead of one for every value, which was most of the
// rest of the time. Whatever else is drawn must come after flush(), so that the page is
// painted in the order it is drawn, and a page's texts are flushed before the next page.

#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

class QPaintDevice;
class QPainter;

namespace varnel::qt {

class LineTexts {
  public:
    // Layouts are kept while a job is drawn on one device; between jobs they are dropped.
    class Job {
      public:
        explicit Job(const QPaintDevice* device);
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
    };

    // QFontMetricsF(font).horizontalAdvance(text).
    static double width(const QFont& font, const QString& text);
    // painter.drawText(box, flags | Qt::TextSingleLine, text), in the painter's font and
    // pen; drawn at the latest by the next flush().
    static void draw(QPainter& painter, const QRectF& box, int flags, const QString& text);
    // painter.drawText(box, flags, text) where flags may wrap the text (Qt::TextWordWrap,
    // a caption): a text that stands on one line inside the box anyway is drawn as draw()
    // draws it, any other the ordinary way.
    static void draw_caption(QPainter& painter, const QRectF& box, int flags, const QString& text);
    // Draws the texts gathered so far.
    static void flush(QPainter& painter);

    struct Laid;  // a text laid out (line_texts.cpp)

  private:
    static std::shared_ptr<Laid> laid(QPainter& painter, const QString& text);
};

}  // namespace varnel::qt
