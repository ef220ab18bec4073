/*
 * Shows a web address as selectable text beside a button and passes it to an opener function, by
 * default the desktop's own. The address has to be set before the view loads, because the label
 * and the button's state are filled once, at loading. The first appearance opens it without a
 * click, and the button runs the same method again. One check decides both whether the button is
 * enabled and whether the opener is reached. The opener is shared by the whole process, not held
 * by a screen.
 */
#include "ui/web/WkWebViewViewController.h"

#include "ui/AlertControllerMethods.h"

#include <QDesktopServices>
#include <QVBoxLayout>

namespace {

WkWebViewViewController::UrlOpener& webViewUrlOpener()
{
    static WkWebViewViewController::UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

void WkWebViewViewController::setUrlOpener(UrlOpener opener)
{
    // An empty function puts the desktop's opener back, which is how a replaced one is undone.
    webViewUrlOpener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

WkWebViewViewController::UrlOpener WkWebViewViewController::urlOpener()
{
    return webViewUrlOpener();
}

bool WkWebViewViewController::isOpenableUrlString(const QString& urlString)
{
    // Strict parsing refuses a malformed address instead of repairing it. Spaces around it are
    // tolerated, and openInBrowser trims them the same way.
    const QUrl url(urlString.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

WkWebViewViewController::WkWebViewViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void WkWebViewViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    m_addressLabel = new XLNLabel(view());
    m_addressLabel->setObjectName(QStringLiteral("addressLabel"));
    m_addressLabel->setWordWrap(true);
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_addressLabel);
    m_openButton = new XLNButton(QStringLiteral("buttonOpenInBrowser"), view());
    m_openButton->setObjectName(QStringLiteral("openButton"));
    layout->addWidget(m_openButton);
    layout->addStretch(1);
    connect(m_openButton, &QPushButton::clicked, this, [this] { openInBrowser(); });
}

void WkWebViewViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    // Shown as text only, never as markup.
    m_addressLabel->setTextFormat(Qt::PlainText);
    m_addressLabel->setText(m_urlString);
    m_openButton->setEnabled(isOpenableUrlString(m_urlString));
}

void WkWebViewViewController::viewDidAppearForFirstTime()
{
    XLNViewController::viewDidAppearForFirstTime();
    // Run only once the screen is showing, so a refusal's alert has a visible screen to belong to.
    openInBrowser();
}

bool WkWebViewViewController::openInBrowser()
{
    if (!isOpenableUrlString(m_urlString)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("alertTitleError"),
                                                                              QStringLiteral("alertMessageUnsafeWebAddress"),
                                                                              this);
        return false;
    }
    // A copy, so the running function stays alive even if setUrlOpener replaces the shared one
    // during the call.
    const UrlOpener opener = webViewUrlOpener();
    // Parsed as in the check, so the address opened is the one that passed. False here can also
    // mean that the opener failed, and no message is shown for that.
    return opener && opener(QUrl(m_urlString.trimmed(), QUrl::StrictMode));
}
