// The window and the builder that turns a WindowDesc into Qt widgets.

#include "dialogs.h"
#include "event_gate.h"
#include "program.h"
#include "qt_controls.h"
#include "qt_list.h"
#include "qt_text.h"
#include "window_builder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <map>

namespace {

class QtWindow;

// The top-level widget: reports its closing to the window and keeps its
// outer size once the window manager has added a frame.
class WindowWidget : public QWidget
{
public:
    WindowWidget(QtWindow *owner, QSize outerSize)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
          m_owner(owner), m_outerSize(outerSize)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        fitFrame();
    }
    // The window manager frames the window only after it is shown; the window
    // learns its frame then and is moved into it.
    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        fitFrame();
    }

private:
    void fitFrame()
    {
        const QSize client = m_outerSize - (frameGeometry().size() - size());
        if (client.isValid() && client != size())
            setFixedSize(client);
    }

    QtWindow *m_owner;
    QSize m_outerSize;
};

class QtWindow : public Window, public QObject
{
public:
    QtWindow(const WindowDesc &desc) : Window(desc.name)
    {
        const QSize outer(desc.outerWidth, desc.outerHeight);
        m_widget = std::make_unique<WindowWidget>(this, outer);
        m_widget->setObjectName(ToScreen(desc.name));
        m_widget->setWindowTitle(ToScreen(desc.title));
        m_widget->setFixedSize(outer);
        if (!desc.icon.empty()) {
            QPixmap icon;
            icon.loadFromData(desc.icon.data(), static_cast<uint>(desc.icon.size()));
            m_widget->setWindowIcon(QIcon(icon));
        }
        centreOnScreen(outer);
        if (desc.escCloses)
            qApp->installEventFilter(this);
    }

    ~QtWindow() override
    {
        qApp->removeEventFilter(this);
        m_menus.clear();
        m_widget.reset();
    }

    QWidget *widget() const { return m_widget.get(); }

    void addMenu(const std::string &item, std::unique_ptr<QMenu> menu)
    {
        m_menus[item] = std::move(menu);
    }

    void showPopupMenu(const std::string &menuItem) override
    {
        const auto it = m_menus.find(menuItem);
        if (it != m_menus.end())
            it->second->popup(QCursor::pos());
    }

    void show() override
    {
        if (ProgramEndCode())
            return;
        m_widget->show();
        m_widget->activateWindow();
    }

    void close() override { m_widget->close(); }

    bool hasInputFocus() const override { return m_widget->hasFocus(); }

    // The window's about-to-be-destroyed event; not raised once the program
    // was ended. An open popup or dialog closes unanswered first: what would
    // follow it never runs.
    void closing()
    {
        for (const auto &[item, menu] : m_menus)
            menu->close();
        const QList<QDialog *> dialogs = m_widget->findChildren<QDialog *>();
        for (QDialog *dialog : dialogs) {
            if (dialog->isVisible())
                dialog->reject();
        }
        if (!m_destroyRaised && !ProgramEndCode()) {
            m_destroyRaised = true;
            raise(EventKind::Destroy);
        }
    }

protected:
    // Esc closes the window like the close box, before any control sees it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *target = qobject_cast<QWidget *>(watched);
        if (key->key() != Qt::Key_Escape || !target || target->window() != m_widget.get())
            return false;
        m_widget->close();
        return true;
    }

private:
    void centreOnScreen(QSize outer)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect whole = screen->geometry();
        m_widget->move(whole.left() + (whole.width() - outer.width()) / 2,
                       whole.top() + (whole.height() - outer.height()) / 2);
    }

    std::unique_ptr<WindowWidget> m_widget;
    std::map<std::string, std::unique_ptr<QMenu>> m_menus;
    bool m_destroyRaised = false;
};

void WindowWidget::closeEvent(QCloseEvent *event)
{
    // A resource handler that waits for the network cannot be left: its wait
    // is cut short and the window closes as soon as it has returned. A menu or
    // dialog that is open goes with the window, unanswered.
    if (event_gate::MustDefer()) {
        event->ignore();
        event_gate::Defer(m_owner, [widget = QPointer<WindowWidget>(this)] {
            if (widget)
                widget->close();
        });
        return;
    }
    m_owner->closing();
    CloseMessageBoxes();
    event->accept();
}

class QtBuiltWindow : public BuiltWindow
{
public:
    explicit QtBuiltWindow(const WindowDesc &desc) : m_window(std::make_unique<QtWindow>(desc))
    {
        for (const ControlDesc &control : desc.controls)
            addControl(control);
        buildMenu(desc.menu);
    }

