// What a recording's file name asks for: its container, by the extension.
// Apart from the recorder, so that the command line (also in the web build,
// which has no recorder) can check a name.
#pragma once

#include <string>

enum class RecordingKind { None, Matroska, Mp4, Wav, Flac };
RecordingKind recording_kind(const std::string& file);
bool sound_only(RecordingKind kind);
// ".mkv, .mp4, .wav or .flac"
std::string recording_extensions();
