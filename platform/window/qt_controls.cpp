/*
 * Builds the window's controls as Qt widgets from their ControlDesc records and turns Qt input
 * into the program's events. Each control creates its widget under the given parent, and the
 * shared helpers name, place, size and colour it. Key presses pass through VirtualKeyCode and
 * ModifierState into EventArgs, which the controls hand to raise along with mouse positions in
 * widget coordinates. The edit box keeps the bytes it was given so that unchanged text reads back
 * exactly. The tab control shows or hides the widgets registered for each page as the current tab
 * changes.
 */
#include "qt_controls.h"

#include "dialogs.h"
#include "qt_text.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <limits>

namespace {

QColor colourOf(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

void applyFont(QWidget *widget, const FontDesc &font)
{
    // A zero pixel height with no bold leaves the inherited font untouched; otherwise a zero
    // height keeps the inherited size, and bold is set either way.
    if (font.pixelHeight == 0 && !font.bold)
        return;
    QFont f = widget->font();
    if (font.pixelHeight > 0)
        f.setPixelSize(font.pixelHeight);
    f.setBold(font.bold);
    widget->setFont(f);
}

void place(QWidget *widget, const ControlDesc &desc)
{
    widget->setObjectName(ToScreen(desc.name));
    widget->setGeometry(desc.rect.left, desc.rect.top, desc.rect.width, desc.rect.height);
    applyFont(widget, desc.font);
}

void setBackground(QWidget *widget, std::uint32_t colour)
{
    QPalette palette = widget->palette();
    // Any colour other than the button face goes straight into the Base role; the button-face case
    // also sets a style sheet so that a styled box still paints with the button colour.
    if (colour != kButtonFaceColour) {
        palette.setColor(QPalette::Base, colourOf(colour));
        widget->setPalette(palette);
        return;
    }
    // The button face follows whatever look the skin gives the buttons.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    widget->setPalette(palette);
    widget->setStyleSheet(QStringLiteral("background-color: palette(button);"));
}

int keypadVirtualKey(int key)
{
    // Keypad digits give the same codes as the main row, so keypad 5 gives 0x30 + 5 = 0x35; -1
    // means there is no keypad mapping, and the caller falls through to the general table.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Minus:
        return 0xBD;
    case Qt::Key_Period:
        return 0xBE;
    case Qt::Key_Slash:
        return 0xBF;
    case Qt::Key_Asterisk:
        return 0x6A;
    case Qt::Key_Plus:
        return 0x6B;
    default:
        return -1;
    }
}

} // namespace

int VirtualKeyCode(const QKeyEvent &event)
{
    const int key = event.key();
    // The keypad is checked first because Qt reports keypad plus as the same Key_Plus as the main
    // keyboard: with the keypad modifier it gives 0x6B, without it 0xBB.
    if (event.modifiers() & Qt::KeypadModifier) {
        const int code = keypadVirtualKey(key);
        if (code >= 0)
            return code;
    }
    // Letters, digits and function keys count up from their first code: Key_C gives 0x41 + 2 =
    // 0x43, and F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    // A shifted symbol and its unshifted key share one code, because the code names the physical
    // key and the shift state travels separately through ModifierState.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    default:
        // Keys not mapped here fall back to the platform's native virtual key, or to 0 when the
        // platform gives none.
        return event.nativeVirtualKey() ? static_cast<int>(event.nativeVirtualKey()) : 0;
    }
}

int ModifierState(Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl, Shift and Alt set bits; Meta and the keypad modifier are dropped.
    int state = 0;
    if (modifiers & Qt::ControlModifier)
        state |= kModifierCtrl;
    if (modifiers & Qt::ShiftModifier)
        state |= kModifierShift;
    if (modifiers & Qt::AltModifier)
        state |= kModifierAlt;
    return state;
}

// --- Edit box ---------------------------------------------------------------

