#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <QByteArray>
#include <QList>
#include <QPainterPath>

class SignatureView;

class SignatureViewDelegate {
public:
    virtual ~SignatureViewDelegate() = default;
    // The pad went from empty to drawn, or back (cleared).
    virtual void signatureViewHasSignatureDidChanged(SignatureView* view) { Q_UNUSED(view); }
    // A stroke ended (finger lifted).
    virtual void signatureViewDidEndEditing(SignatureView* view) { Q_UNUSED(view); }
};

// A pad to sign on with a finger or the mouse. The drawing is given as a PNG with a transparent
// background, the size of the pad; there is no image until a stroke exists.
class SignatureView : public XLNView {
    Q_OBJECT
public:
    explicit SignatureView(QWidget* parent = nullptr);

    bool hasSignature() const { return !m_strokes.isEmpty(); }
    // Removes the drawing; reports the change when there was one (no end-of-editing report).
    void clear();
    QByteArray pngData() const;
    QByteArray signatureImageData() const { return pngData(); }
    QImage signatureImage() const;

    void setSignatureViewDelegate(SignatureViewDelegate* delegate) { m_delegate = delegate; }
    void setStrokeWidth(qreal width) { m_strokeWidth = width; }

    void applySkin() override;

signals:
    void hasSignatureChanged(bool hasSignature);
    void signatureChanged();
    void didEndEditing();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawStrokes(QPainter& painter) const;

    QList<QPainterPath> m_strokes;
    bool m_drawing = false;
    qreal m_strokeWidth = 3.0;
    QColor m_strokeColor;
    QColor m_backgroundColor;
    DelegatePointer<SignatureViewDelegate> m_delegate;
};
