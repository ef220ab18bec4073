#pragma once

#include "ui/XLNViewController.h"

#include <QUrl>

#include <functional>

// A web page's screen. The till has no browser of its own: it shows the address and hands it to the
// system's browser. Only http and https addresses are opened; anything else (a file, a script) is refused
// with a message, since the address may come from synchronised data.
class WkWebViewViewController : public XLNViewController {
    Q_OBJECT
public:
    // What opens an address in the system's browser (tests put their own in its place).
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);
    static UrlOpener urlOpener();
    // Whether an address may be opened at all: http or https with a host.
    static bool isOpenableUrlString(const QString& urlString);

    explicit WkWebViewViewController(QWidget* parent = nullptr);

    void setUrlString(const QString& urlString) { m_urlString = urlString; }
    QString urlString() const { return m_urlString; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppearForFirstTime() override;

    // Hands the address to the browser; false (with a message shown) when it may not be opened.
    bool openInBrowser();

    XLNLabel* addressLabel() const { return m_addressLabel; }
    XLNButton* openButton() const { return m_openButton; }

private:
    QString m_urlString;
    XLNLabel* m_addressLabel = nullptr;
    XLNButton* m_openButton = nullptr;
};
