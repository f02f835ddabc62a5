#pragma once

// window/: the window and its controls, message boxes and the save dialog, the
// clipboard, and the application object with its message loop, over Qt. It
// uses text/, the codec, and loop/ to raise the controls' events through the
// event gate; of its headers only qt_*.h show Qt.

// The window toolkit as the program's handlers see it: controls named in the
// window description, their events, and the operations on them. Nothing here
// shows Qt; platform/window/qt_*.cpp implement it over Qt Widgets. The pack's
// browser, frame and request are only declared here: pack.h includes this
// header, so this one cannot include pack.h.

#include "text.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class AquaBrowser;
class AquaFrame;
class AquaRequest;

enum class EventKind {
    Created,           // the window: after every control exists, before it is first shown
    Destroy,           // the window: about to be destroyed, controls still exist
    Clicked,           // a button
    KeyDown,           // an edit box: keyCode, modifiers
    DoubleClick,       // an edit box or a list: x, y, modifiers
    RightButtonDown,   // a list: x, y, modifiers
    HeaderClicked,     // a list: column
    Tick,              // a timer
    MenuChosen,        // a menu item
    EngineReady,       // the browser area: 初始化完毕
    BrowserCreated,    // the browser area: 创建完毕, browser
    ResourceLoadStart, // the browser area: 资源载入开始, browser, frame, request, copyData
};

// Modifier state bits of key and mouse events.
inline constexpr int kModifierCtrl = 1;
inline constexpr int kModifierShift = 2;
inline constexpr int kModifierAlt = 4;

struct EventArgs
{
    int keyCode = 0;   // Windows virtual-key code; both Enter keys give 13
    int modifiers = 0; // kModifier* added together
    int x = 0;         // client coordinates of the control
    int y = 0;
    int column = 0; // 0-based clicked column
    AquaBrowser *browser = nullptr;
    AquaFrame *frame = nullptr;
    AquaRequest *request = nullptr;
    bool *copyData = nullptr;
};

// A handler's answer to its event. Only `false` changes anything: it swallows
// a key, or blocks a resource load.
using EventResult = std::optional<bool>;
inline constexpr EventResult NoResult = std::nullopt;
using EventHandler = std::function<EventResult(const EventArgs &)>;

// Whether an event would pull the page or the window out from under a
// resource handler that waits for the network: then it cuts that wait short
// and runs once the handler has returned (see loop/event_gate.h). Asked only while
// such a handler runs or deferred events wait their turn.
using EventUrgency = std::function<bool(const EventArgs &)>;

class Control
{
public:
    explicit Control(std::string name) : m_name(std::move(name)) {}
    virtual ~Control();
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    const std::string &name() const { return m_name; }

    void bind(EventKind event, EventHandler handler, EventUrgency urgent = {})
    {
        m_handlers[event] = {std::move(handler), std::move(urgent)};
    }
    // Runs the bound handler; NoResult when none is bound. An urgent event
    // raised while a resource handler waits runs after it (see loop/event_gate.h);
    // it then gives NoResult too.
    EventResult raise(EventKind event, const EventArgs &args = {});

    virtual bool hasInputFocus() const = 0;

private:
    EventResult run(EventKind event, const EventArgs &args);

    struct Binding
    {
        EventHandler handler;
        EventUrgency urgent;
    };

    std::string m_name;
    std::map<EventKind, Binding> m_handlers;
};

class EditBox : public Control
{
public:
    using Control::Control;
    virtual Text text() const = 0;
    virtual void setText(const Text &text) = 0;
    // -1 selects the whole text and scrolls the caret into view.
    virtual void setSelectionLength(int length) = 0;
};

class Label : public Control
{
public:
    using Control::Control;
    virtual Text caption() const = 0;
    virtual void setCaption(const Text &caption) = 0;
};

class Button : public Control
{
public:
    using Control::Control;
};

class PicBox : public Control
{
public:
    using Control::Control;
};

class TabControl : public Control
{
public:
    using Control::Control;
    virtual int currentPage() const = 0;
    virtual void setCurrentPage(int page) = 0;
};

class Timer : public Control
{
public:
    using Control::Control;
};

// A report-style list. Rows and columns count from 0. Each cell holds a text
// and an image index (-1: none); each row its item data (0 for new rows) and a
// state image (-1: none). Changing a cell never moves its row.
class ListView : public Control
{
public:
    using Control::Control;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    // Inserts a row with its column-0 text; with the ascending sort style the
    // row lands at its sorted place. Returns the row's index.
    virtual int insertRow(const Text &column0) = 0;
    virtual void deleteRow(int row) = 0; // an index naming no row does nothing
    virtual void deleteAllRows() = 0;
    virtual Text cellText(int row, int column) const = 0; // empty when no such cell
    virtual void setCellText(int row, int column, const Text &text) = 0;
    virtual int cellImage(int row, int column) const = 0;
    virtual void setCellImage(int row, int column, int image) = 0;
    virtual std::int32_t rowData(int row) const = 0;
    virtual void setRowData(int row, std::int32_t data) = 0;
    virtual int stateImage(int row) const = 0;
    virtual void setStateImage(int row, int image) = 0;
    virtual int selectedRow() const = 0; // -1 when none
    virtual void setSelectedRow(int row) = 0;
    virtual void ensureVisible(int row) = 0;
    virtual Text columnTitle(int column) const = 0;
    virtual void setColumnTitle(int column, const Text &title) = 0;
    // Between begin and end of an update the view is not redrawn; it is
    // brought up to date once at the end.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
};

