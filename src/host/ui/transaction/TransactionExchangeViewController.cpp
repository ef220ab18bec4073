/*
 * Builds a screen whose own content is one centred, wrapping message that takes all the room
 * inside the margins, with a title and a close item added once the view has loaded.
 */
#include "ui/transaction/TransactionExchangeViewController.h"

#include <QVBoxLayout>

TransactionExchangeViewController::TransactionExchangeViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void TransactionExchangeViewController::loadView()
{
    // The base goes first, as the layout and the label are put on view().
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 24, 24, 24);
    m_message = new XLNLabel(QStringLiteral("labelTransactionExchangeEmpty"), view());
    m_message->setObjectName(QStringLiteral("transactionExchangeMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message, 1);
}

void TransactionExchangeViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelTransactionExchangeTitle"));
    addNavigationItemType(XLNNavigationItem::Close);
}
