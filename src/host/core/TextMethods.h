#pragma once

#include <QString>
#include <QVariant>

// The host's text extensions.

// `isNullOrEmpty:`: no text, or a text of no characters. Blanks count as characters.
bool isNullOrEmpty(const QString& text);
bool isNullOrEmpty(const QVariant& value);

// `getCheckedForNullOrEmpty:`: the text, or an empty text when there is none.
QString getCheckedForNullOrEmpty(const QVariant& value);

// `stringByStrippingHTML:`: the text with every markup tag removed.
QString stringByStrippingHTML(const QString& text);

// The form two texts are compared in by searches and "contains" filters: case folded and without accents,
// so "αλεξιου" finds "Αλεξίου" and "καφες" finds "Καφές".
QString searchKey(const QString& text);

// `isValidEmail`: a plain address that can go into a mail header and an SMTP command as it stands: ASCII,
// one "@", a local part of dot-separated atoms (no blank, comma, angle bracket, quote, CR or LF), a domain
// of at least two dotted labels of letters, digits and inner hyphens, at most 254 characters in all.
bool isValidEmail(const QString& text);
