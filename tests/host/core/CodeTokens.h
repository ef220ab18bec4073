#pragma once

// The code read as tokens, for tests that check the names a source passes to functions (translation keys,
// theme names) against the tables that must hold them.

#include <QList>
#include <QSet>
#include <QString>

namespace {

struct CodeToken {
    enum Kind { Text, Name, Mark };
    Kind kind;
    QString text;
    int line;
};

// The source as tokens: comments dropped, string literals (also when wrapped as QStringLiteral("...")
// and the like) as one Text token, names, and single marks ("::" as one).
QList<CodeToken> codeTokens(const QString& source)
{
    QList<CodeToken> raw;
    int line = 1;
    const qsizetype n = source.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? source.at(k) : QChar(); };
    while (i < n) {
        const QChar c = source.at(i);
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && source.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(source.at(i) == u'*' && at(i + 1) == u'/')) {
                line += source.at(i) == u'\n' ? 1 : 0;
                ++i;
            }
            i += 2;
        } else if (c == u'"' || c == u'\'') {
            QString text;
            for (++i; i < n && source.at(i) != c && source.at(i) != u'\n'; ++i) {
                if (source.at(i) == u'\\' && i + 1 < n)
                    text.append(source.at(i++));
                text.append(source.at(i));
            }
            ++i;
            if (c == u'"')
                raw.append({CodeToken::Text, text, line});
        } else if (c.isDigit()) { // numbers, digit separators (1'000) included
            while (i < n && (source.at(i).isLetterOrNumber() || source.at(i) == u'.' || source.at(i) == u'\''))
                ++i;
            raw.append({CodeToken::Mark, QStringLiteral("0"), line});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (source.at(i).isLetterOrNumber() || source.at(i) == u'_'))
                ++i;
            raw.append({CodeToken::Name, source.mid(start, i - start), line});
        } else if (c == u':' && at(i + 1) == u':') {
            raw.append({CodeToken::Mark, QStringLiteral("::"), line});
            i += 2;
        } else {
            raw.append({CodeToken::Mark, QString(c), line});
            ++i;
        }
    }
    static const QSet<QString> wrappers{"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString",
                                        "QStringView", "QByteArrayLiteral"};
    QList<CodeToken> out;
    for (qsizetype k = 0; k < raw.size(); ++k) {
        if (raw[k].kind == CodeToken::Name && wrappers.contains(raw[k].text) && k + 3 < raw.size()
            && raw[k + 1].text == u"(" && raw[k + 2].kind == CodeToken::Text && raw[k + 3].text == u")") {
            out.append(raw[k + 2]);
            k += 3;
        } else {
            out.append(raw[k]);
        }
    }
    return out;
}

bool isMark(const CodeToken& t, const char* mark)
{
    return t.kind == CodeToken::Mark && t.text == QLatin1String(mark);
}

// The texts given whole as the wanted arguments (counted from 0) of the call whose name is tokens[name]:
// either side of a "?:" too. A text joined, formatted or passed into a call of its own is left out.
QList<qsizetype> textArguments(const QList<CodeToken>& tokens, qsizetype name, const QList<int>& wanted)
{
    QList<qsizetype> out;
    if (name + 1 >= tokens.size() || !isMark(tokens[name + 1], "("))
        return out;
    // A bracket opened right after a name or ")" is a call of its own.
    int argument = 0;
    QList<bool> calls; // one per open bracket inside the call
    for (qsizetype k = name + 2; k < tokens.size(); ++k) {
        const CodeToken& x = tokens[k];
        if (isMark(x, "(") || isMark(x, "[") || isMark(x, "{")) {
            const CodeToken& before = tokens[k - 1];
            calls.append(!isMark(x, "(") || before.kind == CodeToken::Name || isMark(before, ")") || isMark(before, ">"));
        } else if (isMark(x, ")") || isMark(x, "]") || isMark(x, "}")) {
            if (calls.isEmpty())
                break;
            calls.removeLast();
        } else if (isMark(x, ",") && calls.isEmpty()) {
            ++argument;
        } else if (x.kind == CodeToken::Text && wanted.contains(argument) && !calls.contains(true)) {
            const CodeToken& before = tokens[k - 1];
            const CodeToken after = k + 1 < tokens.size() ? tokens[k + 1] : CodeToken{CodeToken::Mark, {}, 0};
            const bool alone = (isMark(before, "(") || isMark(before, ",") || isMark(before, "?") || isMark(before, ":"))
                && (isMark(after, ")") || isMark(after, ",") || isMark(after, ":"));
            if (alone)
                out.append(k);
        }
    }
    return out;
}

} // namespace
