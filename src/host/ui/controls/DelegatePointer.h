#pragma once

#include <QObject>
#include <QPointer>

// A non-owning delegate reference. Delegate protocols are plain abstract classes; when the object behind
// one is a QObject its deletion is noticed, so a control never calls a delegate that is gone.
template <class T>
class DelegatePointer {
public:
    DelegatePointer() = default;
    DelegatePointer(T* delegate) { reset(delegate); } // NOLINT: assignable from a raw delegate

    DelegatePointer& operator=(T* delegate)
    {
        reset(delegate);
        return *this;
    }

    T* get() const
    {
        if (m_isQObject && m_guard.isNull())
            return nullptr;
        return m_delegate;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void reset(T* delegate)
    {
        m_delegate = delegate;
        QObject* object = delegate ? dynamic_cast<QObject*>(delegate) : nullptr;
        m_guard = object;
        m_isQObject = object != nullptr;
    }

    T* m_delegate = nullptr;
    QPointer<QObject> m_guard;
    bool m_isQObject = false;
};
