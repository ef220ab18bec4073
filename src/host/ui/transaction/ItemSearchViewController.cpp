#include "ui/transaction/ItemSearchViewController.h"

#include <algorithm>
#include <utility>

#include "core/GlobalFormatters.h"
#include "ui/XLNScanRouter.h"
#include "ui/XLNTouch.h"
#include "core/Globals.h"
#include "records/Item.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
bool isDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}
} // namespace

ItemSearchViewController::ItemSearchViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void ItemSearchViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(4);

    addSearchRow(column);
    addTypedBarcodePanel(column);
    addMessageLabels(column);
    addResultsList(column);

    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(TypingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, [this] { searchInBackground(); });
    connect(m_field, &QLineEdit::textEdited, this, [this] { refreshResults(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { searchBarSearchButtonClicked(); });
    connect(m_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { didSelectResultAtRow(m_results->row(item)); });
    connect(m_scannerButton, &QPushButton::clicked, this, [this] { presentBarcodeScanner(!m_scannerShown); });
    connect(m_scannerField, &QLineEdit::returnPressed, this, [this] {
        const QString code = m_scannerField->text().trimmed();
        m_scannerField->clear();
        presentBarcodeScanner(false);
        m_field->setText(code);
        searchBarSearchButtonClicked();
    });
}

void ItemSearchViewController::addSearchRow(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    m_field = new XLNTextField(view());
    m_field->setObjectName(QStringLiteral("itemSearchField"));
    m_field->setMaxLength(MaxTextLength);
    m_field->setMinimumHeight(XLNMinimumTouchSize);
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    // The search reads its own bursts: letters typed before a scan give way to the code.
    XLNScanRouter::markTakesCodes(m_field);
    row->addWidget(m_field, 1);
    m_scannerButton = new XLNButton(view());
    m_scannerButton->setObjectName(QStringLiteral("itemSearchBarcodeButton"));
    m_scannerButton->setMinimumSize(XLNMinimumTouchSize * 2, XLNMinimumTouchSize);
    m_scannerButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_scannerButton);
    column->addLayout(row);
}

