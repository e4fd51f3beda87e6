// CProListCtrl: the update page's list of packages: four centred columns, a check box per row, and in the fourth
// column a progress bar (grey track, green bar, 200 pixels) with a status text right of it on one line. Rows have
// one height, the font's, whatever their texts. The four columns always fill the list exactly, so it never scrolls
// sideways and no check box is cut by its edge: the progress column takes the rest of the list, and when that
// leaves its widest status text too little room the first three columns give up their margins for it, down to what
// their heading and cells need; a status still wider than its room is cut with an ellipsis. The check boxes are
// drawn with a style of their own, so no skin can hide them. The flash worker drives the list by the messages
// 0x753 to 0x758, which run here on the interface thread; a failed flash leaves its bar where it stopped and says
// in the row that the update failed.
#pragma once

#include "WindowMessage.h"

#include <QTableWidget>
#include <array>
#include <functional>
#include <map>

struct FlashedVersion;

class CProListCtrl : public QTableWidget, public CMessageTarget {
    Q_OBJECT
public:
    // Width of the progress track, and its inset in the cell.
    static constexpr int kTrackWidth = 200;
    static constexpr int kTrackInset = 2;
    static constexpr unsigned kTrackColor = 0xC6C6C6;
    static constexpr unsigned kBarColor = 0x38D535; // COLORREF (0x00BBGGRR) of RGB(53, 213, 56)
    // The status text starts this far right of the track and keeps this far from the cell's right edge; the texts
    // of the other columns keep as far from their cell's edges.
    static constexpr int kStatusGap = 4;
    // Above and below a row's line of text.
    static constexpr int kStatusPadding = 3;
    // The check box of a row: its side and its distance from the cell's left edge.
    static constexpr int kCheckBoxSize = 16;
    static constexpr int kCheckBoxLeft = 6;

    explicit CProListCtrl(QWidget* parent = nullptr);
    // Empties both maps and deletes all rows.
    virtual void ResetRows();
    int AppendRow(const QString& version, const QString& date, const QString& size);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    int Percent(int row) const;
    int State(int row) const;
    QString StatusText(int row) const;
    // The widths the first three columns would have; each gives up to what its heading and cells need when the
    // progress column, which takes the rest of the list, needs the room.
    void SetPreferredWidths(const std::array<int, 3>& widths);
    // The texts a row's status may show besides the list's own failure text: the progress column makes room for the
    // widest on one line.
    void SetStatusTexts(const QStringList& texts);
    // What a row says once its flash has failed.
    static QString FailedText();
    // Where a cell of the progress column shows its text, and where a cell of the first column has its check box.
    static QRect StatusTextRect(const QRect& cell);
    static QRect CheckBoxRect(const QRect& cell);
    // The same for a row, in viewport coordinates.
    QRect CheckBoxRect(int row) const;

    std::function<void()> onFlashFailed;
    std::function<void(const FlashedVersion&)> onFlashSucceeded;

    bool OnMessage(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QString indentText();
    void fitRows();
    void fitColumns();
    int textWidth(const QString& text) const;

    std::map<int, int> m_state;
    std::map<int, int> m_progress;
    QString m_indent;
    std::array<int, 3> m_preferred{};
    QStringList m_statusTexts;
    int m_flashingRow = -1; // the row of the flash under way, from its start to its end
};
