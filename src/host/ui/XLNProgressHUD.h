#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// A progress indicator over one view: it covers the view, blocks input under it and shows a status text
// (a translation key). One per view; showing again only updates the text.
class XLNProgressHUD : public QWidget {
    Q_OBJECT
public:
    static XLNProgressHUD* showHUDAddedTo(QWidget* view, const QString& statusKey = QStringLiteral("progressLoading"));
    static bool hideHUDForView(QWidget* view);
    static XLNProgressHUD* HUDForView(QWidget* view);

    // Over the application's main window.
    static XLNProgressHUD* showWithStatus(const QString& statusKey);
    static XLNProgressHUD* showWithStatusAddedToView(const QString& statusKey, QWidget* view)
    {
        return showHUDAddedTo(view, statusKey);
    }
    static void dismiss();
    static void dismissForView(QWidget* view) { hideHUDForView(view); }

    QString statusKey() const { return m_statusKey; }
    void setStatus(const QString& statusKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit XLNProgressHUD(QWidget* view);
    QString m_statusKey;
    QLabel* m_label;
    QPointer<QWidget> m_view;
};
