// The platform's functions on Windows. Strings are in the ANSI code page,
// as the C runtime and the command line give them; the console shows UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <random>
#include <sstream>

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

// The ANSI string of a wide one; false when a character has none.
bool ansi(const std::wstring& text, std::string& out) {
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, &lost);
    out.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, &lost);
    return !lost;
}

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

void reopen_on_console(std::FILE* stream, DWORD which) {
    if (std::freopen("CONOUT$", "w", stream))
        SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

// What the program says when it has no console: shown if it fails.
std::stringstream* said = nullptr;
UINT console_code_page = 0;  // the console's own, given back at the end

}  // namespace

// --- the program's entry ---

void begin_console() {
    // The C library's multibyte conversions (and so std::filesystem's) in
    // the ANSI code page, as the file functions and the command line have it.
    std::setlocale(LC_CTYPE, "");
    const bool out = usable(GetStdHandle(STD_OUTPUT_HANDLE)), err = usable(GetStdHandle(STD_ERROR_HANDLE));
    // Started from a console, the program is one of its processes, redirected
    // or not: its Ctrl-C and its closing reach it.
    // (Already one of them, as under wine, is as good.)
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
        // What is not redirected goes to the console.
        if (!out) reopen_on_console(stdout, STD_OUTPUT_HANDLE);
        if (!err) reopen_on_console(stderr, STD_ERROR_HANDLE);
        std::cout.clear();
        std::cerr.clear();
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
    if (said && code != 0) {
        std::string text = said->str();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.empty()) text = "The program ended with exit code " + std::to_string(code) + ".";
        MessageBoxW(nullptr, wide(text, CP_UTF8).c_str(), wide(title, CP_UTF8).c_str(), MB_OK | MB_ICONERROR);
    }
    if (console_code_page) SetConsoleOutputCP(console_code_page);
    return code;
}

std::string program_file() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string out;
    if (ansi(path, out)) return out;
    // A folder whose name the code page cannot spell: its short name can.
    std::wstring short_path(path.size() + 1, L'\0');
    const DWORD n = GetShortPathNameW(path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
    if (n == 0 || n >= short_path.size()) return {};
    short_path.resize(n);
    return ansi(short_path, out) ? out : std::string();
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

// --- memory ---

void* allocate_aligned(size_t alignment, size_t size) { return _aligned_malloc(size, alignment); }
void free_aligned(void* block) { _aligned_free(block); }

// --- files ---

size_t drive_prefix_length(const std::string& path) {
    const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':' ? 2 : 0;
}

bool folder_writable(const std::string& dir) {
    // Windows grants by lists that access() does not read: a file made and
    // removed at once says.
    const std::string probe = make_unique_file((fs::path(dir) / ".write-test-").string(), "", false);
    if (probe.empty()) return false;
    DeleteFileA(probe.c_str());
    return true;
}

bool file_writable(const std::string& file) { return _access(file.c_str(), 2) == 0; }

std::string make_unique_file(const std::string& stem, const std::string& suffix, bool) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof LETTERS - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 6; ++i) name += LETTERS[pick(device)];
        name += suffix;
        const HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    const DWORD error = GetLastError();
    errno = error == ERROR_PATH_NOT_FOUND ? ENOENT : error == ERROR_DISK_FULL ? ENOSPC : EACCES;
    return {};
}

bool error_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// --- other programs ---

