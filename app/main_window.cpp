/*
 * Describes the window as data, builds it and wires its events. MainWindowDescription lists every
 * control with its parent tab control, page and rectangle, using small helpers that fill a
 * ControlDesc. BuildWindow makes the controls, the MainWindow constructor binds a typed reference
 * to each by name, and bindEvents attaches the handlers listed in kBindings. BuildMainWindow runs
 * these steps in that order and raises the created event last, so the startup handler finds every
 * control and binding in place.
 */
#include "main_window.h"

#include "about_page.h"
#include "browser_area.h"
#include "capture.h"
#include "list_export.h"
#include "result_columns.h"
#include "row_commands.h"
#include "size_sort.h"
#include "startup.h"

namespace {

constexpr const char *kMainWindowName = "MainWindow";
constexpr std::uint32_t kRed = 0xFF0000;

// Fills the fields every control shares; the helpers below start from this and set only what their
// kind adds.
ControlDesc control(std::string name, ControlKind kind, std::string parent, int page, Rect rect,
                    Text text = {})
{
    ControlDesc desc;
    desc.name = std::move(name);
    desc.kind = kind;
    desc.parent = std::move(parent);
    desc.page = page;
    desc.rect = rect;
    desc.text = std::move(text);
    return desc;
}

ControlDesc tabControl(std::string name, std::string parent, int page, Rect rect,
                       std::vector<Text> pages)
{
    ControlDesc desc =
        control(std::move(name), ControlKind::TabControl, std::move(parent), page, rect);
    desc.pages = std::move(pages);
    return desc;
}

ControlDesc label(std::string name, std::string parent, int page, Rect rect, Text text)
{
    return control(std::move(name), ControlKind::TransLabel, std::move(parent), page, rect,
                   std::move(text));
}

// Every caption of this kind sits on 选择夹1 (the about page in both uses here) and is drawn in kRed
// with the same font settings as aboutText.
ControlDesc redCaption(std::string name, int page, Rect rect, Text text)
{
    ControlDesc desc = label(std::move(name), "选择夹1", page, rect, std::move(text));
    desc.textColour = kRed;
    desc.font = {21, true};
    return desc;
}

// Single-line boxes all sit on page 0 of 选择夹1, the open page.
ControlDesc singleLineBox(std::string name, Rect rect, Text text = {})
{
    return control(std::move(name), ControlKind::EditBox, "选择夹1", 0, rect, std::move(text));
}

ControlDesc button(std::string name, std::string parent, int page, Rect rect, Text text)
{
    return control(std::move(name), ControlKind::Button, std::move(parent), page, rect,
                   std::move(text));
}

// Result lists always sit on 选择夹2; each ResultColumn gives one header with its title and width, in
// table order.
ControlDesc listView(std::string name, int page, Rect rect, std::span<const ResultColumn> columns)
{
    ControlDesc desc = control(std::move(name), ControlKind::ListView, "选择夹2", page, rect);
    for (const ResultColumn &column : columns)
        desc.columns.push_back({column.title, column.width});
    return desc;
}

// Pictures always go on page 2 of 选择夹1, the about page; the PNG bytes are moved into the
// description.
ControlDesc picture(std::string name, Rect rect, ByteBlock png)
{
    ControlDesc desc = control(std::move(name), ControlKind::PicBox, "选择夹1", 2, rect);
    desc.picture = std::move(png);
    return desc;
}

ControlDesc aboutText()
{
    ControlDesc desc =
        control("编辑框1", ControlKind::EditBox, "选择夹1", 2, {27, 323, 800, 144}, AboutText());
    desc.edit = {true, true, TextAlign::Centre, kButtonFaceColour};
    desc.font = {21, true};
    return desc;
}

ControlDesc disclaimerText()
{
    ControlDesc desc = control("编辑框2", ControlKind::EditBox, "选择夹1", 3, {17, 35, 824, 424},
                               DisclaimerText());
    desc.edit = {true, false, TextAlign::Left, 0xFFFFFF};
    desc.font = {16, true};
    return desc;
}

// The filter pairs a description and a pattern with "|"; index 0 picks that single pair.
ControlDesc saveDialog()
{
    ControlDesc desc = control("通用对话框1", ControlKind::CommonDlg, "选择夹2", 0, {});
    desc.dialog.filter = "文本文件（*.txt）|*.txt";
    desc.dialog.selectedFilter = 0;
    desc.dialog.defaultExtension = "*.txt";
    desc.dialog.overwritePrompt = true;
    return desc;
}

// Every 500 ms its tick refreshes the two count labels through OnCountTimerTick, so the counts can
// trail the lists by up to one interval.
ControlDesc countTimer()
{
    ControlDesc desc = control("时钟1", ControlKind::Timer, "选择夹2", 1, {});
    desc.intervalMs = 500;
    return desc;
}

ControlDesc browserArea()
{
    ControlDesc desc =
        control("水星领航员1", ControlKind::BrowserArea, "选择夹1", 0, {3, 75, 848, 376});
    desc.browser.border = 0;
    desc.browser.javascript = 1;
    desc.browser.plugins = 1;
    desc.browser.crossOrigin = 0;
    desc.browser.imageLoading = 0;
    desc.browser.webgl = 0;
    return desc;
}

// The names must match the 菜单_ rows of kBindings; 菜单 and 菜单_排序 have no binding, so only the other
// items run handlers.
std::vector<MenuItemDesc> popupMenu()
{
    return {
        {"菜单", "菜单", 0, false},         {"菜单_打开", "打开", 1, true},
        {"菜单_复制", "复制", 1, true},     {"菜单_删除", "删除", 1, true},
        {"菜单_排序", "排序", 1, true},     {"菜单_大到小", "大到小", 2, true},
        {"菜单_小到大", "小到大", 2, true},
    };
}

// A handler bound to one event of one control. An urgent event would pull the
// page out from under a capture that waits for a size request: it cuts that
// request short and takes effect once the capture has returned.
struct Binding
{
    // Must name a control of MainWindowDescription, since bindEvents dereferences what find
    // returns.
    const char *control;
    EventKind event;
    EventResult (*handler)(MainWindow &, const EventArgs &);
    // Null for most events; only Open's click and the URL box's key-down set it.
    bool (*urgent)(MainWindow &, const EventArgs &) = nullptr;
};

bool openWillLoad(MainWindow &window, const EventArgs &)
{
    return OpenWillLoad(window);
}

// Only Enter is urgent; other keys in the URL box are handled without cutting a size request
// short.
bool enterWillLoad(MainWindow &window, const EventArgs &args)
{
    return args.keyCode == kEnterKey && OpenWillLoad(window);
}

// These adapters take the handler as a template argument. Each instance is then a plain function
// pointer that fits Binding and passes on only the arguments that handler needs.
template <void (*Handler)(MainWindow &)>
EventResult noArguments(MainWindow &window, const EventArgs &)
{
    Handler(window);
    return NoResult;
}

template <void (*Handler)(MainWindow &, int, int, int)>
EventResult pointerArguments(MainWindow &window, const EventArgs &args)
{
    Handler(window, args.x, args.y, args.modifiers);
    return NoResult;
}

template <void (*Handler)(MainWindow &, int)>
EventResult columnArgument(MainWindow &window, const EventArgs &args)
{
    Handler(window, args.column);
    return NoResult;
}

// Key-down needs both the key code and the modifiers, which no template adapter passes.
EventResult urlBoxKeyDown(MainWindow &window, const EventArgs &args)
{
    OnUrlBoxKeyDown(window, args.keyCode, args.modifiers);
    return NoResult;
}

// These dereference the pointers in EventArgs, so the engine must fill them for these events.
EventResult browserCreated(MainWindow &window, const EventArgs &args)
{
    OnBrowserCreated(window, *args.browser);
    return NoResult;
}

EventResult resourceLoadStart(MainWindow &window, const EventArgs &args)
{
    OnResourceRequest(window, *args.browser, *args.frame, *args.request, *args.copyData);
    return NoResult;
}

// One row per control and event; the two rows with an urgency predicate are the ones that can
// start a page load.
const Binding kBindings[] = {
    {kMainWindowName, EventKind::Created, noArguments<OnMainWindowCreated>},
    {kMainWindowName, EventKind::Destroy, noArguments<OnMainWindowDestroy>},
    {"编辑框_url", EventKind::KeyDown, urlBoxKeyDown, enterWillLoad},
    {"编辑框_url", EventKind::DoubleClick, pointerArguments<OnUrlBoxDoubleClick>},
    {"按钮_打开", EventKind::Clicked, noArguments<OnOpenButtonClick>, openWillLoad},
    {"水星领航员1", EventKind::EngineReady, noArguments<OnEngineReady>},
    {"水星领航员1", EventKind::BrowserCreated, browserCreated},
    {"水星领航员1", EventKind::ResourceLoadStart, resourceLoadStart},
    {"按钮_常规结果导出", EventKind::Clicked, noArguments<OnExportFilteredClick>},
    {"超级列表框_筛选结果", EventKind::RightButtonDown,
     pointerArguments<OnFilteredListRightButtonDown>},
    {"超级列表框_筛选结果", EventKind::HeaderClicked, columnArgument<OnFilteredListHeaderClick>},
    {"超级列表框_筛选结果", EventKind::DoubleClick, pointerArguments<OnFilteredListDoubleClick>},
    {"时钟1", EventKind::Tick, noArguments<OnCountTimerTick>},
    {"超级列表框_其他结果", EventKind::HeaderClicked, columnArgument<OnOtherListHeaderClick>},
    {"超级列表框_其他结果", EventKind::RightButtonDown,
     pointerArguments<OnOtherListRightButtonDown>},
    {"超级列表框_其他结果", EventKind::DoubleClick, pointerArguments<OnOtherListDoubleClick>},
    {"按钮_其他结果导出", EventKind::Clicked, noArguments<OnExportOtherClick>},
    {"菜单_打开", EventKind::MenuChosen, noArguments<OnOpenMenu>},
    {"菜单_复制", EventKind::MenuChosen, noArguments<OnCopyMenu>},
    {"菜单_删除", EventKind::MenuChosen, noArguments<OnDeleteMenu>},
    {"菜单_大到小", EventKind::MenuChosen, noArguments<OnSortDescendingMenu>},
    {"菜单_小到大", EventKind::MenuChosen, noArguments<OnSortAscendingMenu>},
};

// Each lambda captures the window by reference. That reference stays valid while the MainWindow
// lives, since it owns the built controls the events are bound to.
void bindEvents(MainWindow &window)
{
    for (const Binding &binding : kBindings) {
        Control *control = window.built->find(binding.control);
        auto *handler = binding.handler;
        EventUrgency urgency;
        // Rows without a predicate leave the urgency empty.
        if (auto *urgent = binding.urgent)
            urgency = [&window, urgent](const EventArgs &args) { return urgent(window, args); };
        BindEvent(
            *control, binding.event,
            [&window, handler](const EventArgs &args) { return handler(window, args); },
            std::move(urgency));
    }
}

} // namespace

