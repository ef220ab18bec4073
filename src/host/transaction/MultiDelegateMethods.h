#pragma once

#include <QList>

#include <memory>

// Base of a listener that several objects may hold at once without owning it. Destroying the listener
// ends its registrations: the lists below never call a destroyed listener.
class MultiDelegateTarget {
public:
    MultiDelegateTarget() = default;
    MultiDelegateTarget(const MultiDelegateTarget&) {}
    MultiDelegateTarget& operator=(const MultiDelegateTarget&) { return *this; }
    virtual ~MultiDelegateTarget() = default;

    std::weak_ptr<void> delegateLifetime() const { return m_lifetime; }

private:
    std::shared_ptr<char> m_lifetime = std::make_shared<char>(0);
};

// `MultiDelegateMethods`: the listeners of an object, each registered once, called in the order they
// were added. A listener added or removed during a call round takes effect from the next round; one
// destroyed during a round is skipped.
template <class T>
class MultiDelegateMethods {
public:
    void addDelegate(T* delegate)
    {
        if (!delegate || contains(delegate))
            return;
        m_entries.append({delegate, delegate->delegateLifetime()});
    }

    void removeDelegate(T* delegate)
    {
        m_entries.removeIf([delegate](const Entry& e) { return e.delegate == delegate || e.lifetime.expired(); });
    }

    bool contains(T* delegate) const
    {
        for (const Entry& e : m_entries) {
            if (e.delegate == delegate && !e.lifetime.expired())
                return true;
        }
        return false;
    }

    // `delegatesArray`: the living listeners.
    QList<T*> delegatesArray() const
    {
        QList<T*> out;
        for (const Entry& e : m_entries) {
            if (!e.lifetime.expired())
                out.append(e.delegate);
        }
        return out;
    }

    template <class F>
    void forEachDelegate(F&& call)
    {
        m_entries.removeIf([](const Entry& e) { return e.lifetime.expired(); });
        const QList<Entry> round = m_entries;
        for (const Entry& e : round) {
            if (!e.lifetime.expired())
                call(e.delegate);
        }
    }

private:
    struct Entry {
        T* delegate;
        std::weak_ptr<void> lifetime;
    };
    QList<Entry> m_entries;
};
