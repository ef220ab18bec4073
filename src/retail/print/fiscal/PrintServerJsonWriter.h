#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

// A text copied from a record column into a print-server document: it reaches the server with its "/"
// as typed, while every other text gets "\/" (the server's reader expects the escaped form except in
// column values). Held in a QVariant.
struct PlainSlashText {
    QString text;
    bool operator==(const PlainSlashText& other) const { return text == other.text; }
};
Q_DECLARE_METATYPE(PlainSlashText)

// Writes the print-server document: compact JSON, characters outside ASCII as UTF-8, "/" escaped as
// "\/" except in PlainSlashText values; then every run of three spaces removed, left to right without
// overlap (four spaces leave one, six none), as the server's forms are laid out for it.
class PrintServerJsonWriter {
public:
    // Maps, lists, texts, PlainSlashText, numbers and booleans; anything else is written as null.
    static QByteArray write(const QVariant& value);
    static QString removeTripleSpaces(const QString& text);
    static QVariant plain(const QString& text) { return QVariant::fromValue(PlainSlashText{text}); }
};