    ~QtBuiltWindow() override
    {
        // Controls first: they refer to widgets that the window owns.
        m_controls.clear();
        m_window.reset();
    }

    Window &window() override { return *m_window; }

    Control *find(const std::string &name) override
    {
        if (name == m_window->name())
            return m_window.get();
        const auto it = m_controls.find(name);
        return it == m_controls.end() ? nullptr : it->second.get();
    }

private:
    QWidget *parentWidget(const ControlDesc &desc)
    {
        if (desc.parent.empty())
            return m_window->widget();
        return get<QtTabControl>(desc.parent).widget();
    }

    void addControl(const ControlDesc &desc)
    {
        QWidget *parent = parentWidget(desc);
        std::unique_ptr<Control> control;
        QWidget *widget = nullptr;
        switch (desc.kind) {
        case ControlKind::TabControl: {
            auto tabs = std::make_unique<QtTabControl>(desc, parent);
            widget = tabs->widget();
            control = std::move(tabs);
            break;
        }
        case ControlKind::EditBox: {
            auto box = std::make_unique<QtEditBox>(desc, parent);
            widget = box->widget();
            control = std::move(box);
            break;
        }
        case ControlKind::Button: {
            auto button = std::make_unique<QtButton>(desc, parent);
            widget = button->widget();
            control = std::move(button);
            break;
        }
        case ControlKind::TransLabel: {
            auto label = std::make_unique<QtLabel>(desc, parent);
            widget = label->widget();
            control = std::move(label);
            break;
        }
        case ControlKind::PicBox: {
            auto picture = std::make_unique<QtPicBox>(desc, parent);
            widget = picture->widget();
            control = std::move(picture);
            break;
        }
        case ControlKind::ListView: {
            auto list = std::make_unique<QtListView>(desc.name, parent);
            for (const ColumnDesc &column : desc.columns)
                list->addColumn(column.title, column.width);
            widget = list->widget();
            widget->setGeometry(desc.rect.left, desc.rect.top, desc.rect.width, desc.rect.height);
            control = std::move(list);
            break;
        }
        case ControlKind::Timer:
            control = std::make_unique<QtTimer>(desc, m_window->widget());
            break;
        case ControlKind::CommonDlg:
            control = std::make_unique<QtCommonDlg>(desc, m_window->widget());
            break;
        case ControlKind::BrowserArea: {
            auto area = std::make_unique<QtBrowserArea>(desc, parent);
            widget = area->widget();
            control = std::move(area);
            break;
        }
        }
        if (widget && !desc.parent.empty())
            get<QtTabControl>(desc.parent).addPageWidget(desc.page, widget);
        m_controls[desc.name] = std::move(control);
    }

    // The top items are hidden: their sub-items are popups shown at the
    // cursor. A chosen item runs as a menu command from the event loop, after
    // the popup has closed.
    void buildMenu(const std::vector<MenuItemDesc> &items)
    {
        std::vector<QMenu *> openMenus; // the menu at each level
        for (const MenuItemDesc &item : items) {
            auto control = std::make_unique<MenuItem>(item.name);
            MenuItem *raw = control.get();
            m_controls[item.name] = std::move(control);
            openMenus.resize(static_cast<std::size_t>(item.level));
            if (item.level == 0) {
                auto popup = std::make_unique<QMenu>(m_window->widget());
                popup->setObjectName(ToScreen(item.name));
                openMenus.push_back(popup.get());
                m_window->addMenu(item.name, std::move(popup));
                continue;
            }
            QMenu *owner = openMenus.back();
            QAction *action = owner->addAction(ToScreen(item.text));
            action->setObjectName(ToScreen(item.name));
            action->setVisible(item.visible);
            QMenu *sub = new QMenu(owner);
            sub->setObjectName(ToScreen(item.name));
            openMenus.push_back(sub);
            QObject::connect(action, &QAction::triggered, owner, [raw, owner] {
                QMetaObject::invokeMethod(
                    owner, [raw] { raw->raise(EventKind::MenuChosen); }, Qt::QueuedConnection);
            });
            m_pendingSubmenus.push_back({action, sub});
        }
        // An item becomes a submenu only when it has items of its own.
        for (const auto &[action, sub] : m_pendingSubmenus) {
            if (!sub->actions().isEmpty())
                action->setMenu(sub);
        }
    }

    std::unique_ptr<QtWindow> m_window;
    std::map<std::string, std::unique_ptr<Control>> m_controls;
    std::vector<std::pair<QAction *, QMenu *>> m_pendingSubmenus;
};

} // namespace

std::unique_ptr<BuiltWindow> BuildWindow(const WindowDesc &desc)
{
    return std::make_unique<QtBuiltWindow>(desc);
}
