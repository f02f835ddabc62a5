// The engine's browser: a QWebEngineView with its own page, an interceptor on
// that page so that each request is raised with the right browser, and a
// filter on the parent that keeps the view covering it.

#include "browser.h"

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

namespace aquarius {
namespace {

// Qt 6 calls page interceptors on the GUI thread, and the load waits for the
// answer: the handler runs right here.
class ResourceInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    ResourceInterceptor(Ref<Browser> browser, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_browser(std::move(browser))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!RaiseResourceLoadStart(m_browser.get(), info.requestUrl()))
            info.block(true);
    }

private:
    Ref<Browser> m_browser;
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
void ApplyState(QWebEngineSettings *settings, QWebEngineSettings::WebAttribute attribute, int state)
{
    if (state == 1)
        settings->setAttribute(attribute, true);
    else if (state == 2)
        settings->setAttribute(attribute, false);
}

void ApplySettings(QWebEngineSettings *settings, const AqBrowserSettings &wanted)
{
    const std::string encoding = wanted.default_encoding ? wanted.default_encoding : "";
    if (!encoding.empty())
        settings->setDefaultTextEncoding(QString::fromStdString(GbkToUtf8(encoding)));
    ApplyState(settings, QWebEngineSettings::JavascriptEnabled, wanted.javascript);
    ApplyState(settings, QWebEngineSettings::PluginsEnabled, wanted.plugins);
    // Cross-origin access as the engine knows it: what local pages may reach.
    ApplyState(settings, QWebEngineSettings::LocalContentCanAccessRemoteUrls, wanted.cross_origin);
    ApplyState(settings, QWebEngineSettings::LocalContentCanAccessFileUrls, wanted.cross_origin);
    ApplyState(settings, QWebEngineSettings::AutoLoadImages, wanted.image_loading);
    ApplyState(settings, QWebEngineSettings::WebGLEnabled, wanted.webgl);
}

} // namespace

Ref<Browser> CreateBrowser(QWidget *parent, QWebEngineProfile *profile,
                           const AqBrowserSettings &settings)
{
    auto browser = Ref<Browser>::adopt(new Browser);
    auto *view = new QWebEngineView(parent);
    auto *page = new QWebEnginePage(profile, view);
    page->setUrlRequestInterceptor(
        new ResourceInterceptor(Ref<Browser>::share(browser.get()), page));
    ApplySettings(page->settings(), settings);
    view->setPage(page);
    view->setGeometry(parent->rect());
    parent->installEventFilter(new ParentSizeFollower(view));
    view->show();
    browser->view = view;
    return browser;
}

void LoadAddressAnew(Browser &browser, const QString &address)
{
    if (!browser.view)
        return;
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || url.isEmpty())
        return;
    QWebEnginePage *page = browser.view->page();
    if (url.matches(page->url(), QUrl::StripTrailingSlash | QUrl::NormalizePathSegments))
        page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    else
        page->load(url);
}

} // namespace aquarius
