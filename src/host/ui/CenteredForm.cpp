#include "ui/CenteredForm.h"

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
    form.card->setMinimumWidth(400);
    form.card->setMaximumWidth(480);
    form.cardLayout = new QVBoxLayout(form.card);
    form.cardLayout->setContentsMargins(0, 0, 0, 0);
    form.column->addWidget(form.card);
    return form;
}
