#pragma once

#include <functional>

#include <QMarginsF>
#include <QPagedPaintDevice>
#include <QRectF>

#include <varnel/print_model.h>
#include <varnel/qt/number_format.h>

class QPainter;

namespace varnel::qt {

// Where a page of cards stands on paper of this size (points) on a printer that cannot
// reach unreachable (points from each edge; none for a PDF file): the cards inside a
// margin of two fifths of an inch, wider where the printer needs it; the footer's line
// just above the edge of what the printer reaches, and at least a quarter inch from the
// paper's edge, where an ordinary laser printer still prints.
struct PageArea {
    QRectF cards;
    QRectF footer;
};
PageArea page_area(const QSizeF& paper, const QMarginsF& unreachable);

// Puts a print job on a paged device (a QPrinter, or a QPdfWriter in tests), one device
// page per page of the job, each card drawn from its definition with the values it had
// when it was printed: labels and the title with their texts, fields with their values
// (money in the money format, a choice as its texts with the chosen one marked, notes
// wrapped in their box, lists line by line); buttons and hidden objects are left out.
// Coordinates are points from the paper's top-left corner: the device's margins are set
// to zero. Text is set letter by letter (no ligatures), so the PDF file's text is what was
// typed. A page made only of cards laid out for paper is printed as placed, on the paper
// its sheet card names (a label sheet on US letter) or else on the device's paper; list
// lines, like other values, are set smaller when too wide for their box and never drawn
// across it; a masked text holding only its fixed characters prints blank. A page of
// cards that are not laid out for paper is drawn in the area page_area gives (a report's
// view printed as shown in the middle across), with a footer below them: the bare name of the
// cardfile they come from, "Page n of m" (n and m counted in the whole job, also when a range is
// printed) and the date printed, from the run time's clock; not a page whose card numbers
// it itself (a report's view). On a QPrinter set to a page range only those pages of the
// job are drawn. after_page is called after each page with the pages drawn so far and the
// pages to draw (the host keeps the screen drawn meanwhile and shows how far the job is).
// Returns the number of pages drawn: 0 when the job (or the range) holds no page, and
// nothing is printed then; -1 when the device could not be opened or the job not ended.
int draw_print_job(QPagedPaintDevice& device, const PrintJob& job, const NumberFormat& format,
                   const std::function<void(int done, int pages)>& after_page = {});

// Draws one printed card with its top at y points; the painter works in points.
void draw_printed_card(QPainter& painter, const PrintedCard& card, const NumberFormat& format);

}  // namespace varnel::qt
