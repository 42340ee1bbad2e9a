// What POSIX systems and Windows do differently, each behind one small
// function: host/platform_posix.cpp and host/platform_windows.cpp implement
// them, and the build takes the one for its target. (Ctrl-C and the other
// stop signals are in host/stop_signal.h, implemented there too.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// What keeps the program from starting, said so that its user knows what to
// do ("" when nothing does): on Windows, libxmp.dll that cannot be loaded
// from the program's folder (a program opened from inside its zip, alone).
std::string missing_program_parts();

// --- memory ---

// The allocation stack's memory: `size` bytes (a multiple of 4 KiB) at a
// 4 KiB boundary, nullptr when there are none; given back by free_arena.
// `zeroed` tells whether they read 0 before anything writes them (pages the
// system zeroes as they are first touched), so that the stack need clear only
// what it handed out before.
void* allocate_arena(size_t size, bool& zeroed);
void free_arena(void* arena, size_t size);

// --- files ---

// A file name as the program's strings hold it (UTF-8) as a path. A plain
// string would be read in the C library's locale on Windows, which spells no
// UTF-8; elsewhere the bytes stay as they are.
inline std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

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

// Whether the system gives the window its icons from the program's file at
// the sizes it shows them (Windows: the exe's icon resource), so that the back
// end sets none.
bool window_icon_from_program_file();

// --- data ---

// Where the data of an installed tree moved as a whole lies, seen from the
// program's folder; "" where the system has no such layout.
std::string moved_tree_data_dir(const std::string& exe_dir);

// --- sound ---

// Quiets the sound library's own messages while SDL probes for devices (ALSA
// prints a line for every device it fails to open).
void quiet_sound_library();
