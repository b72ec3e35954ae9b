#include <varnel/qt/qt_host.h>

#include <QApplication>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <varnel/status.h>

#include "qt_host_p.h"
#include "wave.h"

namespace varnel::qt {

int QtHost::load_sound(const std::string& file, int& sound) {
    sound = 0;
    const QString path = data_path(file);
    const auto info = detail::read_wave_info(path);
    if (!info) {
        if (observer_) observer_->sound_loaded(file, false);
        return status::sound_not_loaded;
    }
    // With no sound device the person would hear nothing: that is reported like a missing
    // file, so that the flow beeps instead. VARNEL_SOUND=silent plays into no device
    // (automated runs on machines without sound).
    const bool device = !QMediaDevices::audioOutputs().isEmpty();
    if (!device && qgetenv("VARNEL_SOUND") != "silent") {
        if (observer_) observer_->sound_loaded(file, false);
        return status::sound_not_loaded;
    }
    auto s = std::make_unique<Sound>();
    s->file = file;
    s->seconds = info->seconds;
    if (device) {
        s->effect = std::make_unique<QSoundEffect>();
        s->effect->setSource(QUrl::fromLocalFile(path));
        QElapsedTimer t;
        t.start();
        while (s->effect->status() == QSoundEffect::Loading && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (s->effect->status() == QSoundEffect::Error) {
            if (observer_) observer_->sound_loaded(file, false);
            return status::sound_not_loaded;
        }
    }
    sound = next_sound_++;
    sounds_[sound] = std::move(s);
    if (observer_) observer_->sound_loaded(file, true);
    return status::done;
}

void QtHost::play_sound(int sound) {
    const auto it = sounds_.find(sound);
    if (it == sounds_.end()) return;
    if (it->second->effect) it->second->effect->play();
    it->second->started.start();
    playing_ = sound;
    if (observer_) observer_->sound_played();
}

void QtHost::wait_sound() {
    if (observer_) observer_->sound_waited();
    const auto it = sounds_.find(playing_);
    if (it == sounds_.end() || !it->second->started.isValid()) return;
    Sound& s = *it->second;
    // Bounded by the sound's length: without a device the effect may claim to play for ever.
    const qint64 limit = static_cast<qint64>(s.seconds * 1000) + 100;
    while (s.started.elapsed() < limit) {
        if (s.effect && !s.effect->isPlaying() && s.started.elapsed() > 50) break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(5);
    }
}

void QtHost::eject_sound(int sound) {
    const auto it = sounds_.find(sound);
    if (it == sounds_.end()) return;
    if (it->second->effect) it->second->effect->stop();
    sounds_.erase(it);
    if (playing_ == sound) playing_ = 0;
    if (observer_) observer_->sound_ejected();
}

void QtHost::beep() {
    QApplication::beep();
    if (observer_) observer_->beeped();
}

}  // namespace varnel::qt