// Page numbers index the tab titles. On 选择夹1, 0 is the open page, 1 holds 选择夹2 with the results, 2
// is about and 3 the disclaimer; on 选择夹2, 0 is the regular results and 1 the other results.
WindowDesc MainWindowDescription()
{
    WindowDesc desc;
    desc.name = kMainWindowName;
    desc.title = "Norvask v1.0    build:2019.10.28";
    desc.outerWidth = 876;
    desc.outerHeight = 526;
    desc.escCloses = true;
    desc.icon = ProgramIcon();
    // Each tab control comes before the controls placed on it; 选择夹2 itself sits on page 1 of 选择夹1.
    desc.controls = {
        tabControl("选择夹1", "", 0, {5, 5, 859, 475},
                   {"1、打开网址", "2、筛选结果", "关于", "免责声明"}),
        tabControl("选择夹2", "选择夹1", 1, {1, 26, 857, 448}, {"常规结果", "其他结果"}),
        // The open page.
        label("透明标签3", "选择夹1", 0, {12, 37, 163, 35}, "设置筛选格式(\"|\"符号隔开)："),
        singleLineBox("编辑框_探测格式", {176, 41, 152, 24}),
        label("透明标签1", "选择夹1", 0, {366, 34, 40, 40}, "网址："),
        singleLineBox("编辑框_url", {406, 41, 357, 24}, StartPageAddress),
        button("按钮_打开", "选择夹1", 0, {767, 36, 80, 32}, "打开"),
        browserArea(),
        // The regular results page.
        label("透明标签2", "选择夹2", 0, {8, 37, 66, 40}, "当前数量："),
        label("透明标签_常规数量", "选择夹2", 0, {70, 38, 66, 40}, "0"),
        button("按钮_常规结果导出", "选择夹2", 0, {778, 32, 69, 32}, "导出"),
        listView("超级列表框_筛选结果", 0, {8, 70, 840, 368}, kFilteredColumns),
        saveDialog(),
        // The other results page.
        label("透明标签5", "选择夹2", 1, {10, 39, 66, 40}, "当前数量："),
        label("透明标签_其他数量", "选择夹2", 1, {72, 40, 66, 40}, "0"),
        countTimer(),
        listView("超级列表框_其他结果", 1, {8, 73, 840, 368}, kOtherColumns),
        button("按钮_其他结果导出", "选择夹2", 1, {778, 34, 69, 32}, "导出"),
        // The about page.
        redCaption("透明标签6", 2, {9, 30, 107, 40}, "关于我："),
        redCaption("透明标签4", 2, {436, 30, 107, 40}, DonationCaption()),
        picture("图片框2", {95, 26, 256, 284}, AboutPicture()),
        picture("图片框1", {540, 31, 259, 260}, DonationPicture()),
        aboutText(),
        // The disclaimer page.
        disclaimerText(),
    };
    desc.menu = popupMenu();
    return desc;
}