QtEditBox::QtEditBox(const ControlDesc &desc, QWidget *parent) : EditBox(desc.name)
{
    // Exactly one of m_line and m_multi is created and the other stays null; widget(),
    // screenText(), setText() and setSelectionLength() pick their branch by which one exists.
    QWidget *widget = nullptr;
    if (desc.edit.multiLine) {
        m_multi = new QTextEdit(parent);
        m_multi->setAcceptRichText(false);
        m_multi->setLineWrapMode(QTextEdit::WidgetWidth);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_multi->setReadOnly(desc.edit.readOnly);
        // Tab moves the focus on instead of inserting a tab character.
        m_multi->setTabChangesFocus(true);
        widget = m_multi;
    } else {
        m_line = new QLineEdit(parent);
        // Qt cuts a line edit's text at 32,767 characters unless told
        // otherwise; the program's boxes take any length.
        m_line->setMaxLength(std::numeric_limits<int>::max());
        widget = m_line;
    }
    place(widget, desc);
    setBackground(widget, desc.edit.background);
    // setText runs only once the widget exists, and it records m_given and m_shownGiven for
    // text().
    setText(desc.text);
    // Alignment applies to the paragraphs the cursor covers, so all the text is selected first;
    // the cursor then goes back to the start so that nothing stays selected.
    if (m_multi && desc.edit.align == TextAlign::Centre) {
        m_multi->selectAll();
        m_multi->setAlignment(Qt::AlignHCenter);
        m_multi->moveCursor(QTextCursor::Start);
    }
    // Key presses arrive at the box itself, but a multi-line box's mouse events arrive at its
    // viewport, so both objects are filtered.
    widget->installEventFilter(this);
    if (m_multi)
        m_multi->viewport()->installEventFilter(this);
}

QWidget *QtEditBox::widget() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

QString QtEditBox::screenText() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

Text QtEditBox::text() const
{
    const QString shown = screenText();
    // Bytes the code page cannot show are on screen as U+FFFD; while nobody
    // changed the text, the bytes it was given are still what it holds.
    if (shown == m_shownGiven)
        return m_given;
    return FromScreen(shown);
}

void QtEditBox::setText(const Text &text)
{
    if (m_line) {
        m_line->setText(ToScreen(text));
        // The cursor goes to 0 so that a long line shows its start rather than its end.
        m_line->setCursorPosition(0);
    } else {
        // The program's multi-line texts end their lines with CR LF.
        m_multi->setPlainText(ToScreen(text).remove(QLatin1Char('\r')));
    }
    // m_shownGiven is read back from the widget after its own conversion, so a multi-line text
    // without its CRs still compares equal in text(), which then returns the original with CR LF.
    m_given = text;
    m_shownGiven = screenText();
}

void QtEditBox::setSelectionLength(int length)
{
    if (m_line) {
        // A negative length selects everything: -1 on "abc" selects 0 to 3. Both kinds of box
        // anchor the selection at position 0.
        if (length < 0)
            length = static_cast<int>(m_line->text().size());
        m_line->setSelection(0, length);
        return;
    }
    QTextCursor cursor = m_multi->textCursor();
    cursor.setPosition(0);
    if (length < 0)
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    else
        cursor.setPosition(length, QTextCursor::KeepAnchor);
    m_multi->setTextCursor(cursor);
    // Scrolls to the end of the selection.
    m_multi->ensureCursorVisible();
}

bool QtEditBox::hasInputFocus() const
{
    return widget()->hasFocus();
}

bool QtEditBox::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the box itself become KeyDown. The filter swallows the key when raise
    // returns false, so the box sees it only when raise returns true.
    if (event->type() == QEvent::KeyPress && watched == widget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        EventArgs args;
        args.keyCode = VirtualKeyCode(*key);
        args.modifiers = ModifierState(key->modifiers());
        return raise(EventKind::KeyDown, args) == false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The box handles the double-click first, so that what the handler
        // does with the selection is what stays.
        watched->event(event);
        // Mapping from the global position gives coordinates relative to the box, even when the
        // event came from a multi-line box's viewport inside its frame.
        const QPoint at = widget()->mapFromGlobal(mouse->globalPosition().toPoint());
        EventArgs args;
        args.x = at.x();
        args.y = at.y();
        args.modifiers = ModifierState(mouse->modifiers());
        raise(EventKind::DoubleClick, args);
        // The event was already delivered by hand above, so it is consumed here; letting it
        // through would handle the double-click twice.
        return true;
    }
    return false;
}

// --- Label, button, picture box -------------------------------------------------

QtLabel::QtLabel(const ControlDesc &desc, QWidget *parent)
    : Label(desc.name), m_label(new QLabel(parent))
{
    place(m_label, desc);
    m_label->setAutoFillBackground(false);
    // The translucent background lets the parent show behind the text.
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(false);
    m_label->setTextFormat(Qt::PlainText);
    QPalette palette = m_label->palette();
    // kSystemColour gives black text rather than a colour from the description.
    palette.setColor(QPalette::WindowText, desc.textColour == kSystemColour
                                               ? QColor(Qt::black)
                                               : colourOf(desc.textColour));
    m_label->setPalette(palette);
    setCaption(desc.text);
}

