// The engine's browser: a QWebEngineView with its own page, an interceptor on
// that page so that each request is raised with the right browser, and a
// filter on the parent that keeps the view covering it.

#include "webengine_browser.h"

#include "engine.h"
#include "gbk.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>
#include <string>
#include <utility>

namespace aquarius {
namespace {

// Qt 6 calls page interceptors on the GUI thread, and the load waits for the
// answer: the handler runs right here. A page that is no longer its
// browser's page raises nothing more, and its loads stop.
//
// The program relies on this engine raising no resource event while one is
// being handled, even though the handler turns the event loop while it waits
// (and may show a dialog or menu meanwhile). That holds because WebEngine
// calls interceptRequest from one of Chromium's own tasks on the GUI thread,
// and Chromium runs no task inside an event loop nested in one of its tasks:
// only its own nestable run loops do. The next request's interceptor call is
// such a task, so it waits until this one has returned. The end-to-end tests
// check it.
class ResourceInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    ResourceInterceptor(Ref<Browser> browser, QWebEnginePage *page)
        : QWebEngineUrlRequestInterceptor(page), m_browser(std::move(browser)), m_page(page)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const bool current = m_browser->page == m_page;
        if (!current || !RaiseResourceLoadStart(m_browser.get(), info.requestUrl()))
            info.block(true);
    }

private:
    Ref<Browser> m_browser;
    QWebEnginePage *m_page;
};

class ParentSizeFollower : public QObject
{
public:
    explicit ParentSizeFollower(QWidget *view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_view->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    QWidget *m_view;
};

// 0 leaves the engine's default, 1 switches the attribute on, 2 off.
void applyState(QWebEngineSettings *settings, QWebEngineSettings::WebAttribute attribute, int state)
{
    if (state == 1)
        settings->setAttribute(attribute, true);
    else if (state == 2)
        settings->setAttribute(attribute, false);
}

void applySettings(QWebEngineSettings *settings, const AqBrowserSettings &wanted)
{
    const std::string encoding = wanted.default_encoding ? wanted.default_encoding : "";
    if (!encoding.empty())
        settings->setDefaultTextEncoding(QString::fromStdString(GbkToUtf8(encoding)));
    applyState(settings, QWebEngineSettings::JavascriptEnabled, wanted.javascript);
    applyState(settings, QWebEngineSettings::PluginsEnabled, wanted.plugins);
    // Cross-origin access as the engine knows it: what local pages may reach.
    applyState(settings, QWebEngineSettings::LocalContentCanAccessRemoteUrls, wanted.cross_origin);
    applyState(settings, QWebEngineSettings::LocalContentCanAccessFileUrls, wanted.cross_origin);
    applyState(settings, QWebEngineSettings::AutoLoadImages, wanted.image_loading);
    applyState(settings, QWebEngineSettings::WebGLEnabled, wanted.webgl);
}

// A page of the browser's own profile with its settings and its interceptor,
// put into the view in place of the one before.
QWebEnginePage *putNewPage(Browser &browser)
{
    auto *page = new QWebEnginePage(browser.profile, browser.view);
    page->setUrlRequestInterceptor(new ResourceInterceptor(Ref<Browser>::share(&browser), page));
    applySettings(page->settings(), browser.settings);
    browser.view->setPage(page);
    browser.page = page;
    return page;
}

} // namespace

Ref<Browser> CreateBrowser(QWidget *parent, QWebEngineProfile *profile,
                           const AqBrowserSettings &settings)
{
    auto browser = Ref<Browser>::adopt(new Browser);
    browser->profile = profile;
    browser->defaultEncoding = settings.default_encoding ? settings.default_encoding : "";
    browser->settings = settings;
    browser->settings.default_encoding = browser->defaultEncoding.c_str();
    auto *view = new QWebEngineView(parent);
    browser->view = view;
    putNewPage(*browser);
    view->setGeometry(parent->rect());
    parent->installEventFilter(new ParentSizeFollower(view));
    view->show();
    return browser;
}

QPointer<QWebEnginePage> LetPageGo(Browser &browser)
{
    return std::exchange(browser.page, nullptr);
}

void RetirePage(const QPointer<QWebEnginePage> &page)
{
    if (!page)
        return;
    page->triggerAction(QWebEnginePage::Stop);
    // The page's requests that were already on their way wait in Chromium's
    // queue, behind a resource event that was being handled. They must still
    // meet the page's interceptor, which blocks them: once the page is gone
    // they would leave unseen. The answer to a question put to the renderer
    // now comes in a task queued after them, so the page goes then. A
    // renderer that never answers keeps the page until the view goes.
    page->toHtml([page](const QString &) {
        if (page)
            page->deleteLater();
    });
}

bool AddressLoads(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() && !url.isEmpty();
}

void LoadAddressAnew(Browser &browser, const QString &address)
{
    if (!browser.view || !browser.profile)
        return;
    if (!AddressLoads(address))
        return;
    const QUrl url = QUrl::fromUserInput(address);
    // A new page comes with a new renderer process, whose memory cache is
    // empty: reloading in the old one would serve sub-resources it still
    // holds without asking for them, also on a later visit to an address.
    // The view does not delete a page it did not make, so the old one is
    // stopped here, before the new page loads, and goes once its requests
    // have all met its interceptor.
    const QPointer<QWebEnginePage> old = LetPageGo(browser);
    QWebEnginePage *page = putNewPage(browser);
    RetirePage(old);
    page->load(url);
}

} // namespace aquarius
