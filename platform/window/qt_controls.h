#pragma once

// The controls of the window over Qt Widgets (the list is in qt_list.h).

#include "ui.h"
#include "window_builder.h"
#include "window_desc.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

class QFileDialog;
class QKeyEvent;

// Windows virtual-key code of a key press; the keypad's digits, minus,
// decimal point and divide give the main keyboard's codes, both Enter keys 13.
int VirtualKeyCode(const QKeyEvent &event);
// The modifier state as kModifier* bits.
int ModifierState(Qt::KeyboardModifiers modifiers);

class QtEditBox : public EditBox, public QObject
{
public:
    QtEditBox(const ControlDesc &desc, QWidget *parent);
    QWidget *widget() const;

    Text text() const override;
    void setText(const Text &text) override;
    void setSelectionLength(int length) override;
    bool hasInputFocus() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString screenText() const;

    QLineEdit *m_line = nullptr;
    QTextEdit *m_multi = nullptr;
    // The text last set, byte for byte, and how the box showed it.
    Text m_given;
    QString m_shownGiven;
};

class QtLabel : public Label
{
public:
    QtLabel(const ControlDesc &desc, QWidget *parent);
    QWidget *widget() const { return m_label; }
    Text caption() const override;
    void setCaption(const Text &caption) override;
    bool hasInputFocus() const override { return false; }

private:
    QLabel *m_label;
};

class QtButton : public Button
{
public:
    QtButton(const ControlDesc &desc, QWidget *parent);
    QWidget *widget() const { return m_button; }
    bool hasInputFocus() const override;

private:
    QPushButton *m_button;
};

class QtPicBox : public PicBox
{
public:
    QtPicBox(const ControlDesc &desc, QWidget *parent);
    QWidget *widget() const { return m_label; }
    bool hasInputFocus() const override { return false; }

private:
    QLabel *m_label;
};

// Controls on a page are children of the tab control itself, placed in its
// client area below the strip; the tab control shows only those of the
// selected page.
class QtTabControl : public TabControl
{
public:
    QtTabControl(const ControlDesc &desc, QWidget *parent);
    QWidget *widget() const { return m_tabs; }
    void addPageWidget(int page, QWidget *widget);

    int currentPage() const override;
    void setCurrentPage(int page) override;
    bool hasInputFocus() const override { return false; }

private:
    void showPage(int page);

    QTabWidget *m_tabs;
    std::vector<std::pair<int, QPointer<QWidget>>> m_pageWidgets;
};

class QtTimer : public Timer
{
public:
    QtTimer(const ControlDesc &desc, QObject *parent);
    bool hasInputFocus() const override { return false; }

private:
    QTimer *m_timer;
};

class QtBrowserArea : public BrowserArea
{
public:
    QtBrowserArea(const ControlDesc &desc, QWidget *parent);
    QWidget *widget() const { return m_area; }
    void *nativeParent() override { return m_area; }
    bool hasInputFocus() const override;

private:
    QWidget *m_area;
};

class QtCommonDlg : public CommonDlg
{
public:
    QtCommonDlg(const ControlDesc &desc, QWidget *owner);
    ~QtCommonDlg() override;
    void show(std::function<void()> confirmed) override;
    Text fileName() const override { return m_fileName; }
    void setFileName(const Text &name) override { m_fileName = name; }
    bool hasInputFocus() const override { return false; }

private:
    SaveDialogSettings m_settings;
    QPointer<QWidget> m_owner;
    Text m_fileName;              // a path: the file system's own bytes
    QPointer<QFileDialog> m_open; // the dialog while it is open
};