Text QtLabel::caption() const
{
    return FromScreen(m_label->text());
}

void QtLabel::setCaption(const Text &caption)
{
    m_label->setText(ToScreen(caption));
}

QtButton::QtButton(const ControlDesc &desc, QWidget *parent)
    : Button(desc.name), m_button(new QPushButton(parent))
{
    place(m_button, desc);
    m_button->setText(ToScreen(desc.text));
    // With neither default nor auto-default set, Enter in the window never presses this button.
    m_button->setAutoDefault(false);
    m_button->setDefault(false);
    // The button is the connection's context, so the lambda goes away with the button and never
    // calls raise afterwards.
    QObject::connect(m_button, &QPushButton::clicked, m_button,
                     [this] { raise(EventKind::Clicked); });
}

bool QtButton::hasInputFocus() const
{
    return m_button->hasFocus();
}

QtPicBox::QtPicBox(const ControlDesc &desc, QWidget *parent)
    : PicBox(desc.name), m_label(new QLabel(parent))
{
    place(m_label, desc);
    m_label->setFrameShape(QFrame::NoFrame);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPixmap picture;
    // With no picture data the label is given an empty pixmap.
    if (!desc.picture.empty())
        picture.loadFromData(desc.picture.data(), static_cast<uint>(desc.picture.size()));
    m_label->setPixmap(picture);
}

// --- Tab control --------------------------------------------------------------

QtTabControl::QtTabControl(const ControlDesc &desc, QWidget *parent)
    : TabControl(desc.name), m_tabs(new QTabWidget(parent))
{
    place(m_tabs, desc);
    m_tabs->setTabPosition(QTabWidget::North);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Neither the strip nor the tab widget takes focus, so Tab moves past the control.
    m_tabs->setFocusPolicy(Qt::NoFocus);
    // Each tab gets an empty page widget; the controls of a page are registered through
    // addPageWidget and do not go into it.
    for (const Text &page : desc.pages)
        m_tabs->addTab(new QWidget, ToScreen(page));
    // Each change of tab, whether by click or by setCurrentPage, calls showPage with the new
    // index.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, m_tabs,
                     [this](int page) { showPage(page); });
}

void QtTabControl::addPageWidget(int page, QWidget *widget)
{
    m_pageWidgets.emplace_back(page, widget);
    // A widget for the current page shows at once, and the others stay hidden until their page is
    // chosen; raise stacks it above its siblings so the tab widget's own page area does not hide
    // it.
    widget->setVisible(page == m_tabs->currentIndex());
    widget->raise();
}

int QtTabControl::currentPage() const
{
    return m_tabs->currentIndex();
}

void QtTabControl::setCurrentPage(int page)
{
    // Qt emits currentChanged only when the index actually changes, so selecting the current page
    // again does not call showPage.
    m_tabs->setCurrentIndex(page);
}

void QtTabControl::showPage(int page)
{
    // Widgets destroyed elsewhere leave a null QPointer and are skipped; no entry is ever removed.
    for (const auto &[owner, widget] : m_pageWidgets) {
        if (widget)
            widget->setVisible(owner == page);
    }
}

// --- Timer, browser area ----------------------------------------------------------

QtTimer::QtTimer(const ControlDesc &desc, QObject *parent)
    : Timer(desc.name), m_timer(new QTimer(parent))
{
    m_timer->setObjectName(ToScreen(desc.name));
    m_timer->setInterval(desc.intervalMs);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { raise(EventKind::Tick); });
    // The timer runs from construction on, ticking every intervalMs milliseconds; an interval of 0
    // ticks whenever the event loop has no events left.
    m_timer->start();
}

QtBrowserArea::QtBrowserArea(const ControlDesc &desc, QWidget *parent)
    : BrowserArea(desc.name), m_area(new QWidget(parent))
{
    place(m_area, desc);
    // StrongFocus lets the area take focus both by Tab and by click, which is what hasInputFocus
    // reports.
    m_area->setFocusPolicy(Qt::StrongFocus);
    // Only the BrowserAreaSettings part of this object is assigned from the description.
    static_cast<BrowserAreaSettings &>(*this) = desc.browser;
}

bool QtBrowserArea::hasInputFocus() const
{
    return m_area->hasFocus();
}

// --- Save dialog ----------------------------------------------------------------

QtCommonDlg::QtCommonDlg(const ControlDesc &desc, QWidget *owner)
    : CommonDlg(desc.name), m_settings(desc.dialog), m_owner(owner)
{
}
