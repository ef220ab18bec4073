/*
 * Shows one FilePreviewObject as a report row. The constructor builds the caption, value and image
 * labels once; each load then sets their texts, replaces the column labels and scales the image.
 * The header and footer view changes only font weight and alignment.
 */
#include "ui/controls/FilePreviewCollectionViewCell.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

FilePreviewCollectionViewCell::FilePreviewCollectionViewCell(QWidget* parent)
    : XLNCollectionViewCell(parent)
    , m_layout(new QHBoxLayout(this))
    , m_titleLabel(new XLNLabel(this))
    , m_descrLabel(new XLNLabel(this))
    , m_imageLabel(new QLabel(this))
{
    // A printed row is no touch target.
    setMinimumSize(0, 0);
    m_layout->setContentsMargins(8, 2, 8, 2);
    m_layout->setSpacing(12);
    m_titleLabel->setWordWrap(true);
    m_descrLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_imageLabel->hide();
    m_layout->addWidget(m_titleLabel, 1);
    m_layout->addWidget(m_descrLabel);
    m_layout->addWidget(m_imageLabel);
}

QString FilePreviewCollectionViewCell::titleTextForObject(const FilePreviewObject& object)
{
    if (!object.translationKey().isEmpty())
        return Language::translate(object.translationKey());
    return object.code();
}

QString FilePreviewCollectionViewCell::valueTextForObject(const FilePreviewObject& object)
{
    // Tests that an amount is present, not that it is nonzero: a codeid of 0 prints as a currency
    // amount and descr is ignored.
    if (object.codeid())
        return GlobalFormatters::currencyFormatter().stringFromNumber(*object.codeid());
    return object.descr();
}

void FilePreviewCollectionViewCell::loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object)
{
    // A null object is stored too, but texts, columns and image stay as they were.
    m_object = object;
    if (!object)
        return;
    // Like every cell of the kit: a field the object does not fill keeps its text.
    const QString title = titleTextForObject(*object);
    if (!title.isEmpty())
        m_titleLabel->setText(title);
    const QString value = valueTextForObject(*object);
    if (!value.isEmpty())
        m_descrLabel->setText(value);

    // Columns, unlike the texts, are rebuilt on each load; deleting a label also takes it out of
    // the layout, so the insert positions below hold again.
    qDeleteAll(m_columnLabels);
    m_columnLabels.clear();
    const QStringList columns = object->columns();
    for (int i = 0; i < columns.size(); ++i) {
        auto* label = new XLNLabel(this);
        label->setText(columns.at(i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Position 0 is the caption; two columns go in at 1 and 2, which pushes the value to 3 and
        // the image to 4.
        m_layout->insertWidget(1 + i, label);
        m_columnLabels.append(label);
    }

    QPixmap image;
    if (!object->imageData().isEmpty() && image.loadFromData(object->imageData())) {
        // Scaled here, once: the cell is painted onto paper, never resized on a screen.
        const int height = qMax(8, static_cast<int>(object->height()) - 8);
        m_imageLabel->setPixmap(image.scaled(QSize(3 * height, height), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_imageLabel->show();
    } else {
        // Also reached when the bytes do not decode, so no image of an earlier object remains.
        m_imageLabel->clear();
        m_imageLabel->hide();
    }
}

FilePreviewCollectionViewHeaderFooterReusableView::FilePreviewCollectionViewHeaderFooterReusableView(QWidget* parent)
    : FilePreviewCollectionViewCell(parent)
{
}

void FilePreviewCollectionViewHeaderFooterReusableView::loadAsHeader()
{
    QFont bold = titleLabel()->font();
    bold.setBold(true);
    titleLabel()->setFont(bold);
    titleLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FilePreviewCollectionViewHeaderFooterReusableView::loadAsFooter()
{
    QFont bold = descrLabel()->font();
    bold.setBold(true);
    descrLabel()->setFont(bold);
    titleLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}
