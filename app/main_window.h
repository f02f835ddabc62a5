#pragma once

// The program's one window: its description, its controls under their names,
// and the binding of their events to the handlers.

#include "ui.h"
#include "window_builder.h"
#include "window_desc.h"

#include <memory>

WindowDesc MainWindowDescription();

struct MainWindow
{
    explicit MainWindow(std::unique_ptr<BuiltWindow> built);

    std::unique_ptr<BuiltWindow> built;
    Window &window;

    TabControl &选择夹1;
    TabControl &选择夹2;

    // The open page.
    Label &透明标签3;
    EditBox &编辑框_探测格式;
    Label &透明标签1;
    EditBox &编辑框_url;
    Button &按钮_打开;
    BrowserArea &水星领航员1;

    // The regular results page.
    Label &透明标签2;
    Label &透明标签_常规数量;
    Button &按钮_常规结果导出;
    ListView &超级列表框_筛选结果;
    CommonDlg &通用对话框1;

    // The other results page.
    Label &透明标签5;
    Label &透明标签_其他数量;
    Timer &时钟1;
    ListView &超级列表框_其他结果;
    Button &按钮_其他结果导出;

    // The about and disclaimer pages.
    Label &透明标签6;
    Label &透明标签4;
    PicBox &图片框2;
    PicBox &图片框1;
    EditBox &编辑框1;
    EditBox &编辑框2;
};

// Builds the window hidden with every control, binds every event, and runs
// its created event. The caller shows it unless the program was ended.
std::unique_ptr<MainWindow> BuildMainWindow();
