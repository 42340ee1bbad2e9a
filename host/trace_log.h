// --trace: one line per host event, "<retrace count> <event> <arguments>".
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

class TraceLog {
public:
    // Writes to `path`; nothing when it is empty.
    explicit TraceLog(const std::string& path);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    void line(uint64_t retrace, const char* fmt, std::va_list args);
    void flush();

private:
    std::FILE* file_ = nullptr;
};
