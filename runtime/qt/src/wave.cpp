#include "wave.h"

#include <QFile>

namespace varnel::qt::detail {

namespace {

quint32 u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}
quint16 u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint16(b[0] | b[1] << 8);
}

}  // namespace

std::optional<WaveInfo> read_wave_info(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    WaveInfo info;
    quint32 byte_rate = 0;
    bool have_format = false;
    // Walk the chunks: "fmt " gives the format, "data" the length of the samples.
    while (!f.atEnd()) {
        const QByteArray ch = f.read(8);
        if (ch.size() < 8) break;
        const quint32 size = u32(ch.constData() + 4);
        if (ch.startsWith("fmt ")) {
            const QByteArray fmt = f.read(size);
            if (fmt.size() < 16) return std::nullopt;
            const quint16 tag = u16(fmt.constData());
            if (tag != 1 && tag != 0xFFFE) return std::nullopt;  // PCM only
            info.channels = u16(fmt.constData() + 2);
            info.sample_rate = static_cast<int>(u32(fmt.constData() + 4));
            byte_rate = u32(fmt.constData() + 8);
            info.bits = u16(fmt.constData() + 14);
            have_format = info.channels > 0 && info.sample_rate > 0 && byte_rate > 0;
            if (size % 2) f.read(1);
        } else if (ch.startsWith("data")) {
            if (!have_format) return std::nullopt;
            const qint64 available = f.size() - f.pos();
            const qint64 bytes = std::min<qint64>(size, available);
            info.seconds = static_cast<double>(bytes) / byte_rate;
            return info;
        } else {
            if (!f.seek(f.pos() + size + (size % 2))) break;
        }
    }
    return std::nullopt;
}

}  // namespace varnel::qt::detail
