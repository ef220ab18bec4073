/*
 * Joins a search field, a clear button and an optional button that drops the focus, and passes
 * text changes on to several delegates. Typing, setText and a clear that the delegates allow all
 * end in the field's textChanged signal, so textDidChange is the one place that updates the clear
 * button and tells the delegates, in the order they were added.
 */
#include "ui/controls/SearchTextFieldView.h"

#include <QHBoxLayout>

SearchTextFieldView::SearchTextFieldView(QWidget* parent)
    : XLNView(parent)
    , m_textField(new XLNTextField(this))
    , m_clearButton(new XLNButton(this))
    , m_hideButton(new XLNButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_textField->setMinimumHeight(XLNMinimumTouchSize);
    m_textField->applyPlaceholderTranslationKey(QStringLiteral("placeholderSearch"));
    m_clearButton->setText(QStringLiteral("✕"));
    m_clearButton->applyButtonStyle(XLNButton::Secondary);
    m_clearButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_clearButton->setAccessibleName(QStringLiteral("clear"));
    m_clearButton->setVisible(false);
    m_hideButton->applyTranslationKey(QStringLiteral("buttonDone"));
    m_hideButton->applyButtonStyle(XLNButton::Secondary);
    m_hideButton->setMinimumHeight(XLNMinimumTouchSize);
    m_hideButton->setVisible(false);
    layout->addWidget(m_textField, 1);
    layout->addWidget(m_clearButton);
    layout->addWidget(m_hideButton);
    connect(m_textField, &QLineEdit::textChanged, this, &SearchTextFieldView::textDidChange);
    connect(m_clearButton, &QPushButton::clicked, this, &SearchTextFieldView::clearText);
    connect(m_hideButton, &QPushButton::clicked, m_textField, &QWidget::clearFocus);
}

void SearchTextFieldView::addMultiDelegate(SearchViewTextFieldDelegate* delegate)
{
    if (!delegate)
        return;
    // A delegate listed twice would hear of each change twice, so a second add is ignored.
    for (const auto& known : m_delegates) {
        if (known.get() == delegate)
            return;
    }
    m_delegates.append(delegate);
}

void SearchTextFieldView::removeMultiDelegate(SearchViewTextFieldDelegate* delegate)
{
    // Entries whose delegate has become null are swept out in the same pass; removing null
    // therefore does just that.
    m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                     [delegate](const auto& d) { return !d || d.get() == delegate; }),
                      m_delegates.end());
}

void SearchTextFieldView::setShouldHaveHideView(bool hideView)
{
    m_hasHideView = hideView;
    m_hideButton->setVisible(hideView);
}

QString SearchTextFieldView::text() const
{
    return m_textField->text();
}

void SearchTextFieldView::setText(const QString& text)
{
    // QLineEdit emits textChanged only when the text differs, so setting the same text again tells
    // no one.
    m_textField->setText(text);
}

void SearchTextFieldView::clearText()
{
    // The loop runs over a copy, so a delegate may add or remove delegates while it is asked. The
    // first refusal ends it: if the second of three says no, the third is not asked and the text
    // stays.
    for (const auto& delegate : QList(m_delegates)) {
        if (delegate && !delegate->searchTextFieldViewShouldClear(this))
            return;
    }
    m_textField->clear();
}

void SearchTextFieldView::textDidChange(const QString& text)
{
    m_clearButton->setVisible(!text.isEmpty());
    // A copy here too; a delegate removed by an earlier one during this round is still in it, and
    // one added meanwhile hears from the next change on.
    for (const auto& delegate : QList(m_delegates)) {
        if (delegate)
            delegate->searchTextFieldViewDidChangeText(this, text);
    }
}
