#include <varnel/qt/help_file.h>

#include <algorithm>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocumentFragment>

namespace varnel::qt {

HelpFile HelpFile::parse(const QString& text) {
    static const QRegularExpression head(QStringLiteral(R"(^@topic\s+(-?\d+)\s*(.*)$)"));
    HelpFile file;
    HelpTopic current;
    bool in_topic = false;
    QStringList body;
    const auto flush = [&] {
        if (!in_topic) return;
        current.body = body.join(QLatin1Char('\n')).trimmed();
        if (file.topics_.emplace(current.context, current).second)
            file.order_.push_back(current.context);
    };
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const auto m = head.match(line);
        if (m.hasMatch()) {
            flush();
            current = HelpTopic{m.captured(1).toInt(), m.captured(2).trimmed(), {}};
            body.clear();
            in_topic = true;
        } else if (in_topic) {
            body.append(line);
        }
    }
    flush();
    return file;
}

std::optional<HelpFile> HelpFile::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return parse(QString::fromUtf8(f.readAll()));
}

QString HelpFile::plain_text(const HelpTopic& topic) {
    return QTextDocumentFragment::fromHtml(topic.body).toPlainText();
}

std::vector<int> HelpFile::search(const QString& words) const {
    const QStringList wanted =
        words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<int> found;
    if (wanted.isEmpty()) return found;
    for (const int context : order_) {
        const HelpTopic& t = topics_.at(context);
        const QString text = t.title + QLatin1Char('\n') + plain_text(t);
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) {
            return text.contains(w, Qt::CaseInsensitive);
        });
        if (all) found.push_back(context);
    }
    return found;
}

const HelpTopic* HelpFile::topic(int context) const {
    const auto it = topics_.find(context);
    return it == topics_.end() ? nullptr : &it->second;
}

}  // namespace varnel::qt
