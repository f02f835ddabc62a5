/*
 * Creates the Qt application object, runs its message loop, and keeps the code the program was
 * asked to end with, which the window consults.
 */
#include "program.h"

#include <QApplication>
#include <cstdlib>
#include <thread>

namespace {

std::optional<int> &endCode()
{
    static std::optional<int> code;
    return code;
}

} // namespace

struct Application::Instance
{
    Instance(int &argc, char **argv) : application(argc, argv) {}
    QApplication application;
};

Application::Application(int &argc, char **argv)
{
    // An existing application makes this one a no-op, leaving m_instance empty.
    if (QCoreApplication::instance())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    m_instance = std::make_unique<Instance>(argc, argv);
}

Application::~Application() = default;

int RunMessageLoop()
{
    return QApplication::exec();
}

void EndProcessWithin(std::chrono::milliseconds limit)
{
    std::thread([limit] {
        std::this_thread::sleep_for(limit);
        // Ends at once, skipping destructors and atexit handlers.
        std::_Exit(0);
    }).detach();
}

void EndProgram(int code)
{
    endCode() = code;
}

std::optional<int> ProgramEndCode()
{
    return endCode();
}

void ResetProgramEndForTest()
{
    endCode().reset();
}
