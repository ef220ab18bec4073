#pragma once

#include "core/Error.h"
#include "sync/BackOfficeSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// Remote queries to the back office.
//
// A stored-procedure call is built as
//     JSON::getQuerySyntaxForProcedure("spc_x") + " ,@a = N'" + JSON::quoteSqlLiteral(a) + "'"
//                                               + " ,@b = " + QString::number(b)
// that is "EXEC spc_x ,@a = N'x' ,@b = 2": every parameter, the first included, is appended the same
// way, comma first. Before sending, the comma between the procedure name and its first parameter is
// dropped, so the back office receives "EXEC spc_x @a = N'x' ,@b = 2".
//
// The exchange: POST <BackOfficeUrl>/query with {"statement": text} (and the "X-Api-Key" header when a key
// is set). The back office answers {"rows": [["1[:]CR01", "2[:]123.45"], ...]} or {"error": text}.
// Calls are synchronous; call them from a pool thread when the screen must stay responsive.
class JSON {
public:
    static QString getQuerySyntaxForProcedure(const QString& procedureName);

    // The text with every apostrophe doubled, for a value written as N'...'.
    static QString quoteSqlLiteral(const QString& text);

    // The answer's rows, each a list of "<cell>[:]<value>" texts; rows that are not lists are left out.
    // Errors (blocking): the back office's own error text; "alertMessageBackOfficeNotConfigured" without an
    // address; "alertMessageBackOfficeUnreachable" when it does not answer within "BackOfficeTimeoutSeconds";
    // "alertMessageBackOfficeFailed" for an HTTP failure without an error text;
    // "alertMessageBackOfficeInvalidAnswer" for an answer that is not the JSON above.
    static QList<QStringList> getStatementsForQuery(const QString& text, Error* error = nullptr);
    static QList<QStringList> getStatementsForQueryAndUrlType(const QString& text, int urlType,
                                                              Error* error = nullptr);

    // The statement as it is sent (the leading comma of the parameter list dropped).
    static QString statementForSending(const QString& text);
};
