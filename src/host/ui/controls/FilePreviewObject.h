#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class FilePreviewObject;
using FilePreviewObjectList = QList<std::shared_ptr<FilePreviewObject>>;

// One element of a report (the report block, a header, a row, a footer). The preview lays it out in a cell
// of `height` points; the cell reads what it needs: its caption (`translationKey` or `code`), its value
// (`codeid` as an amount, or `descr`), further `columns`, an image, or the `object` it describes.
class FilePreviewObject {
public:
    static std::shared_ptr<FilePreviewObject> create() { return std::make_shared<FilePreviewObject>(); }

    QVariant object() const { return m_object; }
    void setObject(const QVariant& object) { m_object = object; }
    QString code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }
    QString descr() const { return m_descr; }
    void setDescr(const QString& descr) { m_descr = descr; }
    QString translationKey() const { return m_translationKey; }
    void setTranslationKey(const QString& key) { m_translationKey = key; }
    std::optional<double> codeid() const { return m_codeid; }
    void setCodeid(std::optional<double> value) { m_codeid = value; }
    // Points; 0 lets the cell take the height it needs.
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    // Middle columns of a table row, left to right, between the caption and the value.
    QStringList columns() const { return m_columns; }
    void setColumns(const QStringList& columns) { m_columns = columns; }
    // An image drawn in the cell (PNG, JPEG ...), such as a signature.
    QByteArray imageData() const { return m_imageData; }
    void setImageData(const QByteArray& data) { m_imageData = data; }

    // The forms a data dictionary holds them in.
    static QVariant entry(const std::shared_ptr<FilePreviewObject>& object) { return QVariant::fromValue(object); }
    static QVariant entries(const FilePreviewObjectList& objects) { return QVariant::fromValue(objects); }
    // One object or a list of them, read back from a dictionary value.
    static FilePreviewObjectList objectsFromValue(const QVariant& value);

private:
    QVariant m_object;
    QString m_code;
    QString m_descr;
    QString m_translationKey;
    std::optional<double> m_codeid;
    double m_height = 0;
    QStringList m_columns;
    QByteArray m_imageData;
};

// Keys of the data dictionary. Besides these, every key names a section whose value holds a header, the
// main cells (one object or a list) and a footer.
namespace FilePreviewKeys {
inline const QString CollectionViewReport = QStringLiteral("collectionViewReport");
inline const QString CollectionViewHeader = QStringLiteral("collectionViewHeader");
inline const QString CollectionViewFooter = QStringLiteral("collectionViewFooter");
inline const QString SectionHeader = QStringLiteral("sectionHeader");
inline const QString MainCell = QStringLiteral("mainCell");
inline const QString SectionFooter = QStringLiteral("sectionFooter");
} // namespace FilePreviewKeys
