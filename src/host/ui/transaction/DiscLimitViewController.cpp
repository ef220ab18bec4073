/*
 * Builds a scrolling column of buttons from a transaction's discount limits and turns a tap into
 * one answer to the delegate. The load methods store what to show, and refreshView rebuilds the
 * whole column from it on each load into an existing view, when the view first loads and on a
 * language change. The transaction is held weakly and locked again for each rebuild, so the picker
 * doesn't keep it alive. The mode flag set by the line variant decides both which rows are built
 * and which key the answer carries.
 */
#include "ui/transaction/DiscLimitViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/DiscLimit.h"
#include "records/Dt.h"
#include "transaction/DiscLimitMethods.h"
#include "transaction/TransactionsObject.h"
#include "ui/XLNTouch.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QScrollArea>
#include <QVBoxLayout>

DiscLimitViewController::DiscLimitViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void DiscLimitViewController::setDelegate(TransactionsActionProtocol* delegate, QObject* delegateObject)
{
    m_delegate = delegate;
    // Tracks the lifetime of the object behind the raw delegate pointer: it turns null when that
    // object is destroyed, and didSelectDiscLimitCode checks it before calling.
    m_delegateObject = delegateObject;
}

void DiscLimitViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    m_tran = tran;
    // Before the view exists the data is only stored; viewDidLoad then draws it.
    if (isViewLoaded())
        refreshView();
}

void DiscLimitViewController::loadWithTransactionObjectForPt(const std::shared_ptr<TransactionsObject>& tran,
                                                             const std::shared_ptr<Pt>& pt)
{
    m_tran = tran;
    m_pt = pt;
    m_forPt = true;
    if (isViewLoaded())
        refreshView();
}

void DiscLimitViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    auto* scroll = new QScrollArea(view());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    XLNTouch::enableTouchScrolling(scroll);
    m_rowsHost = new QWidget(scroll);
    auto* rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    scroll->setWidget(m_rowsHost);
    layout->addWidget(scroll, 1);
}

void DiscLimitViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelDiscLimitTitle"));
    addNavigationItemType(XLNNavigationItem::Close);
    refreshView();
}

void DiscLimitViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    refreshView();
}

void DiscLimitViewController::refreshView()
{
    // The rows' host is created in loadView, so an earlier call, such as from a language change,
    // has nothing to fill.
    if (!m_rowsHost)
        return;
    auto* rows = static_cast<QVBoxLayout*>(m_rowsHost->layout());
    while (QLayoutItem* item = rows->takeAt(0)) {
        // The trailing stretch is an item without a widget. Buttons are deleted later, not at
        // once, because a rebuild may be set off from the click handler of one of them.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_codes.clear();
    const auto tran = m_tran.lock();
    const QString applied = tran && tran->dt() ? tran->dt()->disc_limit() : QString();
    const auto percent = GlobalFormatters::percentFormatter();
    auto addRow = [&](const QString& code, const QString& text, bool marked) {
        auto* row = new XLNButton(m_rowsHost);
        row->setObjectName(QStringLiteral("discLimitRow_") + (code.isEmpty() ? QStringLiteral("none") : code));
        row->applyButtonStyle(marked ? XLNButton::Primary : XLNButton::Secondary);
        row->setText(text);
        row->setMinimumHeight(56);
        connect(row, &QPushButton::clicked, this, [this, code] { didSelectDiscLimitCode(code); });
        rows->addWidget(row);
        m_codes << code;
    };
    if (m_forPt) {
        // The policies that cover the line; the one it is under now is marked.
        const auto methods = tran ? tran->discLimitMethods() : DiscLimitMethods(nullptr);
        // Stays empty when no policy is selected; an empty optional equals no id, so no row is
        // marked.
        const auto selected = tran ? methods.getSelectedDiscLimitPolicyDataId(m_pt) : std::nullopt;
        const QList<qint64> ids = tran ? methods.getActiveDiscLimitPolicyDataIds(m_pt) : QList<qint64>();
        for (qint64 id : ids) {
            const auto limit = methods.discLimitForPolicyDataId(id);
            if (!limit)
                continue;
            // The formatter gets a fraction: a stored 15 is passed as 0.15. A limit without a
            // percentage shows its description alone.
            const QString perc = limit->pcnt() ? percent.stringFromNumber(*limit->pcnt() / 100.0) : QString();
            const QString descr = limit->descr().isEmpty() ? limit->code() : limit->descr();
            addRow(QString::number(id), perc.isEmpty() ? descr : descr + QStringLiteral("  ·  ") + perc,
                   selected == id);
        }
        // A line gets no "none" row, so without a transaction or covering policies the list is
        // empty.
        rows->addStretch(1);
        return;
    }
    if (tran) {
        for (const auto& limit : tran->discLimitMethods().getDiscLimitArray()) {
            const QString perc = limit->pcnt() ? percent.stringFromNumber(*limit->pcnt() / 100.0) : QString();
            const QString descr = limit->descr().isEmpty() ? limit->code() : limit->descr();
            addRow(limit->code(), perc.isEmpty() ? descr : descr + QStringLiteral("  ·  ") + perc,
                   limit->code() == applied);
        }
    }
    // Added even when the transaction is gone, and marked whenever no limit is applied.
    addRow(QString(), Language::translate(QStringLiteral("labelDiscLimitNone")), applied.isEmpty());
    rows->addStretch(1);
}

void DiscLimitViewController::didSelectDiscLimitCode(const QString& code)
{
    QVariantMap info;
    if (m_forPt)
        info.insert(QStringLiteral("disc_limit_policy_data_id"), code);
    else
        info.insert(QStringLiteral("disc_limit"), code.isEmpty() ? QVariant() : QVariant(code));
    if (m_delegate && m_delegateObject)
        m_delegate->transactionViewControllerDidButtonTappedWithUserInfo(this, nullptr, info);
    // Closes after the delegate has been told, and also when there is no delegate left to tell.
    closeVC();
}
