/*
 * Takes a voucher's code from a text field, checks it and stores it in voucher_tran. The voucher
 * may be handed over before or after the view is built, and the code it already holds fills the
 * field either way. Save and Enter both end in didDoneButtonTapped, which passes the text to the
 * static saveVoucherCode; that method touches no widget and reports a refusal through its Error.
 * Only a stored code reaches the job and the delegate and closes the panel.
 */
#include "retail/print/ui/ItemsAddVoucherViewController.h"

#include "db/DatabaseConnection.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintTranFormObject.h"
#include "ui/TopContainerViewController.h"

#include <QVBoxLayout>

ItemsAddVoucherViewController::ItemsAddVoucherViewController(QWidget* parent) : XLNViewController(parent)
{
    setObjectName(QStringLiteral("itemsAddVoucher"));
}

// Before viewDidLoad the field is still null, so only the voucher is kept and viewDidLoad fills
// the field from it. A null voucher leaves the shown text as it is, and a later save is refused.
void ItemsAddVoucherViewController::setVoucherTran(const std::shared_ptr<VoucherTran>& voucher)
{
    m_voucher = voucher;
    if (m_codeField && voucher)
        m_codeField->setText(voucher->code2());
}

void ItemsAddVoucherViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelVoucherCode"));
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonSaveSettings"));
    // The form is shown in a small panel: the field and its error fill the panel's width.
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    m_codeField = new XLNTextField(view());
    m_codeField->setObjectName(QStringLiteral("voucherCodeTextField"));
    m_codeField->setMinimumHeight(48);
    m_codeField->setMaxLength(60); // room for blanks around a code; the check says what is allowed
    m_codeField->applyPlaceholderTranslationKey(QStringLiteral("placeholderVoucherCode"));
    layout->addWidget(m_codeField);
    m_errorLabel = new XLNLabel(view());
    m_errorLabel->setObjectName(QStringLiteral("voucherCodeError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->applyThemeTextColorName(QStringLiteral("errorTextColor"));
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    layout->addStretch(1);
    if (m_voucher)
        m_codeField->setText(m_voucher->code2());
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] { didDoneButtonTapped(nullptr); });
}

bool ItemsAddVoucherViewController::saveVoucherCode(const std::shared_ptr<VoucherTran>& voucher, const QString& typed,
                                                    Error* error)
{
    // Blanks go before the check, so " AB-12 " is tested, searched for and stored as "AB-12".
    const QString code = typed.trimmed();
    if (!voucher) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageVoucherCodeNotSaved")));
        return false;
    }
    if (!VoucherTran::isValidCode(code)) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageVoucherCodeInvalid")));
        return false;
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Kept because the transaction covers the database and not the object: setCode2 below changes
    // the voucher in memory before the save is known to have worked.
    const QString previous = voucher->code2();
    // The search and the save share one transaction. The voucher's own row, matched by map, pda
    // and line together, is left out, so saving an unchanged code again is not refused; -1 stands
    // in for a map or line that is not set.
    const bool saved = db.inTransaction(
        [&](Error* e) {
            // Any other voucher row with the code, issued or redeemed, makes it ambiguous.
            const auto used = db.query(QStringLiteral("SELECT 1 AS found FROM voucher_tran WHERE code2 = ? "
                                                      "AND NOT (map = ? AND pda = ? AND line = ?) LIMIT 1"),
                                       {code, QVariant(voucher->map().value_or(-1)), voucher->pda(),
                                        QVariant(voucher->line().value_or(-1))},
                                       e);
            if (e && !e->isNull())
                return false;
            if (!used.isEmpty()) {
                setError(e, Error::errorWithTranslationKey(QStringLiteral("alertMessageVoucherCodeInUse")));
                return false;
            }
            voucher->setCode2(code);
            return PersistentRecord::saveModelsArray({voucher}, e);
        },
        error);
    if (!saved) {
        voucher->setCode2(previous);
        // A reason given inside the transaction is kept; the general message fills in only when
        // none was set.
        if (error && error->isNull())
            *error = Error::errorWithTranslationKey(QStringLiteral("alertMessageVoucherCodeNotSaved"));
    }
    return saved;
}

void ItemsAddVoucherViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    Error error;
    if (!saveVoucherCode(m_voucher, m_codeField ? m_codeField->text() : QString(), &error)) {
        m_errorLabel->setText(error.errorMessage());
        m_errorLabel->show();
        return;
    }
    m_errorLabel->hide();
    // The job prints the code from now on.
    if (m_job)
        m_job->selectedItemsDidRefreshed();
    if (m_delegate)
        m_delegate->itemsAddVoucherVCDidRefreshValueForVoucherTran(this, m_voucher);
    if (auto* container = topContainerViewController())
        container->dismissWithReturnedObject();
}
