/*
 * Shows one terminal as a row of the list and turns taps on it into delegate calls.
 * setPosDictionary stores a copy of the terminal and works out its active state; showActive paints
 * the switch from that state, and runs again after a tap or a change of language. The row changes
 * only its own flag: the list's data is the delegate's to change, and each call hands over the
 * cell so that the delegate can tell the row.
 */
#include "retail/checkout/ui/PosSetupTableViewCell.h"

#include "retail/checkout/SetupPos.h"
#include "ui/XLNSwipe.h"

#include <QHBoxLayout>

PosSetupTableViewCell::PosSetupTableViewCell(QWidget* parent) : XLNTableViewCell(parent)
{
    setObjectName(QStringLiteral("posRow"));
    setMinimumHeight(72);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    m_selectButton = new XLNButton(this);
    m_selectButton->setObjectName(QStringLiteral("selectButton"));
    // Qt flips a checkable button by itself on a click; showActive then sets the check from
    // m_isPosActive, which is the state that counts.
    m_selectButton->setCheckable(true);
    m_selectButton->setMinimumSize(150, XLNMinimumTouchSize); // names line up whatever the state's word
    m_descrLabel = new XLNLabel(this);
    m_descrLabel->setObjectName(QStringLiteral("descrLabel"));
    m_descrLabel->setWordWrap(true);
    // Lets a tap on the name fall through to the row, which opens the form.
    m_descrLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_editButton = new XLNButton(QStringLiteral("buttonEditPos"), this);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->applyButtonStyle(XLNButton::Secondary);
    m_deleteButton = new XLNButton(QStringLiteral("buttonDelete"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->applyButtonStyle(XLNButton::Destructive);
    for (XLNButton* b : {m_editButton, m_deleteButton})
        b->setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    line->addWidget(m_selectButton);
    line->addWidget(m_descrLabel, 1);
    line->addWidget(m_editButton);
    line->addWidget(m_deleteButton);
    connect(m_selectButton, &QPushButton::clicked, this, [this] { didSelectButtonTapped(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->posSetupTableViewCellDidTapEdit(this);
    });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->posSetupTableViewCellDidTapDelete(this);
    });
    // A swipe to the left deletes, as the red button does.
    XLNSwipe::installSwipeToDelete(this, [this] {
        if (m_delegate)
            m_delegate->posSetupTableViewCellDidTapDelete(this);
    });
    connect(this, &XLNTableViewCell::tapped, this, [this] {
        if (m_delegate)
            m_delegate->posSetupTableViewCellDidTapEdit(this);
    });
}

void PosSetupTableViewCell::setPosDictionary(const QVariantMap& pos)
{
    m_posDictionary = pos;
    m_isPosActive = SetupPos::isActivePos(pos);
    // The three texts are filled in one pass, so a name that happens to contain "%2" is shown as
    // typed.
    m_descrLabel->setText(QStringLiteral("%1\n%2:%3").arg(pos.value(QStringLiteral("type")).toString(),
                                                          pos.value(QStringLiteral("ip")).toString(),
                                                          pos.value(QStringLiteral("port")).toString()));
    showActive();
}

// Runs after the base class so that the tick is put before the word in the new language.
void PosSetupTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    showActive();
}

void PosSetupTableViewCell::showActive()
{
    // The pointer is null until the constructor has made the button.
    if (!m_selectButton)
        return;
    m_selectButton->setChecked(m_isPosActive);
    // The word and the mark say the state; the fill only repeats it.
    m_selectButton->applyTranslationKey(m_isPosActive ? QStringLiteral("labelPosActive")
                                                      : QStringLiteral("labelPosInactive"));
    // The key has just set the plain word again, so repeated calls do not pile up ticks.
    if (m_isPosActive)
        m_selectButton->setText(QStringLiteral("✓ ") + m_selectButton->text());
    m_selectButton->applyThemeBackgroundColorName(m_isPosActive ? QStringLiteral("accentColor")
                                                                : QStringLiteral("buttonSecondaryBackground"));
    m_selectButton->applyThemeTextColorName(m_isPosActive ? QStringLiteral("buttonTextColor")
                                                          : QStringLiteral("buttonSecondaryText"));
}

// The row shows the new state before the delegate hears of it. The dictionary handed over is still
// the one last set, with its old state, which is why the wanted state goes beside it. A row
// without a terminal flips but reports nothing.
void PosSetupTableViewCell::didSelectButtonTapped()
{
    m_isPosActive = !m_isPosActive;
    showActive();
    if (m_delegate && !m_posDictionary.isEmpty())
        m_delegate->posSetupTableViewCellDelegateShouldEditPosDictionaryWithActiveStatus(this, m_posDictionary,
                                                                                      m_isPosActive);
}