// built is declared first, so it is initialised before the references that call into it; each get
// must find its name with the matching control type.
MainWindow::MainWindow(std::unique_ptr<BuiltWindow> window)
    : built(std::move(window)), window(built->window()), 选择夹1(built->get<TabControl>("选择夹1")),
      选择夹2(built->get<TabControl>("选择夹2")), 透明标签3(built->get<Label>("透明标签3")),
      编辑框_探测格式(built->get<EditBox>("编辑框_探测格式")),
      透明标签1(built->get<Label>("透明标签1")), 编辑框_url(built->get<EditBox>("编辑框_url")),
      按钮_打开(built->get<Button>("按钮_打开")),
      水星领航员1(built->get<BrowserArea>("水星领航员1")),
      透明标签2(built->get<Label>("透明标签2")),
      透明标签_常规数量(built->get<Label>("透明标签_常规数量")),
      按钮_常规结果导出(built->get<Button>("按钮_常规结果导出")),
      超级列表框_筛选结果(built->get<ListView>("超级列表框_筛选结果")),
      通用对话框1(built->get<CommonDlg>("通用对话框1")), 透明标签5(built->get<Label>("透明标签5")),
      透明标签_其他数量(built->get<Label>("透明标签_其他数量")), 时钟1(built->get<Timer>("时钟1")),
      超级列表框_其他结果(built->get<ListView>("超级列表框_其他结果")),
      按钮_其他结果导出(built->get<Button>("按钮_其他结果导出")),
      透明标签6(built->get<Label>("透明标签6")), 透明标签4(built->get<Label>("透明标签4")),
      图片框2(built->get<PicBox>("图片框2")), 图片框1(built->get<PicBox>("图片框1")),
      编辑框1(built->get<EditBox>("编辑框1")), 编辑框2(built->get<EditBox>("编辑框2"))
{
}

std::unique_ptr<MainWindow> BuildMainWindow()
{
    auto window = std::make_unique<MainWindow>(BuildWindow(MainWindowDescription()));
    bindEvents(*window);
    // Raised only after bindEvents, so the created handler runs through its binding.
    RaiseEvent(window->window, EventKind::Created);
    return window;
}
