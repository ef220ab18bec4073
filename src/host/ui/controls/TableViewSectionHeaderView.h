#pragma once

#include "ui/XLNViewController.h"

// The header of a list section: one title and, when asked, a thin line along its bottom edge.
class TableViewSectionHeaderView : public XLNView {
    Q_OBJECT
public:
    explicit TableViewSectionHeaderView(QWidget* parent = nullptr);

    XLNLabel* titleLabel() const { return m_titleLabel; }
    // A full-width line one point high in the theme colour, along the bottom edge (once).
    void addBottomLineWithColorName(const QString& colorName);
    bool hasBottomLine() const { return m_line != nullptr; }

private:
    XLNLabel* m_titleLabel;
    XLNView* m_line = nullptr;
};
