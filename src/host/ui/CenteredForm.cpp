#include "ui/CenteredForm.h"

#include "core/Theme.h"
#include "ui/XLNViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CenteredForm makeCenteredForm(QWidget* view, const QString& titleKey)
{
    CenteredForm form;
    auto* outer = new QHBoxLayout(view);
    outer->addStretch(1);
    form.column = new QVBoxLayout;
    form.column->setSpacing(16);
    outer->addLayout(form.column, 0);
    outer->addStretch(1);

    form.column->addStretch(1);
    form.titleLabel = new XLNLabel(titleKey, view);
    form.titleLabel->setAlignment(Qt::AlignCenter);
    form.titleLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    form.column->addWidget(form.titleLabel);

    form.card = new XLNView(view);
    form.card->setObjectName(QStringLiteral("centeredFormCard"));
    form.card->setAttribute(Qt::WA_StyledBackground, true);
    // A white card with rounded corners and a frame, standing off the screen's background.
    form.card->setStyleSheet(QStringLiteral("#centeredFormCard { background-color: %1; border: 1px solid %2;"
                                            " border-radius: 16px; }")
                                 .arg(Theme::cssColor(QStringLiteral("surface")),
                                      Theme::cssColor(QStringLiteral("border"))));
    form.card->setMinimumWidth(440);
    form.card->setMaximumWidth(520);
    form.cardLayout = new QVBoxLayout(form.card);
    form.cardLayout->setContentsMargins(24, 24, 24, 24);
    form.column->addWidget(form.card);
    return form;
}
