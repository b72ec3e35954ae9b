#pragma once

#include <optional>

#include <QString>

namespace varnel::qt::detail {

// What a sound file holds, read from its RIFF/WAVE header: enough to tell whether it can
// be played and how long it lasts.
struct WaveInfo {
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    double seconds = 0;
};

// Nothing when the file cannot be read or is not a PCM wave file.
std::optional<WaveInfo> read_wave_info(const QString& path);

}  // namespace varnel::qt::detail
