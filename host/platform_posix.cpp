// The platform's functions on POSIX systems (Linux).
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "host/platform.h"
#include "host/stop_signal.h"

extern char** environ;

namespace fs = std::filesystem;

// --- the program's entry ---

void begin_console() {}
int end_console(int code, const char*) { return code; }

std::string program_file() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// --- stop signals ---

namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void on_stop_signal(int signal) { received = signal; }

}  // namespace

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() { return received; }

// --- memory ---

#ifdef __EMSCRIPTEN__
// Anonymous maps are emulated by clearing the whole block at once: the
// stack's blocks are cleared as they are handed out instead.
void* allocate_arena(size_t size, bool& zeroed) {
    zeroed = false;
    return std::aligned_alloc(4096, size);
}
void free_arena(void* arena, size_t) { std::free(arena); }
#else
void* allocate_arena(size_t size, bool& zeroed) {
    void* arena = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    zeroed = arena != MAP_FAILED;
    return arena == MAP_FAILED ? nullptr : arena;
}
void free_arena(void* arena, size_t size) { munmap(arena, size); }
#endif

// --- files ---

size_t drive_prefix_length(const std::string&) { return 0; }

bool folder_writable(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }
bool file_writable(const std::string& file) { return access(file.c_str(), W_OK) == 0; }

std::string make_unique_file(const std::string& stem, const std::string& suffix, bool shared) {
    std::string name = stem + "XXXXXX" + suffix;
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    // mkstemps makes it private; a shared one gets what any new file would.
    if (shared) {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    return name;
}

bool error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

// --- other programs ---

namespace {

std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
    std::vector<char*> p;
    for (const std::string& a : argv) p.push_back(const_cast<char*>(a.c_str()));
    p.push_back(nullptr);
    return p;
}

// Starts a program with `stdin_fd` (if >= 0) as its standard input and
// `stdout_fd` (if >= 0) as its standard output; -1 on failure. It gets a
// process group of its own, so that a Ctrl-C on the terminal reaches only
// us, and we finish what it makes.
int spawn(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd, int close_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args = argv_pointers(argv);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

bool wait_ok(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = (fs::path(dir) / name).string();
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

std::string how_to_get(const std::string& name) { return "apt-get install " + name; }

bool run_program(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty()) return false;
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0) return false;
    const int pid = spawn(argv, -1, output ? fds[1] : -1, output ? fds[0] : -1);
    if (output) {
        close(fds[1]);
        if (pid >= 0) {
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n > 0) output->append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR) break;
            }
        }
        close(fds[0]);
    }
    return pid >= 0 && wait_ok(pid);
}

bool FedProgram::start(const std::vector<std::string>& argv) {
    // A socket rather than a pipe: send() with MSG_NOSIGNAL reports a
    // program that died instead of killing us with SIGPIPE.
    int fds[2];
    if (argv.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const int pid = spawn(argv, fds[0], -1, fds[1]);
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return false;
    }
    process_ = pid;
    input_ = fds[1];
    return true;
}

bool FedProgram::write(const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = send(static_cast<int>(input_), p, bytes, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            bytes -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

void FedProgram::close_input() {
    if (input_ >= 0) close(static_cast<int>(input_));
    input_ = -1;
}

bool FedProgram::finish() {
    close_input();
    if (process_ < 0) return false;
    const bool ok = wait_ok(static_cast<pid_t>(process_));
    process_ = -1;
    return ok;
}

void FedProgram::stop() {
    if (process_ >= 0) kill(static_cast<pid_t>(process_), SIGTERM);
    close_input();
    if (process_ >= 0) wait_ok(static_cast<pid_t>(process_));
    process_ = -1;
}

// --- sound ---

namespace {

extern "C" void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// SDL loads ALSA itself, so its error handler is set through the same
// library, if it is there.
void quiet_sound_library() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignore_alsa_message);
}

std::string display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return std::string(name) + "=" + v;
    }
    return {};
}

std::string missing_program_parts() { return {}; }

// The window's icon is the back end's to set.
bool window_icon_from_program_file() { return false; }

// --- data ---

#ifndef SELVA_LUMEN_DATA_FOLDER
#define SELVA_LUMEN_DATA_FOLDER "selva-lumen"
#endif

// An installed tree moved as a whole: bin/selva-lumen beside share/selva-lumen.
std::string moved_tree_data_dir(const std::string& exe_dir) {
    return (fs::path(exe_dir) / ".." / "share" / SELVA_LUMEN_DATA_FOLDER).string();
}