void ItemSearchViewController::addTypedBarcodePanel(QVBoxLayout* column)
{
    // This device has no camera, so a barcode read off a damaged label is typed.
    m_scannerPanel = new QWidget(view());
    auto* panelRow = new QHBoxLayout(m_scannerPanel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    m_scannerField = new XLNTextField(m_scannerPanel);
    m_scannerField->setObjectName(QStringLiteral("itemSearchTypedBarcodeField"));
    m_scannerField->setMaxLength(MaxTextLength);
    m_scannerField->setMinimumHeight(XLNMinimumTouchSize);
    m_scannerField->setInputMethodHints(Qt::ImhDigitsOnly);
    XLNScanRouter::markTakesCodes(m_scannerField);
    panelRow->addWidget(m_scannerField, 1);
    m_scannerPanel->setVisible(false);
    column->addWidget(m_scannerPanel);
}

void ItemSearchViewController::addMessageLabels(QVBoxLayout* column)
{
    m_message = new XLNLabel(view());
    m_message->setObjectName(QStringLiteral("itemSearchMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->applyThemeTextColorName(QStringLiteral("errorTextColor"));
    m_message->setVisible(false);
    column->addWidget(m_message);

    // While a whole catalogue goes into the word index: what is left, under the field.
    m_indexProgress = new XLNLabel(view());
    m_indexProgress->setObjectName(QStringLiteral("itemSearchIndexProgress"));
    m_indexProgress->setWordWrap(true);
    m_indexProgress->setTextFormat(Qt::PlainText);
    m_indexProgress->setVisible(false);
    column->addWidget(m_indexProgress);
    connect(&SearchCatalogues::shared(), &SearchCatalogues::itemsIndexProgress, this, [this] { showIndexProgress(); });
    connect(&SearchCatalogues::shared(), &SearchCatalogues::itemsReady, this, [this] { showIndexProgress(); });
}

void ItemSearchViewController::addResultsList(QVBoxLayout* column)
{
    m_results = new QListWidget(view());
    m_results->setObjectName(QStringLiteral("itemSearchResults"));
    m_results->setUniformItemSizes(true);
    m_results->setFocusPolicy(Qt::NoFocus);
    // Results are read from a step away and tapped with a finger: body type, not the list's default.
    XLNTheme::applyThemeFontName(m_results, QStringLiteral("fontBody"));
    m_results->setVisible(false);
    // Dragged by a finger, with a thin indicator instead of a desktop scroll bar.
    XLNTouch::enableTouchScrolling(m_results);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_results, 1);
}

void ItemSearchViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    m_field->applyPlaceholderTranslationKey(QStringLiteral("placeholderItemSearch"));
    m_scannerField->applyPlaceholderTranslationKey(QStringLiteral("placeholderTypedBarcode"));
    m_scannerButton->applyTranslationKey(QStringLiteral("buttonTypedBarcode"));
    showIndexProgress();
}

void ItemSearchViewController::shouldSearchBarBecomeFirstResponder(bool become)
{
    loadViewIfNeeded();
    if (become) {
        m_field->setFocus(Qt::OtherFocusReason);
    } else {
        m_field->clearFocus();
    }
}

void ItemSearchViewController::setToModelSearchListViewType(int type)
{
    m_listType = type == ListTypeFiltersOnly ? ListTypeFiltersOnly : ListTypeAdds;
    if (m_listType == ListTypeFiltersOnly && isViewLoaded()) {
        dropPendingSearch();
        m_hits.clear();
        m_results->clear();
        showResults(false);
    }
}

void ItemSearchViewController::searchBarSearchButtonClicked()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty() || m_listType == ListTypeFiltersOnly) {
        // An empty Enter (a double scan trigger) is not an error worth a message.
        shouldSearchBarBecomeFirstResponder(true);
        return;
    }
    // A code is looked up by its barcode or code, never by a search of its words.
    m_typingPause->stop();
    Error error;
    std::shared_ptr<Item> item;
    if (isDigits(text))
        item = Item::fetchItemWithBarcode(text, &error);
    if (!item && !error)
        item = Item::fetchItemWithCode(text, &error);
    const QString burst = std::exchange(m_lastBurstCode, QString());
    const Typed before = std::exchange(m_beforeBurstCode, Typed());
    // A code scanned among words the hand typed: the words stay the hand's once the code is taken.
    const bool amongWords = !burst.isEmpty() && burst != text && !before.text.trimmed().isEmpty()
        && QString(before.text).insert(std::clamp(before.cursor, 0, int(before.text.size())), burst).trimmed() == text;
    if (!item && !error && !burst.isEmpty() && burst != text && (text.endsWith(burst) || amongWords)) {
        if (isDigits(burst))
            item = Item::fetchItemWithBarcode(burst, &error);
        if (!item && !error)
            item = Item::fetchItemWithCode(burst, &error);
        if (item || amongWords)
            m_field->setText(burst);
    }
    if (amongWords) {
        QPointer<ItemSearchViewController> self(this);
        if (error)
            notFound(QStringLiteral("itemSearchMessageReadFailed"));
        else if (item)
            selectItem(item);
        else
            notFound(QStringLiteral("itemSearchMessageNotFound"));
        if (self)
            giveBackWords(before);
        return;
    }
    if (error) {
        notFound(QStringLiteral("itemSearchMessageReadFailed"));
        return;
    }
    if (!item) {
        // Enter on a text that names no item: one result in the list is as good as a code. Words typed by
        // hand and entered before their search answered (a long queue) are answered when it does, off this
        // thread: neither a search here nor a wait for one holds the screen meanwhile.
        if (!isDigits(text) && burst.isEmpty() && m_pendingText == text) {
            answerEnterWhenSearched();
            return;
        }
        enterOnListed(text);
        return;
    }
    selectItem(item);
}

void ItemSearchViewController::enterOnListed(const QString& text)
{
    if (m_hits.size() == 1 && !isDigits(text)) {
        didSelectResultAtRow(0);
        return;
    }
    notFound(QStringLiteral("itemSearchMessageNotFound"));
}

