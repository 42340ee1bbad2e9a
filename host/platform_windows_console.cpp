// The Windows program's console and start: the streams, the error box, the
// console's stop events, the parts beside the program. Strings are in the
// active code page, which the manifest makes UTF-8 (Windows 10 1903 and
// later); the console shows UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "host/platform.h"
#include "host/stop_signal.h"

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& text, UINT code_page) {
    const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

void reopen_on_console(std::FILE* stream, DWORD which) {
    if (std::freopen("CONOUT$", "w", stream))
        SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

// The console's own text calls, in UTF-16: the C runtime hands a console its
// bytes one at a time, which splits every UTF-8 sequence. A sequence that a
// write leaves unfinished waits for the next one.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            pending_ += static_cast<char>(c);
            write_complete();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        pending_.append(text, static_cast<size_t>(n));
        write_complete();
        return n;
    }

private:
    void write_complete() {
        // The length of the complete sequences: an unfinished one at the end waits.
        size_t end = pending_.size(), start = end;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(pending_[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(pending_[start - 1]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (length > 1 && end - (start - 1) < length) end = start - 1;
        }
        if (end == 0) return;
        const std::wstring text = wide(pending_.substr(0, end), CP_UTF8);
        DWORD written = 0;
        WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        pending_.erase(0, end);
    }

    HANDLE console_;
    std::string pending_;
};

// A stream that goes to a console writes there in UTF-16.
void write_console_text(std::ostream& stream, DWORD which) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) stream.rdbuf(new ConsoleBuffer(h));
}

// What the program says when it has no console: shown if it fails.
std::stringstream* said = nullptr;
UINT console_code_page = 0;  // the console's own, given back at the end

// The error box's text: what was said, without the lines that report how the
// show started (its sound), which say nothing about why it stopped.
std::string box_text(const std::string& record, int code) {
    std::stringstream lines(record);
    std::string text, line;
    while (std::getline(lines, line)) {
        if (line.rfind("Sound: ", 0) == 0) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) text = "The program ended with exit code " + std::to_string(code) + ".";
    return text;
}

// A system error's text, without its line end ("" when there is none).
std::string system_reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? text : L"", n);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.'))
        reason.pop_back();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

// Whether `dir` lies in the user's temporary folder (where Explorer puts a
// program opened from inside a zip, alone).
bool in_temporary_folder(const fs::path& dir) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return false;
    std::error_code ec;
    const std::wstring base = fs::weakly_canonical(fs::path(std::wstring(temp, n)), ec).wstring();
    const std::wstring here = fs::weakly_canonical(dir, ec).wstring();
    return !base.empty() && here.size() > base.size() && CompareStringOrdinal(here.c_str(), static_cast<int>(base.size()),
                                                                              base.c_str(), static_cast<int>(base.size()),
                                                                              TRUE) == CSTR_EQUAL;
}

}  // namespace

// --- the program's entry ---

void begin_console() {
    // The C library's multibyte conversions in the active code page, as the
    // file functions and the command line have it.
    std::setlocale(LC_CTYPE, "");
    const bool out = usable(GetStdHandle(STD_OUTPUT_HANDLE)), err = usable(GetStdHandle(STD_ERROR_HANDLE));
    // Started from a console, the program is one of its processes, redirected
    // or not: its Ctrl-C and its closing reach it. (Already one of them, as
    // the console program is, or as under wine, is as good.)
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
        // What is not redirected goes to the console.
        if (!out) reopen_on_console(stdout, STD_OUTPUT_HANDLE);
        if (!err) reopen_on_console(stderr, STD_ERROR_HANDLE);
        std::cout.clear();
        std::cerr.clear();
        write_console_text(std::cout, STD_OUTPUT_HANDLE);
        write_console_text(std::cerr, STD_ERROR_HANDLE);
        // (For the programs it starts: ffmpeg's lines.)
        console_code_page = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    } else if (!out && !err) {
        // Double-clicked: nobody reads the streams.
        said = new std::stringstream;
        std::cout.rdbuf(said->rdbuf());
        std::cerr.rdbuf(said->rdbuf());
    }
    // LF line ends, as on every other system.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

int end_console(int code, const char* title) {
    std::cout.flush();
    std::cerr.flush();
    if (said && code != 0)
        MessageBoxW(nullptr, wide(box_text(said->str(), code), CP_UTF8).c_str(), wide(title, CP_UTF8).c_str(),
                    MB_OK | MB_ICONERROR);
    if (console_code_page) SetConsoleOutputCP(console_code_page);
    return code;
}

std::string missing_program_parts() {
    // libxmp is loaded at run time (a delayed import): loaded here from the
    // program's own folder, never from the current one, or said why not.
    const std::string self = program_file();
    if (self.empty()) return {};
    const fs::path dir = path_of(self).parent_path();
    const fs::path dll = dir / "libxmp.dll";
    if (LoadLibraryExW(dll.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return {};
    const std::string reason = system_reason(GetLastError());
    const std::string exe = path_of(self).filename().string();
    if (in_temporary_folder(dir) && !fs::exists(dir / "tout.bin"))
        return "Selva Lumen was started from inside its zip, which Windows opened only in part, in a temporary "
               "folder.\nExtract the whole folder first (right-click the zip, Extract All...), then start " +
               exe + " in the extracted folder.\n";
    return "Selva Lumen cannot start: " + dll.string() + " cannot be loaded (" + reason +
           ").\nKeep the files of its folder together: libxmp.dll, tout.bin and jungle.mod beside " + exe + ".\n";
}

bool error_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// --- stop signals: Ctrl-C, Ctrl-Break and the console's closing ---

namespace {

volatile LONG received = 0;

BOOL WINAPI on_console_event(DWORD event) {
    InterlockedExchange(&received, SIGINT);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The console is closing (or the session ending): the process ends when
    // this returns, so it waits while the program finishes and exits.
    Sleep(10000);
    return TRUE;
}

}  // namespace

void install_stop_signals() {
    // Ctrl-C may come ignored from the process that started this one.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int stop_signal() { return static_cast<int>(InterlockedCompareExchange(&received, 0, 0)); }
