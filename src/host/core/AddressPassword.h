#pragma once

#include <QString>

// A user's password written into an address ("smtps://user:secret@relay", a proxy's, a printer's), with or
// without a scheme ("mailer:secret@relay:465", "share:secret@nas/share", which a parser reads as a scheme
// and a path). The user part runs from the scheme's "://", else from the start, to the last "@" of the
// address: a password may hold a raw "/" or "@" that an address parser takes for the path or the host, and
// such a one must not slip through as a plain address.
class AddressPassword {
public:
    static bool isIn(const QString& address);
    // The address with its password taken out and the user's name kept ("mailer@relay:465"); an address
    // without one, trimmed. The same address always gives the same text, so two copies of it still match.
    static QString removed(const QString& address);
};
