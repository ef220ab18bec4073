#pragma once

#include "concurrent/BackgroundWork.h"
#include "ui/XLNScannerBurst.h"
#include "ui/XLNViewController.h"
#include "ui/transaction/ItemSearchCatalogue.h"

#include <QPointer>
#include <QTimer>

#include <memory>

class Item;
class ItemSearchViewController;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

// Who hears of what the item search found. Every call is optional.
class ItemSearchViewControllerDelegate {
public:
    virtual ~ItemSearchViewControllerDelegate() = default;
    // An item chosen: scanned, typed with Enter or tapped in the results.
    virtual void itemSearchViewControllerDidSelectItem(ItemSearchViewController* search,
                                                       const std::shared_ptr<Item>& item)
    {
        Q_UNUSED(search); Q_UNUSED(item);
    }
    // The typed-barcode panel opened (true) or closed (false).
    virtual void itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search, bool shown)
    {
        Q_UNUSED(search); Q_UNUSED(shown);
    }
    // The rows about to be listed, in the catalogue's order: a screen may reorder them, keep only some
    // and mark some (`selectedInList`).
    virtual QList<ItemSearchCatalogue::Hit> itemSearchViewControllerWillPresentResults(ItemSearchViewController* search,
                                                                                       QList<ItemSearchCatalogue::Hit> hits)
    {
        Q_UNUSED(search);
        return hits;
    }
    // The results list appeared or went away (a screen may give it the room of its lines).
    virtual void itemSearchViewControllerDidShowResults(ItemSearchViewController* search, bool shown)
    {
        Q_UNUSED(search); Q_UNUSED(shown);
    }
};

// The search field of a document screen. A USB scanner types into the focused field and ends with
// Enter: digits are looked up as a barcode (then as a code), anything else as an exact code. While the
// cashier types, the first 50 items whose code or barcode starts with the text, or each of whose words
// starts a word of the description (case and Greek accents ignored), are listed from the application's
// item catalogue (also while a whole catalogue goes into its word index: what is left shows); a tap adds one.
// While items wait for the word index (a saved item, a catalogue's update), a text search passes over each
// of them: it then runs on a pool thread once the typing pauses, so a scanner's burst (a code, looked up by
// its barcode at its Enter) never waits for searches of its digits, however long the queue.
// Nothing found: a message under the field, the field emptied and focused for the next scan. A code scanned
// among words the hand typed is taken alone, and the words stay in the field.
class ItemSearchViewController : public XLNViewController {
    Q_OBJECT
public:
    // The longest text the field takes (a barcode or a few words; nothing longer is meaningful).
    static constexpr int MaxTextLength = 64;
    // The pause in the typing after which the search of a queue starts: longer than any gap within a
    // scanner's burst, short enough for a hand to see its results at once.
    static constexpr int TypingPauseMs = 3 * XLNScannerBurst::MaxGapMs;

    explicit ItemSearchViewController(QWidget* parent = nullptr);

    void setDelegate(ItemSearchViewControllerDelegate* delegate) { m_delegate = delegate; }
    // Gives the field the keyboard focus (true) or takes it away (false).
    void shouldSearchBarBecomeFirstResponder(bool become);

    // Enter in the field.
    void searchBarSearchButtonClicked();
    // The results for the text now in the field: at once from the word index, or while items wait for it,
    // after the typing pauses and off this thread.
    void refreshResults();
    // Shows or hides the typed-barcode panel.
    void presentBarcodeScanner(bool shown);
    bool isBarcodeScannerShown() const { return m_scannerShown; }

    XLNTextField* searchField() const { return m_field; }
    QListWidget* resultsList() const { return m_results; }
    XLNLabel* messageLabel() const { return m_message; }
    XLNLabel* indexProgressLabel() const { return m_indexProgress; }
    QList<ItemSearchCatalogue::Hit> results() const { return m_hits; }
    // What typed text does: 1 (the default) looks items up and reports them; 2 only filters, so nothing
    // is looked up or listed (a screen that reads the field's text itself, or a closed document).
    enum ListType { ListTypeAdds = 1, ListTypeFiltersOnly = 2 };
    void setToModelSearchListViewType(int type);
    int toModelSearchListViewType() const { return m_listType; }
    // The look asked by the owner (3: a compact bar over a list of lines); kept for the owner to read.
    void setViewType(int type) { m_viewType = type; }
    int viewType() const { return m_viewType; }

    // Taps the result at `row` (as the cashier does).
    void didSelectResultAtRow(int row);

    void loadView() override;
    void applyLanguage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists `hits` (a failed search: `error`).
    void presentHits(QList<ItemSearchCatalogue::Hit> hits, const Error& error);
    // Starts the search of the field's text on a pool thread; its answer is listed if the text is unchanged.
    void searchInBackground();
    // An Enter on words whose search has not answered: answered when that search is (started now if the
    // typing had not paused), unless a newer text drops it first; the screen goes on meanwhile.
    void answerEnterWhenSearched();
    // Enter on `text`, which names no item, with its search's results listed: the one result, or not found.
    void enterOnListed(const QString& text);
    // Drops a search waiting for a pause or under way: the text it was for is gone.
    void dropPendingSearch();
    void selectItem(const std::shared_ptr<Item>& item);
    void notFound(const QString& messageKey);
    // The words the hand typed before a scanned code back in the field, with what they list.
    struct Typed {
        QString text;
        int cursor = 0;
    };
    void giveBackWords(const Typed& words);
    void showResults(bool shown);
    // While a whole catalogue goes into the word index (the search is slower): how many items are left.
    void showIndexProgress();
    void showReadFailed();
    // The screen's parts, top to bottom, each added to `column`.
    void addSearchRow(QVBoxLayout* column);
    // The typed-barcode panel, hidden until its button is tapped.
    void addTypedBarcodePanel(QVBoxLayout* column);
    // A refusal's message and, while a whole catalogue goes into the word index, what is left.
    void addMessageLabels(QVBoxLayout* column);
    void addResultsList(QVBoxLayout* column);

    ItemSearchViewControllerDelegate* m_delegate = nullptr;
    XLNTextField* m_field = nullptr;
    XLNButton* m_scannerButton = nullptr;
    XLNLabel* m_message = nullptr;
    XLNLabel* m_indexProgress = nullptr;
    QListWidget* m_results = nullptr;
    QWidget* m_scannerPanel = nullptr;
    XLNTextField* m_scannerField = nullptr;
    QList<ItemSearchCatalogue::Hit> m_hits;
    QString m_pendingText;      // the text whose search waits for a pause or is under way
    bool m_enterOwed = false;   // an Enter on that text waits for its search's answer
    QTimer* m_typingPause = nullptr;
    quint64 m_searchGeneration = 0; // moved by every text: an older search's answer is dropped
    BackgroundTask m_searchWork;
    struct SearchAnswer {
        QList<ItemSearchCatalogue::Hit> hits;
        Error error;
        bool answered = false;
    };
    std::shared_ptr<SearchAnswer> m_searchAnswer; // the last search started, as its work answers it
    XLNScannerBurst m_burst;
    QString m_lastBurstCode;
    // The field as it was before each character of the burst's run, and before the last burst's code.
    QList<Typed> m_beforeKeys;
    Typed m_beforeBurstCode;
    bool m_scannerShown = false;
    bool m_resultsShown = false;
    int m_listType = ListTypeAdds;
    int m_viewType = 0;
};
