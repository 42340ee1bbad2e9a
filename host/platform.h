// What POSIX systems and Windows do differently, each behind one small
// function: host/platform_posix.cpp and host/platform_windows.cpp implement
// them, and the build takes the one for its target. (Ctrl-C and the other
// stop signals are in host/stop_signal.h, implemented there too.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- the program's entry ---

// Before anything is said: the standard streams as the system's users expect
// them. On Windows (a program without a console window of its own) that is
// the console it was started from, if any, and otherwise a record of what is
// said, shown by end_console() if the program fails; LF line ends either way.
void begin_console();
// The program ends with `code`: on Windows without a console, a failure
// shows what was said in a message box titled `title`. Returns `code`.
int end_console(int code, const char* title);

// The running program's own file, "" when the system does not say.
std::string program_file();

// --- memory ---

// `size` bytes at a multiple of `alignment` (a power of two that divides
// `size`), nullptr when there are none; given back by free_aligned.
void* allocate_aligned(size_t alignment, size_t size);
void free_aligned(void* block);

// --- files ---

// The length of the drive or volume name that begins `path` ("C:"), 0 if none:
// a colon in it separates nothing.
size_t drive_prefix_length(const std::string& path);
// Whether new files can be made in folder `dir` (errno says why not).
bool folder_writable(const std::string& dir);
// Whether the existing file `file` can be replaced (errno says why not).
bool file_writable(const std::string& file);
// Makes a new empty file named `stem` + six random characters + `suffix`,
// never one that exists, and returns its name ("" with errno set when it
// cannot). `shared`: with the access any new file gets; otherwise private.
std::string make_unique_file(const std::string& stem, const std::string& suffix, bool shared);
// Whether the standard error is a terminal (a console on Windows).
bool error_is_terminal();

// --- other programs ---

// The path of the program `name` (Windows: `name`.exe, in the program's own
// folder or on PATH; elsewhere on PATH), "" if there is none.
std::string find_program(const std::string& name);

// How a user of this system gets the program `name` that find_program did
// not find ("apt-get install ffmpeg").
std::string how_to_get(const std::string& name);

// Runs a program with its arguments (no shell) and waits for it; its
// standard output goes to `output` when given. True when it exits with 0.
bool run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

// A program started without a shell whose standard input we write, out of
// reach of the Ctrl-C (or the console's closing) that stops us, so that we
// can finish what it makes.
class FedProgram {
public:
    FedProgram() = default;
    ~FedProgram() { stop(); }
    FedProgram(const FedProgram&) = delete;
    FedProgram& operator=(const FedProgram&) = delete;

    // False when it cannot be started.
    bool start(const std::vector<std::string>& argv);
    bool running() const { return process_ != -1; }
    // Writes all of `bytes`; false when the program no longer takes them.
    bool write(const void* data, size_t bytes);
    // Closes its input and waits for it: true when it exits with 0.
    bool finish();
    // Ends it at once, if it runs, and waits for it.
    void stop();

private:
    void close_input();

    intptr_t process_ = -1;  // a process id or handle
    intptr_t input_ = -1;    // a descriptor or handle
};

// --- the display ---

// The display a window would open on, as its user would name it
// ("DISPLAY=:0"); "" when none is named (then a window is not even tried).
std::string display_named();

// --- sound ---

// Quiets the sound library's own messages while SDL probes for devices (ALSA
// prints a line for every device it fails to open).
void quiet_sound_library();
