#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/FilePreviewObject.h"

class QHBoxLayout;
class QLabel;

// A report cell of the file preview. Report layouts derive from it (one class for the report block, one for
// the rows) and fill their labels in loadWithFilePreviewObject; the base cell shows a generic row: the
// caption on the left, any columns, the value on the right, and the object's image when it has one.
class FilePreviewCollectionViewCell : public XLNCollectionViewCell {
    Q_OBJECT
public:
    explicit FilePreviewCollectionViewCell(QWidget* parent = nullptr);

    virtual void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object);
    std::shared_ptr<FilePreviewObject> filePreviewObject() const { return m_object; }

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* descrLabel() const { return m_descrLabel; }
    QLabel* imageLabel() const { return m_imageLabel; }

    // The generic texts of an object: the caption (translation of the key, else the code) and the value
    // (`codeid` as currency, else `descr`).
    static QString titleTextForObject(const FilePreviewObject& object);
    static QString valueTextForObject(const FilePreviewObject& object);

protected:
    QHBoxLayout* rowLayout() const { return m_layout; }

private:
    std::shared_ptr<FilePreviewObject> m_object;
    QHBoxLayout* m_layout;
    XLNLabel* m_titleLabel;
    QList<XLNLabel*> m_columnLabels;
    XLNLabel* m_descrLabel;
    QLabel* m_imageLabel;
};

// Headers and footers of the report and of its sections. The preview calls one placement hook after
// loading the object: loadAsCollectionHeader / loadAsCollectionFooter for the report's own head and foot,
// loadAsHeader / loadAsFooter for a section's.
class FilePreviewCollectionViewHeaderFooterReusableView : public FilePreviewCollectionViewCell {
    Q_OBJECT
public:
    explicit FilePreviewCollectionViewHeaderFooterReusableView(QWidget* parent = nullptr);

    virtual void loadAsHeader();
    virtual void loadAsFooter();
    virtual void loadAsCollectionHeader() { loadAsHeader(); }
    virtual void loadAsCollectionFooter() { loadAsFooter(); }
};
