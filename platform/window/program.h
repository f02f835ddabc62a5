#pragma once

// The application object, its message loop and the end of the program.

#include <chrono>
#include <memory>
#include <optional>

// The application object for the run; it must outlive every window. Shared
// GL contexts are switched on first: the browser engine, loaded later, needs
// them. Where an application object exists already, this adds nothing.
class Application
{
public:
    Application(int &argc, char **argv);
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

private:
    struct Instance;
    std::unique_ptr<Instance> m_instance;
};

// Runs the message loop until no window of the program is left.
int RunMessageLoop();

// Bounds what is left of the program's end: once `limit` has passed, the
// process ends with exit code 0 whatever still runs. Meant for after the
// message loop, when the window is gone, the filter saved and the engine told
// to quit: the engine's shut-down may still wait for name lookups of the
// system resolver, which nothing can cancel, for minutes.
void EndProcessWithin(std::chrono::milliseconds limit);

// Ends the program with `code`: the caller returns at once, no event of the
// window is raised any more, the window is never shown, and the start-up
// sequence ends with this code.
void EndProgram(int code);
// The code given to EndProgram; empty while the program runs on.
std::optional<int> ProgramEndCode();
// Forgets an earlier EndProgram (tests start the program several times).
void ResetProgramEndForTest();
