/*
 * Maps a file name's extension, in any letter case, to a recording container, and tells which
 * containers hold sound alone.
 */
#include "tools/recording_name.h"

#include <cctype>
#include <filesystem>

#include "host/platform.h"

namespace fs = std::filesystem;

RecordingKind recording_kind(const std::string& file) {
    std::string e = path_of(file).extension().string();
    // tolower needs a non-negative value, so bytes above 127 go through unsigned char first;
    // "Take.MKV" compares as ".mkv".
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (path_of(file).stem().empty()) return RecordingKind::None;
    if (e == ".mkv") return RecordingKind::Matroska;
    if (e == ".mp4") return RecordingKind::Mp4;
    if (e == ".wav") return RecordingKind::Wav;
    if (e == ".flac") return RecordingKind::Flac;
    return RecordingKind::None;
}

bool sound_only(RecordingKind kind) { return kind == RecordingKind::Wav || kind == RecordingKind::Flac; }

std::string recording_extensions() { return ".mkv, .mp4, .wav or .flac"; }
