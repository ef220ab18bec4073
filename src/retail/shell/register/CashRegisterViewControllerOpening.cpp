// Opening mode: the latest closures, the expected and the stated amount, and the records of an opening.

#include "retail/shell/register/CashRegisterViewController.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/NumberMethods.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/controls/NumPadViewController.h"

void CashRegisterViewController::refreshOpeningClosures()
{
    m_posTranTableView->hideEmptyCells();
    // Unread, there would seem to be no earlier closing and the whole stated amount would enter the register
    // again: the opening is refused until they are read (`m_openingFiguresUnread`).
    const auto closures = PosTranMaster::fetchLastClosedStorePosTranMaster();
    m_openingFiguresUnread = closures.error();
    m_closuresArray = closures.valueOrEmpty();
    m_lastPosTranMaster = m_closuresArray.isEmpty() ? nullptr : m_closuresArray.first();
    m_posTranTableDict.clear();
    m_posTranTableKeysArray.clear();
    std::optional<double> remainder;
    if (m_lastPosTranMaster) {
        const auto left = PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(m_lastPosTranMaster->map(),
                                                                                         m_lastPosTranMaster->pda());
        if (left.failed())
            m_openingFiguresUnread = left.error();
        remainder = left.valueOrEmpty();
        m_posTranTableKeysArray = {1};
    }
    double expected = 0;
    if (remainder) {
        expected = *remainder;
    } else if (const auto settings = PosPerStore::globalPosPerStore()) {
        expected = getCheckedForNull(settings->columnValue(QStringLiteral("initial_value")));
    }
    m_expectedAmount = withRoundedDouble(expected);
    m_detailAmountToSet = m_expectedAmount;
}

void CashRegisterViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                        const QString& code)
{
    if (!pad || code != NUMPAD_BUTTON_DONE || !m_posTranDetail || pad->model() != m_posTranDetail)
        return;
    m_detailAmountToSet = withRoundedDouble(pad->getNumberValue());
    m_cashRegisterValueTextField->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_detailAmountToSet));
}

bool CashRegisterViewController::checkOpenSettings(Error* error) const
{
    const auto settings = PosPerStore::globalPosPerStore();
    if (!settings || settings->open_cr_payway_doctype().isEmpty() || settings->open_cr_payway().isEmpty()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("errorCashRegisterOpenSettingsMissing")));
        return false;
    }
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(settings->open_cr_payway_doctype());
    if (!doctype || !doctype->sign()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("errorPaywayDoctypeWithoutSign"))
                            .withArguments({settings->open_cr_payway_doctype()}));
        return false;
    }
    return true;
}

void CashRegisterViewController::openCashRegister()
{
    const auto master = posTranMaster();
    const auto detail = m_posTranDetail;
    if (!master || !detail)
        return;
    // The screen reads them again when it next appears; the amount typed stays until then.
    if (m_openingFiguresUnread) {
        showErrorAlert(m_openingFiguresUnread);
        return;
    }
    // An opening dated before the last closing or the newest document would overlap them.
    Error held;
    if (!DocumentClock::mayDateRecordWithError(&held)) {
        showErrorAlert(held);
        return;
    }
    if (!m_detailAmountToSet) {
        showErrorAlert(Error::errorWithTranslationKey(QStringLiteral("errorCashRegisterAmountMissing")));
        return;
    }
    const double stated = withRoundedDouble(*m_detailAmountToSet);
    const double expected = withRoundedDouble(m_expectedAmount.value_or(0.0));
    // Without an earlier closure the whole stated amount enters the register, even 0.
    const bool makesPaymentRow = !checkNumberIsEqualWithNumber(stated, expected) || !m_lastPosTranMaster;
    Error settingsError;
    if (makesPaymentRow && !checkOpenSettings(&settingsError)) {
        showErrorAlert(settingsError);
        return;
    }

    // Built afresh on every attempt: a failed save leaves nothing behind that a retry could write twice.
    RecordList models{master, detail};
    master->prepareInsert();
    master->setStart(GlobalMethods::now());
    detail->prepareInsert();
    detail->setMap_ct(std::nullopt);
    detail->setPda_ct(QString());
    if (makesPaymentRow) {
        const auto settings = PosPerStore::globalPosPerStore();
        const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(settings->open_cr_payway_doctype());
        auto ct = Ct::initWithDefaultValues();
        ct->setMap_tran_pos(master->map());
        ct->setPayway_doctype(settings->open_cr_payway_doctype());
        ct->setPayway(settings->open_cr_payway());
        ct->setLine(1);
        ct->setValue(m_lastPosTranMaster ? withRoundedDouble(stated - expected) : stated);
        ct->setSign(doctype->sign());
        detail->setMap_ct(ct->map());
        detail->setPda_ct(ct->pda());
        models.append(ct);
    }
    detail->setAmount(stated);
    m_modelsToSaveMutableArray = models;
    if (didSaveModelsArray())
        didCloseButtonTapped(nullptr);
}
