#include <varnel/qt/help_file.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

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
        file.topics_.emplace(current.context, current);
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

const HelpTopic* HelpFile::topic(int context) const {
    const auto it = topics_.find(context);
    return it == topics_.end() ? nullptr : &it->second;
}

}  // namespace varnel::qt
