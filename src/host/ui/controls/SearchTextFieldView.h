#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <QList>

class SearchTextFieldView;

// Told of every change of a search text.
class SearchViewTextFieldDelegate {
public:
    virtual ~SearchViewTextFieldDelegate() = default;
    virtual void searchTextFieldViewDidChangeText(SearchTextFieldView* view, const QString& text) = 0;
    // The clear button was tapped; false keeps the text.
    virtual bool searchTextFieldViewShouldClear(SearchTextFieldView* view) { Q_UNUSED(view); return true; }
};

// A search field with a clear button; every change of its text goes at once to each of its delegates.
// The optional hide view is a button that takes the keyboard away.
class SearchTextFieldView : public XLNView {
    Q_OBJECT
public:
    explicit SearchTextFieldView(QWidget* parent = nullptr);

    void addMultiDelegate(SearchViewTextFieldDelegate* delegate);
    void removeMultiDelegate(SearchViewTextFieldDelegate* delegate);
    void setShouldHaveHideView(bool hideView);
    bool shouldHaveHideView() const { return m_hasHideView; }

    XLNTextField* textField() const { return m_textField; }
    QString text() const;
    void setText(const QString& text);
    // The clear button's road: asks the delegates, then empties the text.
    void clearText();

private:
    void textDidChange(const QString& text);

    XLNTextField* m_textField;
    XLNButton* m_clearButton;
    XLNButton* m_hideButton;
    QList<DelegatePointer<SearchViewTextFieldDelegate>> m_delegates;
    bool m_hasHideView = false;
};
