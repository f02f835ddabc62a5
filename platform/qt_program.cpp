#include "program.h"

#include <QApplication>

#include <memory>

namespace {

std::optional<int> &endCode()
{
    static std::optional<int> code;
    return code;
}

} // namespace

void InitApplication(int &argc, char **argv)
{
    if (QCoreApplication::instance())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Lives until the process ends: widgets of the run refer to it.
    static std::unique_ptr<QApplication> application = std::make_unique<QApplication>(argc, argv);
}

int RunMessageLoop() { return QApplication::exec(); }

void EndProgram(int code) { endCode() = code; }

std::optional<int> ProgramEndCode() { return endCode(); }

void ResetProgramEnd() { endCode().reset(); }
