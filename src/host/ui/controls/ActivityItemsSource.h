#pragma once

#include <QString>
#include <QVariantList>

class QObject;

// `XLNActivityViewControllerDelegate`: the screen that shares a file says what each destination gets. For
// mail it sets the sheet's "subject" property and answers the body text and the file's URL; for any other
// destination the file's URL alone.
class ActivityItemsSource {
public:
    static inline const QString MailActivityType = QStringLiteral("mail");

    virtual ~ActivityItemsSource() = default;
    virtual QVariantList activityViewControllerItemsForActivityType(QObject* activityViewController,
                                                                    const QString& activityType) = 0;
};
