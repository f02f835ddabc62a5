// Exports a list of 100,000 captured rows to a new file and prints the time
// from the click to the export's message, the save dialog answered at once.
//
// Runs on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen build/bench/bench_export

#include "dialogs.h"
#include "files.h"
#include "list_export.h"
#include "main_window.h"
#include "process.h"
#include "qt_dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000;

Text address(int i)
{
    char url[96];
    std::snprintf(url, sizeof url, "http://127.0.0.1:8080/media/%06d/picture-%d.jpg?w=%d", i, i,
                  i % 640);
    return url;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir temp;
    const fs::path dir = temp.path().toStdString();
    fs::create_directories(dir / "config" / "cef");
    std::ofstream(dir / "config" / "SkinH_EL.dll");
    SetRunDirectoryForTest(dir.string());
    SetTerminateProcessHookForTest([](const Text &) { return false; });
    bool saved = false;
    SetMessageBoxHandlerForTest([&saved](const MessageBoxCall &call) {
        saved = call.text == "保存成功！";
        return 0;
    });
    const Text target = (dir / "export.txt").string();
    SetSaveDialogDriverForTest([&](QFileDialog &dialog) {
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(target)));
        return true;
    });

    auto window = BuildMainWindow();
    ListView &list = window->超级列表框_筛选结果;
    for (int i = 0; i < kRows; ++i) {
        const int row = ListInsertRow(list, address(i));
        ListSetCellText(list, row, 1, "jpg");
        ListSetCellText(list, row, 2, ConvertToText(i * 37));
    }

    const auto start = std::chrono::steady_clock::now();
    OnExportFilteredClick(*window);
    // The dialog opens and the click's handler returns; the dialog is answered
    // from the event loop, and the export runs when it closes.
    const auto giveUp = start + std::chrono::seconds(60);
    while (!saved && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const auto end = std::chrono::steady_clock::now();
    if (!saved) {
        std::fprintf(stderr, "the export did not end with its message\n");
        return 1;
    }

    std::printf("exported %d rows (%ju bytes) in %.1f ms\n", kRows,
                static_cast<std::uintmax_t>(fs::file_size(target)),
                std::chrono::duration<double, std::milli>(end - start).count());
    window.reset();
    return 0;
}
