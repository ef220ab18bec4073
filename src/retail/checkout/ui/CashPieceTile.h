#pragma once

#include "ui/XLNViewController.h"

// A note or coin tile of the cash screen: the piece's picture, and in the tile's top right corner a badge
// with how many of the piece were counted ("×2"), hidden at none. The badge is a label of its own so that it
// keeps a caption size a cashier reads from a step away, however narrow the tile (a text beside the picture
// had to shrink into a coin tile); it lets a tap through to the tile.
class CashPieceTile : public XLNButton {
    Q_OBJECT
public:
    explicit CashPieceTile(QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    XLNLabel* countBadge() const { return m_badge; }

    void applySkin() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pill's height: a line of the badge's font and a little room.
    int badgeHeight() const;
    void placeBadge();

    XLNLabel* m_badge = nullptr;
    int m_count = 0;
};
