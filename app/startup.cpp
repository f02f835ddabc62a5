#include "startup.h"

#include "dialogs.h"
#include "embedded_skin.h"
#include "files.h"
#include "main_window.h"
#include "pack.h"
#include "process.h"
#include "program.h"
#include "skin.h"

#include <chrono>

Text AppDirectory;

namespace {

constexpr const char *kDefaultFilter = "jpg|png|mp4";
constexpr const char *kStartupMessage = "配置文件不完整，程序退出";
constexpr int kDirectoryAttribute = 16;
// How long the engine's shut-down may go on once the window is gone.
constexpr std::chrono::seconds kLongestEnd{3};

void mainModuleInitBody() {}
void skinModuleInitBody() {}

// The box returns at once; the program ends when the user has closed it,
// with its window never shown.
void endWithStartupMessage()
{
    ShowMessageBox(kStartupMessage, 0);
    EndProgram(0);
}

Text configPath(const char *tail)
{
    return AppDirectory + tail;
}

// Releases the values that live for the whole run, however the run ends.
struct ExitCleanup
{
    ~ExitCleanup()
    {
        AppDirectory.clear();
        SkinLibraryPath.clear();
    }
};

} // namespace

int InitMainModule()
{
    mainModuleInitBody();
    return 0;
}

int InitSkinModule()
{
    LocateSkinLibrary("");
    skinModuleInitBody();
    return 0;
}

bool IsDirectoryPath(const Text &path)
{
    return PathIsDirectory(path) == kDirectoryAttribute;
}

void OnMainWindowCreated(MainWindow &window)
{
    AppDirectory = GetRunDirectory();
    if (!CheckFileExists(configPath("/config/SkinH_EL.dll"))) {
        endWithStartupMessage();
        return;
    }
    if (!IsDirectoryPath(configPath("/config/cef"))) {
        endWithStartupMessage();
        return;
    }
    LocateSkinLibrary(configPath("/config/SkinH_EL.dll"));
    AttachSkinResource(EmbeddedSkin());
    if (CheckFileExists(configPath("/config/config.txt")))
        EditSetText(window.编辑框_探测格式,
                    ConvertToText(ReadWholeFile(configPath("/config/config.txt"))));
    else
        EditSetText(window.编辑框_探测格式, kDefaultFilter);
    AppTerminateProcess("Vadida.exe");
    window.水星领航员1.framePath = configPath("/config/cef");
    PackStartEngine(window.水星领航员1);
}

void OnMainWindowDestroy(MainWindow &window)
{
    PackQuitEngine();
    WriteWholeFile(configPath("/config/config.txt"),
                   ConvertToBytes(EditGetText(window.编辑框_探测格式)));
}

int RunProgram(int argc, char **argv)
{
    const Application application(argc, argv);
    const ExitCleanup cleanup;
    InitMainModule();
    InitSkinModule();
    const std::unique_ptr<MainWindow> window = BuildMainWindow();
    if (const auto code = ProgramEndCode()) {
        RunMessageLoopWhileMessagesShow();
        return *code;
    }
    ShowWindow(window->window);
    RunMessageLoop();
    // The window is gone, the engine told to quit and the filter saved: what
    // follows may wait on lookups that nothing can cancel, so it is bounded.
    EndProcessWithin(kLongestEnd);
    return 0;
}
