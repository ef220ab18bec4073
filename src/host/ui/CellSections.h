#pragma once

#include <QList>
#include <QPointer>

// The cells of a list or a grid by section and row. A cell deleted elsewhere reads as missing; a section or
// row out of range gives nothing.
template <class Cell>
class CellSections {
public:
    using Section = QList<QPointer<Cell>>;

    int sectionCount() const { return static_cast<int>(m_sections.size()); }
    int rowCount(int section) const
    {
        return section >= 0 && section < m_sections.size() ? static_cast<int>(m_sections[section].size()) : 0;
    }
    Cell* at(int section, int row) const
    {
        if (section < 0 || section >= m_sections.size())
            return nullptr;
        const Section& cells = m_sections[section];
        return row >= 0 && row < cells.size() ? cells[row].data() : nullptr;
    }
    QList<Cell*> all() const
    {
        QList<Cell*> out;
        for (const Section& cells : m_sections) {
            for (const auto& cell : cells) {
                if (cell)
                    out.append(cell);
            }
        }
        return out;
    }
    const QList<Section>& sections() const { return m_sections; }
    void clear() { m_sections.clear(); }
    void append(const Section& cells) { m_sections.append(cells); }
    // Row edits of one section; a section or row out of range is ignored.
    void insert(int section, int row, Cell* cell)
    {
        if (section >= 0 && section < m_sections.size() && row >= 0 && row <= m_sections[section].size())
            m_sections[section].insert(row, cell);
    }
    void replace(int section, int row, Cell* cell)
    {
        if (section >= 0 && section < m_sections.size() && row >= 0 && row < m_sections[section].size())
            m_sections[section][row] = cell;
    }
    void remove(int section, int row)
    {
        if (section >= 0 && section < m_sections.size() && row >= 0 && row < m_sections[section].size())
            m_sections[section].removeAt(row);
    }

private:
    QList<Section> m_sections;
};
