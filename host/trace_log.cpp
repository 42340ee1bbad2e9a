/*
 * Without an open file, whether the path was empty or fopen failed, line() and flush() do nothing,
 * so callers need no check of their own.
 */
#include "host/trace_log.h"


TraceLog::TraceLog(const std::string& path) {
    if (!path.empty()) file_ = std::fopen(path.c_str(), "wb");
}

TraceLog::~TraceLog() {
    if (file_) std::fclose(file_);
}

void TraceLog::line(uint64_t retrace, const char* fmt, std::va_list args) {
    if (!file_) return;
    std::fprintf(file_, "%llu ", static_cast<unsigned long long>(retrace));
    std::vfprintf(file_, fmt, args);
    std::fputc('\n', file_);
}

void TraceLog::flush() {
    if (file_) std::fflush(file_);
}
