/*
 * Passes the show's end and a seek's landing to the sink, if there is one; the clock keeps the
 * time.
 */
#include "host/virtual/virtual_host.h"

VirtualBackend::VirtualBackend(std::unique_ptr<ShowSink> sink) : sink_(std::move(sink)) {}

VirtualBackend::~VirtualBackend() = default;

std::string VirtualBackend::sound_description() {
    // Only a recording hears the music; the fast run needs its position alone.
    return sink_ ? "Sound: virtual clock, " + std::to_string(MUSIC_SAMPLE_RATE) + " Hz, rendered into the recording."
                 : "Sound: none (virtual clock), the music plays silently.";
}

void VirtualBackend::stop() {
    if (sink_) sink_->finish();
}

// With a sink, start() must come first to set host_; a landing on retrace 0 hands over no frame.
void VirtualBackend::resume(const Landing& landing) {
    clock_.set_state(landing.retrace, landing.now, landing.music);
    if (sink_ && landing.retrace > 0) sink_->frame(landing.retrace, host_->screen(), host_->dac());
}