void ItemSearchViewController::refreshResults()
{
    loadViewIfNeeded();
    m_message->setVisible(false);
    const QString text = m_field->text().trimmed();
    dropPendingSearch();
    if (!text.isEmpty() && m_listType == ListTypeAdds) {
        if (!SearchCatalogues::shared().itemsSearchable()) {
            m_hits.clear();
            m_results->clear();
            showIndexProgress();
            showReadFailed();
            return;
        }
        // Items waiting for the index are read from the catalogue: however few, never at a key on this
        // thread, or each key of a scanner's burst would wait for such a read.
        if (SearchCatalogues::shared().itemsQueued()) {
            m_hits.clear();
            m_results->clear();
            showResults(false);
            showIndexProgress();
            m_pendingText = text;
            m_typingPause->start();
            return;
        }
        Error error;
        presentHits(ItemSearchCatalogue::search(text, ItemSearchCatalogue::MaxResults, &error), error);
        return;
    }
    presentHits({}, Error());
}

void ItemSearchViewController::dropPendingSearch()
{
    ++m_searchGeneration;
    m_pendingText.clear();
    m_enterOwed = false;
    if (m_typingPause)
        m_typingPause->stop();
    m_searchWork.cancel();
    m_searchAnswer.reset();
}

void ItemSearchViewController::searchInBackground()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty() || m_listType != ListTypeAdds)
        return;
    m_typingPause->stop();
    const quint64 generation = ++m_searchGeneration;
    m_pendingText = text;
    // Written by the work before it ends: an Enter that waits for it reads it there.
    auto answer = std::make_shared<SearchAnswer>();
    m_searchAnswer = answer;
    m_searchWork = BackgroundWork::run(
        this,
        [text, answer] {
            answer->hits = ItemSearchCatalogue::search(text, ItemSearchCatalogue::MaxResults, &answer->error);
            answer->answered = true;
        },
        [this, generation, text, answer](const BackgroundResult<void>& result) {
            // A search given up for a newer one (or the quit) shows nothing; one that threw shows its failure.
            if (result.isCancelled() || generation != m_searchGeneration || m_field->text().trimmed() != text)
                return;
            const bool entered = std::exchange(m_enterOwed, false);
            if (result.isFailed())
                presentHits({}, result.error());
            else
                presentHits(answer->hits, answer->error);
            // An Enter that came before the answer: answered now as on a settled catalogue (a failure is
            // shown by the list already, the text kept).
            if (entered && !result.isFailed() && !answer->error)
                enterOnListed(text);
        });
}

void ItemSearchViewController::answerEnterWhenSearched()
{
    m_enterOwed = true;
    // Not started yet (the typing had not paused): started now, on a pool thread all the same.
    if (m_typingPause->isActive() || !m_searchAnswer || m_searchWork.isNull() || m_searchWork.isCancelled())
        searchInBackground();
}

void ItemSearchViewController::presentHits(QList<ItemSearchCatalogue::Hit> hits, const Error& error)
{
    m_pendingText.clear();
    m_hits.clear();
    m_results->clear();
    if (error) {
        qWarning("item search: %s", qPrintable(error.detail()));
        showIndexProgress();
        showResults(false);
        showReadFailed();
        return;
    }
    m_hits = std::move(hits);
    if (m_delegate && !m_hits.isEmpty())
        m_hits = m_delegate->itemSearchViewControllerWillPresentResults(this, m_hits);
    showIndexProgress();
    if (m_hits.isEmpty()) {
        showResults(false);
        return;
    }
    const NumberFormatter money = GlobalFormatters::currencyFormatter();
    for (const auto& hit : std::as_const(m_hits)) {
        auto* row = new QListWidgetItem(QStringLiteral("%1   %2   %3").arg(hit.code, hit.descr, money.stringFromNumber(hit.price)));
        row->setSizeHint(QSize(0, XLNMinimumTouchSize));
        if (hit.selectedInList) {
            QFont marked = m_results->font();
            marked.setBold(true);
            row->setFont(marked);
            row->setText(QStringLiteral("✓ ") + row->text());
        }
        m_results->addItem(row);
    }
    showResults(true);
}

void ItemSearchViewController::showIndexProgress()
{
    const SearchCatalogues& catalogues = SearchCatalogues::shared();
    const int left = catalogues.itemsLeftToIndex();
    // Only while the cashier types, and only when the search is noticeably slower for it.
    const bool shown = left > ItemSearchCatalogue::MaxQueuedRead && !m_field->text().trimmed().isEmpty();
    if (shown)
        m_indexProgress->setText(tr_(QStringLiteral("itemSearchIndexProgress"))
                                     .arg(GlobalFormatters::numFormatter().stringFromNumber(left)));
    m_indexProgress->setVisible(shown);
}

