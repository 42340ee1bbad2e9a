// The platform's functions on Windows (the console and the start are in
// platform_windows_console.cpp). Strings are in the active code page, as the
// C runtime and the command line give them: UTF-8 by the manifest.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "host/platform.h"

namespace fs = std::filesystem;

namespace {

// The active code page's string of a wide one; false when a character has none.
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

// The errno of a file function's failure, so that strerror gives its reason.
int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EACCES;
    }
}

}  // namespace

// --- the program's entry ---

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

// --- memory ---

// Committed pages read 0 (the system zeroes each as it is first touched), at
// a 64 KiB boundary.
void* allocate_arena(size_t size, bool& zeroed) {
    void* arena = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    zeroed = arena != nullptr;
    return arena;
}
void free_arena(void* arena, size_t) { VirtualFree(arena, 0, MEM_RELEASE); }

// --- files ---

size_t drive_prefix_length(const std::string& path) {
    const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':' ? 2 : 0;
}

bool folder_writable(const std::string& dir) {
    // Windows grants by lists that access() does not read: a file made and
    // removed at once says.
    const std::string probe = make_unique_file((path_of(dir) / ".write-test-").string(), "", false);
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
    errno = errno_of(GetLastError());
    return {};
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
    const std::string program = path_of(argv[0]).has_parent_path() ? argv[0] : find_program(argv[0]);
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
    const std::string file = path_of(name).has_extension() ? name : name + ".exe";
    std::vector<std::string> dirs;
    // Beside the program first, where a Windows user puts what it needs.
    const std::string self = program_file();
    if (!self.empty()) dirs.push_back(path_of(self).parent_path().string());
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        std::string dir;
        while (std::getline(list, dir, ';')) {
            if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
            if (!dir.empty()) dirs.push_back(dir);
        }
    }
    for (const std::string& dir : dirs) {
        const std::string candidate = (path_of(dir) / path_of(file)).string();
        std::error_code ec;
        if (fs::is_regular_file(path_of(candidate), ec)) return candidate;
    }
    return {};
}

std::string how_to_get(const std::string& name) {
    return "put " + name + ".exe beside " + path_of(program_file()).filename().string() + " or in a folder on PATH";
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

// The window class takes the exe's first icon at the small and large sizes
// of the display; an icon set on the window would replace both by one.
bool window_icon_from_program_file() { return true; }

// --- data ---

// Unpacked or installed, the data is beside the program: no other layout.
std::string moved_tree_data_dir(const std::string&) { return {}; }