// The save-file dialog.
class CommonDlg : public Control
{
public:
    using Control::Control;
    // Opens the dialog, modal for the window, and returns at once: the
    // dialog turns no event loop of its own (see loop/event_gate.h). When the user
    // confirms a file, its full path becomes the file name (also the next
    // showing's start) and `confirmed` runs, from the event loop; a cancelled
    // dialog runs nothing. While the dialog is open, showing it again does
    // nothing.
    virtual void show(std::function<void()> confirmed) = 0;
    virtual Text fileName() const = 0;
    virtual void setFileName(const Text &name) = 0;
};

// The browser area's settings. For javascript, plugins, crossOrigin and webgl
// 0 is the engine's default, 1 allow, 2 forbid; for imageLoading 0 default,
// 1 images load, 2 they don't.
struct BrowserAreaSettings
{
    int border = 0;
    Text framePath; // the engine folder
    Text defaultEncoding;
    int javascript = 0;
    int plugins = 0;
    int crossOrigin = 0; // 跨域访问
    int imageLoading = 0;
    int webgl = 0;
};

// The browser pack's unit: a plain area in which the engine creates its browser.
class BrowserArea : public Control, public BrowserAreaSettings
{
public:
    using Control::Control;
    // The native parent the engine creates its browser in (a QWidget *).
    virtual void *nativeParent() = 0;
};

class Window : public Control
{
public:
    using Control::Control;
    // Shows the sub-items of the menu item `menuItem` at the cursor and returns
    // at once: the popup turns no event loop of its own (see loop/event_gate.h). An
    // item chosen later runs as its menu command, from the event loop, after
    // the popup has closed.
    virtual void showPopupMenu(const std::string &menuItem) = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};

// --- Operations under the names the handlers use ---------------------------
//
// The program's handlers and routines (app/) call the window only through
// these free functions, never through the methods above: a handler then reads
// as the program's steps, one named operation after another with the control
// it acts on first (ListInsertRow(list, ...), EditGetText(box)), like its
// calls of the engine pack (pack.h) and of the files (files.h). The methods
// are the interface that platform/window/qt_*.cpp implements over Qt; the
// window group itself and the tests that drive a control's implementation
// call them directly.

inline void BindEvent(Control &control, EventKind event, EventHandler handler,
                      EventUrgency urgent = {})
{
    control.bind(event, std::move(handler), std::move(urgent));
}
inline EventResult RaiseEvent(Control &control, EventKind event, const EventArgs &args = {})
{
    return control.raise(event, args);
}

inline bool HasInputFocus(const Control &control)
{
    return control.hasInputFocus();
}

inline int ListGetRowCount(const ListView &list)
{
    return list.rowCount();
}
inline int ListGetColumnCount(const ListView &list)
{
    return list.columnCount();
}
inline int ListInsertRow(ListView &list, const Text &column0)
{
    return list.insertRow(column0);
}
inline void ListDeleteRow(ListView &list, int row)
{
    list.deleteRow(row);
}
inline void ListDeleteAllRows(ListView &list)
{
    list.deleteAllRows();
}
inline Text ListGetCellText(const ListView &list, int row, int column)
{
    return list.cellText(row, column);
}
inline void ListSetCellText(ListView &list, int row, int column, const Text &text)
{
    list.setCellText(row, column, text);
}
inline int ListGetCellImage(const ListView &list, int row, int column)
{
    return list.cellImage(row, column);
}
inline void ListSetCellImage(ListView &list, int row, int column, int image)
{
    list.setCellImage(row, column, image);
}
inline std::int32_t ListGetRowData(const ListView &list, int row)
{
    return list.rowData(row);
}
inline void ListSetRowData(ListView &list, int row, std::int32_t data)
{
    list.setRowData(row, data);
}
inline int ListGetStateImage(const ListView &list, int row)
{
    return list.stateImage(row);
}
inline void ListSetStateImage(ListView &list, int row, int image)
{
    list.setStateImage(row, image);
}
inline int ListSelectedRow(const ListView &list)
{
    return list.selectedRow();
}
inline void ListSetSelectedRow(ListView &list, int row)
{
    list.setSelectedRow(row);
}
inline void ListEnsureVisible(ListView &list, int row)
{
    list.ensureVisible(row);
}
inline Text ListGetColumnTitle(const ListView &list, int column)
{
    return list.columnTitle(column);
}
inline void ListSetColumnTitle(ListView &list, int column, const Text &title)
{
    list.setColumnTitle(column, title);
}
inline void ListBeginUpdate(ListView &list)
{
    list.beginUpdate();
}
inline void ListEndUpdate(ListView &list)
{
    list.endUpdate();
}

inline Text EditGetText(const EditBox &box)
{
    return box.text();
}
inline void EditSetText(EditBox &box, const Text &text)
{
    box.setText(text);
}
inline void EditSetSelectionLength(EditBox &box, int length)
{
    box.setSelectionLength(length);
}

inline Text LabelGetCaption(const Label &label)
{
    return label.caption();
}
inline void LabelSetCaption(Label &label, const Text &caption)
{
    label.setCaption(caption);
}

inline void ShowCommonDialog(CommonDlg &dialog, std::function<void()> confirmed)
{
    dialog.show(std::move(confirmed));
}
inline Text CommonDialogGetFileName(const CommonDlg &dialog)
{
    return dialog.fileName();
}

inline void ShowWindow(Window &window)
{
    window.show();
}
inline void ShowPopupMenu(Window &window, const std::string &menuItem)
{
    window.showPopupMenu(menuItem);
}