namespace {

// One argument as the C runtime's parser reads it back.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// An inheritable copy of one of our standard handles for a child, or null.
HANDLE inheritable(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (!usable(h) || !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// Starts a program with `input` and `output` (our own when null) as its
// standard input and output and our standard error. Without a console
// window and apart from ours: our Ctrl-C and closing reach only us.
HANDLE spawn(const std::vector<std::string>& argv, HANDLE input, HANDLE output) {
    // A bare name is looked for as find_program looks, never in the
    // current folder as CreateProcess would.
    const std::string program = fs::path(argv[0]).has_parent_path() ? argv[0] : find_program(argv[0]);
    if (program.empty()) return nullptr;
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        line += quoted(a);
    }
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    const HANDLE own_input = input ? nullptr : inheritable(STD_INPUT_HANDLE);
    const HANDLE own_output = output ? nullptr : inheritable(STD_OUTPUT_HANDLE);
    const HANDLE own_error = inheritable(STD_ERROR_HANDLE);
    start.hStdInput = input ? input : own_input;
    start.hStdOutput = output ? output : own_output;
    start.hStdError = own_error;
    PROCESS_INFORMATION process{};
    const BOOL ok = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &start, &process);
    for (const HANDLE h : {own_input, own_output, own_error})
        if (h) CloseHandle(h);
    if (!ok) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

bool wait_ok(HANDLE process) {
    DWORD code = 1;
    const bool ok = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code) &&
                    code == 0;
    CloseHandle(process);
    return ok;
}

// A pipe whose `child_end` (0 reading, 1 writing) alone is inherited.
bool make_pipe(HANDLE ends[2], int child_end) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) return false;
    SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
    return true;
}

}  // namespace

std::string find_program(const std::string& name) {
    const std::string file = fs::path(name).has_extension() ? name : name + ".exe";
    std::vector<std::string> dirs;
    // Beside the program first, where a Windows user puts what it needs.
    const std::string self = program_file();
    if (!self.empty()) dirs.push_back(fs::path(self).parent_path().string());
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        std::string dir;
        while (std::getline(list, dir, ';')) {
            if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
            if (!dir.empty()) dirs.push_back(dir);
        }
    }
    for (const std::string& dir : dirs) {
        const std::string candidate = (fs::path(dir) / file).string();
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

std::string how_to_get(const std::string& name) {
    return "put " + name + ".exe beside " + fs::path(program_file()).filename().string() + " or in a folder on PATH";
}

bool run_program(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty()) return false;
    HANDLE ends[2] = {nullptr, nullptr};
    if (output && !make_pipe(ends, 1)) return false;
    const HANDLE process = spawn(argv, nullptr, output ? ends[1] : nullptr);
    if (output) {
        CloseHandle(ends[1]);
        char buffer[4096];
        DWORD n = 0;
        while (process && ReadFile(ends[0], buffer, sizeof buffer, &n, nullptr) && n > 0) output->append(buffer, n);
        CloseHandle(ends[0]);
    }
    return process && wait_ok(process);
}

bool FedProgram::start(const std::vector<std::string>& argv) {
    HANDLE ends[2] = {nullptr, nullptr};
    if (argv.empty() || !make_pipe(ends, 0)) return false;
    const HANDLE process = spawn(argv, ends[0], nullptr);
    CloseHandle(ends[0]);
    if (!process) {
        CloseHandle(ends[1]);
        return false;
    }
    process_ = reinterpret_cast<intptr_t>(process);
    input_ = reinterpret_cast<intptr_t>(ends[1]);
    return true;
}

bool FedProgram::write(const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        DWORD n = 0;
        const DWORD chunk = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
        // A program that stopped reading breaks the pipe: WriteFile fails.
        if (!WriteFile(reinterpret_cast<HANDLE>(input_), p, chunk, &n, nullptr) || n == 0) return false;
        p += n;
        bytes -= n;
    }
    return true;
}

void FedProgram::close_input() {
    if (input_ != -1) CloseHandle(reinterpret_cast<HANDLE>(input_));
    input_ = -1;
}

bool FedProgram::finish() {
    close_input();
    if (process_ == -1) return false;
    const bool ok = wait_ok(reinterpret_cast<HANDLE>(process_));
    process_ = -1;
    return ok;
}

void FedProgram::stop() {
    if (process_ != -1) TerminateProcess(reinterpret_cast<HANDLE>(process_), 1);
    close_input();
    if (process_ != -1) wait_ok(reinterpret_cast<HANDLE>(process_));
    process_ = -1;
}

// --- sound ---

void quiet_sound_library() {}

// A Windows program always has the desktop it was started on.
std::string display_named() { return "the Windows desktop"; }