void ItemSearchViewController::showReadFailed()
{
    // The typed text stays: the cashier may press Enter for an exact code or barcode, or type again.
    m_message->setText(tr_(QStringLiteral("itemSearchMessageReadFailed")).arg(m_field->text().trimmed().left(MaxTextLength)));
    m_message->setVisible(true);
}

void ItemSearchViewController::didSelectResultAtRow(int row)
{
    if (row < 0 || row >= m_hits.size())
        return;
    Error error;
    const auto item = Item::fetchItemWithCode(m_hits.at(row).code, &error);
    if (!item) {
        // Deleted by a packet since it was listed.
        notFound(error ? QStringLiteral("itemSearchMessageReadFailed") : QStringLiteral("itemSearchMessageNotFound"));
        refreshResults();
        return;
    }
    selectItem(item);
}

void ItemSearchViewController::presentBarcodeScanner(bool shown)
{
    loadViewIfNeeded();
    if (shown == m_scannerShown)
        return;
    m_scannerShown = shown;
    m_scannerPanel->setVisible(shown);
    if (shown)
        m_scannerField->setFocus(Qt::OtherFocusReason);
    else
        m_field->setFocus(Qt::OtherFocusReason);
    if (m_delegate)
        m_delegate->itemSearchViewControllerDidPresentBarcodeScanner(this, shown);
}

void ItemSearchViewController::selectItem(const std::shared_ptr<Item>& item)
{
    dropPendingSearch();
    m_field->clear();
    m_message->setVisible(false);
    m_hits.clear();
    m_results->clear();
    showResults(false);
    if (m_delegate)
        m_delegate->itemSearchViewControllerDidSelectItem(this, item);
    shouldSearchBarBecomeFirstResponder(true);
}

void ItemSearchViewController::giveBackWords(const Typed& words)
{
    m_field->setText(words.text);
    m_field->setCursorPosition(std::clamp(words.cursor, 0, int(words.text.size())));
    // What they listed before the code came, the message of the code left beside them.
    const bool message = m_message->isVisible();
    const QString said = m_message->text();
    refreshResults();
    if (message) {
        m_message->setText(said);
        m_message->setVisible(true);
    }
}

void ItemSearchViewController::notFound(const QString& messageKey)
{
    const QString typed = m_field->text().trimmed();
    dropPendingSearch();
    m_field->clear();
    m_hits.clear();
    m_results->clear();
    showResults(false);
    m_message->setText(tr_(messageKey).arg(typed.left(MaxTextLength)));
    m_message->setVisible(true);
    shouldSearchBarBecomeFirstResponder(true);
}

void ItemSearchViewController::showResults(bool shown)
{
    m_results->setVisible(shown);
    if (shown == m_resultsShown)
        return;
    m_resultsShown = shown;
    if (m_delegate)
        m_delegate->itemSearchViewControllerDidShowResults(this, shown);
}

bool ItemSearchViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape takes back what was typed, whether its list is shown, still on its way (a queue's search
        // answers later) or found nothing; only from an empty field does it reach the screen (its way out).
        if (key->key() == Qt::Key_Escape && (m_resultsShown || !m_field->text().isEmpty() || !m_pendingText.isEmpty())) {
            m_field->clear();
            refreshResults();
            return true;
        }
        // A scan after letters typed by hand: the search tries the code alone when the whole text finds
        // nothing (the whole text first, as a busy machine may split one burst in two).
        const QString text = key->text();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool burst = m_burst.enter(key->timestamp());
            m_lastBurstCode = burst ? m_burst.code() : QString();
            m_beforeBurstCode = burst ? m_beforeKeys.value(m_burst.codeStart()) : Typed();
            m_beforeKeys.clear();
        } else if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            if (m_burst.character(text.at(0), key->timestamp()))
                m_beforeKeys.clear();
            m_beforeKeys.append({m_field->text(), m_field->cursorPosition()});
        } else if (!XLNScannerBurst::isModifierKey(key->key())) {
            m_burst.reset();
            m_beforeKeys.clear();
        }
    }
    return XLNViewController::eventFilter(watched, event);
}
