#pragma once

#include <QPointer>
#include <QString>

class GlobalsDelegateObject;

// The application globals of the logged-in session: store, device and user.
class Globals {
public:
    // Posted whenever the session's user changes (the globals delegate posts it with each attendance).
    static inline const QString UpdateCurrentUserNotif = QStringLiteral("UpdateCurrentUserNotification");

    static Globals& sharedSingletonInstance();

    QString storeCode() const { return m_storeCode; }
    void setStoreCode(const QString& code) { m_storeCode = code; }
    // The device code (`pda`), part of every record key.
    QString pda() const { return m_pda; }
    void setPda(const QString& pda) { m_pda = pda; }
    QString iuserCode() const { return m_iuserCode; }
    void setIuserCode(const QString& code) { m_iuserCode = code; }

    GlobalsDelegateObject* globalsDelegate() const { return m_delegate; }
    void setGlobalsDelegate(GlobalsDelegateObject* delegate) { m_delegate = delegate; }

private:
    QString m_storeCode;
    QString m_pda;
    QString m_iuserCode;
    GlobalsDelegateObject* m_delegate = nullptr;
};
