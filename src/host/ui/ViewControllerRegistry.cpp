/*
 * Keeps a map from a storyboard name and identifier to the factory that builds the matching view
 * controller. All access goes through one mutex, and an entry must be registered before
 * instantiate can find it; an unknown pair gives null.
 */
#include "ui/XLNViewController.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex& registryMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, ViewControllerRegistry::Factory>& factories()
{
    static QHash<QString, ViewControllerRegistry::Factory> map;
    return map;
}

QString keyFor(const QString& storyboardName, const QString& identifier)
{
    return storyboardName + QLatin1Char('/') + identifier;
}

} // namespace

void ViewControllerRegistry::registerViewController(const QString& storyboardName, const QString& identifier,
                                                    Factory factory)
{
    QMutexLocker lock(&registryMutex());
    // A second registration under the same key replaces the first.
    factories().insert(keyFor(storyboardName, identifier), std::move(factory));
}

void ViewControllerRegistry::unregisterViewController(const QString& storyboardName, const QString& identifier)
{
    QMutexLocker lock(&registryMutex());
    factories().remove(keyFor(storyboardName, identifier));
}

XLNViewController* ViewControllerRegistry::instantiate(const QString& storyboardName, const QString& identifier)
{
    if (storyboardName.isEmpty() && identifier.isEmpty())
        return nullptr;
    Factory factory;
    {
        // The lock covers only the lookup: the factory runs after it is released, so it may use
        // the registry itself without deadlocking on this non-recursive mutex.
        QMutexLocker lock(&registryMutex());
        factory = factories().value(keyFor(storyboardName, identifier));
    }
    if (!factory)
        return nullptr;
    XLNViewController* vc = factory();
    if (vc)
        vc->xlnDidConstruct();
    return vc;
}
