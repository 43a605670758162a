/*
 * Routes speaker ticks through a timeline into a WAV recorder; finish pads silence, completes the
 * file and turns write errors into false.
 */
#include "tools/orsim/audio.h"

#include <stdexcept>

namespace orsim {

AudioRecorder::AudioRecorder(const std::string& path)
    : recorder_(path), timeline_([this](const media::SpeakerTick& tick) { recorder_.add(tick); }) {}

bool AudioRecorder::finish(double endTime) {
    try {
        timeline_.silenceUntil(endTime);
        recorder_.finish();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace orsim
