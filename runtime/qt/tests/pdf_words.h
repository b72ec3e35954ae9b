#pragma once

// What a printed PDF file says, read with poppler's tools: a tool's output, the pages'
// sizes and every word with its box (pdftotext -bbox, points from the paper's top-left).
#include <vector>

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qthost_test {

inline QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    int page = 0;  // from 1
    QString text;
    QRectF box;
};

struct PdfPages {
    std::vector<QSizeF> sizes;  // of each page, in points
    std::vector<Word> words;
};

inline PdfPages read_words(const QString& pdf) {
    PdfPages out;
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression item(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = item.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            out.sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        const double x0 = m.captured(3).toDouble(), y0 = m.captured(4).toDouble();
        QString text = m.captured(7);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.words.push_back(
            {static_cast<int>(out.sizes.size()), text,
             QRectF(QPointF(x0, y0), QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()))});
    }
    return out;
}

}  // namespace qthost_test
