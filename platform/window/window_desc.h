#pragma once

// The data a window is built from: its frame, its controls with their kinds,
// places, texts and settings, and its menu. The program describes its window
// with these; the platform builds the widgets.

#include "text.h"
#include "ui.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ControlKind {
    TabControl,
    EditBox,
    Button,
    TransLabel,
    PicBox,
    ListView,
    Timer,
    CommonDlg,
    BrowserArea,
};

struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class TextAlign { Left, Centre };

struct FontDesc
{
    int pixelHeight = 0; // 0: the default font's size
    bool bold = false;
};

// 0xRRGGBB, or kSystemColour for the control's own default.
inline constexpr std::uint32_t kSystemColour = 0xFFFFFFFFu;
inline constexpr std::uint32_t kButtonFaceColour = 0xFFFFFFFEu;

struct EditBoxSettings
{
    bool multiLine = false;
    bool readOnly = false;
    TextAlign align = TextAlign::Left;
    std::uint32_t background = 0xFFFFFF;
};

struct ColumnDesc
{
    Text title;
    int width = 0;
};

struct SaveDialogSettings
{
    Text title;             // empty: the system's default title
    Text filter;            // "label|pattern" pairs
    int selectedFilter = 0; // 0-based
    Text defaultExtension;
    bool overwritePrompt = true;
};

struct ControlDesc
{
    std::string name; // GBK; also the widget's object name
    ControlKind kind{};
    std::string parent; // empty: the window; else a tab control's name
    int page = 0;       // the parent tab control's page
    Rect rect;
    Text text;
    std::uint32_t textColour = kSystemColour;
    FontDesc font;
    EditBoxSettings edit;
    std::vector<Text> pages;         // tab control
    std::vector<ColumnDesc> columns; // list
    ByteBlock picture;               // picture box: PNG bytes
    int intervalMs = 0;              // timer
    SaveDialogSettings dialog;
    BrowserAreaSettings browser;
};

struct MenuItemDesc
{
    std::string name;
    Text text;
    int level = 0; // 0: the top item
    bool visible = true;
};

struct WindowDesc
{
    std::string name;
    Text title;
    int outerWidth = 0;
    int outerHeight = 0;
    bool escCloses = true;
    ByteBlock icon; // PNG bytes
    std::vector<ControlDesc> controls;
    std::vector<MenuItemDesc> menu;
};
