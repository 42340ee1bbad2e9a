// console_events FILE EVENT PROGRAM [ARGUMENT...]: runs PROGRAM as a process
// of this console, as a Command Prompt would (its standard streams ours),
// sends the console EVENT (c for Ctrl-C, break for Ctrl-Break) once FILE
// exists (something PROGRAM makes along the way) and exits with PROGRAM's
// exit code. Built and run under wine by tests/windows/wine-test.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static BOOL WINAPI let_pass(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: console_events FILE c|break PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const DWORD event = strcmp(argv[2], "break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    char line[32768] = "";
    for (int i = 3; i < argc; ++i) {
        strcat(line, i > 3 ? " \"" : "\"");
        strcat(line, argv[i]);
        strcat(line, "\"");
    }
    // A console of its own (under wine a process started from a shell has
    // none), while the program keeps our standard streams.
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD listed;
    if (!GetConsoleProcessList(&listed, 1)) {
        FreeConsole();
        AllocConsole();
    }
    // The event reaches every process of the console: this one lets it pass
    // (a handler, not the ignore flag, which the program would inherit).
    SetConsoleCtrlHandler(let_pass, TRUE);
    STARTUPINFOA start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
        fprintf(stderr, "console_events: cannot start %s (error %lu)\n", argv[3], GetLastError());
        return 2;
    }
    // Polled for a minute at most.
    for (int i = 0; i < 6000; ++i) {
        if (WaitForSingleObject(process.hProcess, 10) != WAIT_TIMEOUT) break;
        if (GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES) {
            GenerateConsoleCtrlEvent(event, 0);
            break;
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return (int)code;
}
