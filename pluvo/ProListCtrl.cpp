#include "ProListCtrl.h"

#include "FlashWorker.h"
#include "Marks.h"
#include "TextIds.h"
#include "TextLibrary.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kCheckColumn = 0;
constexpr int kProgressColumn = 3;
constexpr int kColumnCount = 4;
// The first column's text starts this far from the cell's left edge, clear of the check box.
constexpr int kCheckClear = CProListCtrl::kCheckBoxLeft + CProListCtrl::kCheckBoxSize + CProListCtrl::kStatusGap;

QColor fromColorRef(unsigned ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(CProListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    // The cell's background and selection as the list's style draws them, without its text or check box.
    void drawBackground(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* w = o.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    }
    static QColor textColor(const QStyleOptionViewItem& option) {
        return option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    }

    CProListCtrl* m_list;
};

class CheckDelegate : public CellDelegate {
public:
    using CellDelegate::CellDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        drawBackground(p, option, index);
        DrawMark(p, QStyle::PE_IndicatorCheckBox, CProListCtrl::CheckBoxRect(option.rect),
                 index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
        // Centred as the other columns, clear of the box on both sides; in a column too narrow for that, centred
        // right of the box.
        const QFontMetrics fm(option.font);
        const QString text = index.data().toString();
        QRect textRect = option.rect.adjusted(kCheckClear, 0, -kCheckClear, 0);
        if (fm.horizontalAdvance(text) > textRect.width())
            textRect = option.rect.adjusted(kCheckClear, 0, -CProListCtrl::kStatusGap, 0);
        p->save();
        p->setFont(option.font);
        p->setPen(textColor(option));
        p->drawText(textRect, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, textRect.width()));
        p->restore();
    }

    // The box the user sees is the box that takes the click, whatever the list's own style thinks.
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const Qt::ItemFlags flags = model->flags(index);
        if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton || !CProListCtrl::CheckBoxRect(option.rect).contains(me->pos()))
                return false;
            if (e->type() != QEvent::MouseButtonRelease) return true;
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        default:
            return QStyledItemDelegate::editorEvent(e, model, option, index);
        }
    }
};

class ProgressDelegate : public CellDelegate {
public:
    using CellDelegate::CellDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cell's background and selection as usual; its text is drawn right of the track below.
        drawBackground(p, option, index);
        QRect track(option.rect.left() + CProListCtrl::kTrackInset, option.rect.top() + 1, CProListCtrl::kTrackWidth,
                    option.rect.height() - 2);
        p->fillRect(track, fromColorRef(CProListCtrl::kTrackColor));
        const int percent = m_list->Percent(index.row());
        if (percent != 0) {
            QRect bar = track;
            bar.setWidth(2 * std::min(percent, 100));
            p->fillRect(bar, fromColorRef(CProListCtrl::kBarColor));
        }
        // One line; cut only where the list is too narrow to give the column its room.
        const QRect room = CProListCtrl::StatusTextRect(option.rect);
        p->save();
        p->setFont(option.font);
        p->setPen(textColor(option));
        p->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(option.font)
                        .elidedText(index.data().toString().trimmed(), Qt::ElideRight, std::max(0, room.width())));
        p->restore();
    }
};
} // namespace

CProListCtrl::CProListCtrl(QWidget* parent) : QTableWidget(0, kColumnCount, parent) {
    setObjectName(QStringLiteral("list1003"));
    setItemDelegateForColumn(kCheckColumn, new CheckDelegate(this));
    setItemDelegateForColumn(kProgressColumn, new ProgressDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The columns fill the list exactly (fitColumns): nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitRows();
}

QRect CProListCtrl::StatusTextRect(const QRect& cell) {
    return QRect(QPoint(cell.left() + kTrackInset + kTrackWidth + kStatusGap, cell.top()),
                 QPoint(cell.right() - kStatusGap, cell.bottom()));
}

QRect CProListCtrl::CheckBoxRect(const QRect& cell) {
    return QRect(cell.left() + kCheckBoxLeft, cell.top() + (cell.height() - kCheckBoxSize) / 2, kCheckBoxSize,
                 kCheckBoxSize);
}

QRect CProListCtrl::CheckBoxRect(int row) const {
    const QTableWidgetItem* it = item(row, kCheckColumn);
    return it ? CheckBoxRect(visualItemRect(it)) : QRect();
}

QString CProListCtrl::FailedText() {
    return pluvo::adsGetStdText_CString(MakeTextId(textid::kUpdateFailed));
}

int CProListCtrl::textWidth(const QString& text) const {
    // As drawText lays it out, which may reach past the advance by a glyph's overhang.
    const QFontMetrics fm(font());
    constexpr int kUnbounded = 1 << 20;
    return std::max(fm.horizontalAdvance(text),
                    fm.boundingRect(QRect(0, 0, kUnbounded, kUnbounded), Qt::TextSingleLine, text).width());
}

void CProListCtrl::SetPreferredWidths(const std::array<int, 3>& widths) {
    m_preferred = widths;
    fitColumns();
}

void CProListCtrl::SetStatusTexts(const QStringList& texts) {
    m_statusTexts = texts;
    fitColumns();
}

void CProListCtrl::fitRows() {
    // One line of the font, or the check box when that is taller: never the texts, so every language's rows match.
    const int height = std::max(fontMetrics().height(), kCheckBoxSize) + 2 * kStatusPadding;
    verticalHeader()->setMinimumSectionSize(std::min(verticalHeader()->minimumSectionSize(), height));
    verticalHeader()->setDefaultSectionSize(height);
}

void CProListCtrl::fitColumns() {
    const int room = viewport()->width();
    if (room <= 0) return;
    // A cell is its column less the grid line. Least widths: the heading within the header's margins, and every
    // cell's text within its own (right of the box in the first column).
    const int grid = showGrid() ? 1 : 0;
    const QFontMetrics headerMetrics(horizontalHeader()->font());
    const int headerMargins = 2 * horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    std::array<int, kColumnCount> least{};
    for (int c = 0; c < kColumnCount; ++c) {
        const QTableWidgetItem* heading = horizontalHeaderItem(c);
        least[c] = (heading ? headerMetrics.horizontalAdvance(heading->text()) : 0) + headerMargins + grid;
    }
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < kProgressColumn; ++c) {
            if (const QTableWidgetItem* it = item(r, c))
                least[c] = std::max(least[c], textWidth(it->text()) + (c == kCheckColumn ? kCheckClear : kStatusGap) +
                                                  kStatusGap + grid);
        }
    }
    int widest = textWidth(FailedText());
    for (const QString& t : m_statusTexts)
        widest = std::max(widest, textWidth(t));
    const int statusRoom = kTrackInset + kTrackWidth + 2 * kStatusGap + widest + grid;
    least[kProgressColumn] = std::max(least[kProgressColumn], statusRoom);

    std::array<int, kProgressColumn> width{};
    int over = least[kProgressColumn] - room;
    for (int c = 0; c < kProgressColumn; ++c) {
        width[c] = std::max(m_preferred[c], least[c]);
        over += width[c];
    }
    // The first columns give up their margins evenly until the progress column has its room.
    while (over > 0) {
        int giving = 0;
        for (int c = 0; c < kProgressColumn; ++c)
            giving += width[c] > least[c];
        if (giving == 0) break;
        const int share = (over + giving - 1) / giving;
        for (int c = 0; c < kProgressColumn && over > 0; ++c) {
            const int give = std::min({share, over, width[c] - least[c]});
            width[c] -= give;
            over -= give;
        }
    }
    int rest = room;
    for (int c = 0; c < kProgressColumn; ++c) {
        setColumnWidth(c, width[c]);
        rest -= width[c];
    }
    // The progress column takes the rest of the list, even when that is less than its room.
    setColumnWidth(kProgressColumn, std::max(rest, 0));
}

void CProListCtrl::ResetRows() {
    m_state.clear();
    m_progress.clear();
    m_flashingRow = -1; // its row is gone: the flash's outcome has no row to be shown in
    const QSignalBlocker block(this);
    setRowCount(0);
    fitColumns();
}

int CProListCtrl::AppendRow(const QString& version, const QString& date, const QString& size) {
    const QSignalBlocker block(this);
    const int row = rowCount();
    insertRow(row);
    auto* v = new QTableWidgetItem(version);
    v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    v->setCheckState(Qt::Unchecked);
    v->setTextAlignment(Qt::AlignCenter);
    setItem(row, 0, v);
    const QString cells[] = {date, size, QString()};
    for (int c = 1; c < kColumnCount; ++c) {
        auto* it = new QTableWidgetItem(cells[c - 1]);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setTextAlignment(Qt::AlignCenter);
        setItem(row, c, it);
    }
    m_state[row] = 1;
    fitColumns();
    return row;
}

bool CProListCtrl::IsChecked(int row) const {
    const QTableWidgetItem* it = item(row, 0);
    return it && it->checkState() == Qt::Checked;
}

void CProListCtrl::SetChecked(int row, bool checked) {
    if (QTableWidgetItem* it = item(row, 0)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int CProListCtrl::Percent(int row) const {
    const auto it = m_progress.find(row);
    return it == m_progress.end() ? 0 : it->second;
}

int CProListCtrl::State(int row) const {
    const auto it = m_state.find(row);
    return it == m_state.end() ? 0 : it->second;
}

QString CProListCtrl::StatusText(int row) const {
    const QTableWidgetItem* it = item(row, kProgressColumn);
    return it ? it->text().trimmed() : QString();
}

QString CProListCtrl::indentText() {
    if (m_indent.isEmpty()) {
        const int space = std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char(' ')));
        m_indent = QString(int(std::ceil(double(kTrackWidth) / space)), QLatin1Char(' '));
    }
    return m_indent;
}

bool CProListCtrl::event(QEvent* e) {
    if (DispatchMessage(e)) return true;
    return QTableWidget::event(e);
}

void CProListCtrl::changeEvent(QEvent* e) {
    QTableWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        m_indent.clear();
        fitRows();
        fitColumns();
    }
}

void CProListCtrl::resizeEvent(QResizeEvent* e) {
    // Also the viewport's: narrower when the vertical scroll bar comes.
    QTableWidget::resizeEvent(e);
    fitColumns();
}

bool CProListCtrl::OnMessage(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    case kMsgProgress:
        m_progress[int(wParam)] = int(lParam);
        viewport()->update();
        return true;
    case kMsgStatusText:
        if (QTableWidgetItem* it = item(int(wParam), kProgressColumn); it && lParam)
            it->setText(indentText() + *reinterpret_cast<const QString*>(lParam));
        return true;
    case kMsgFlashStart:
        m_state[int(lParam)] = 1;
        m_flashingRow = int(lParam);
        return true;
    case kMsgFlashFailed:
        // The bar stays where the flash stopped; its last step's text would read as still under way.
        if (QTableWidgetItem* it = item(m_flashingRow, kProgressColumn)) it->setText(indentText() + FailedText());
        if (onFlashFailed) onFlashFailed();
        return true;
    case kMsgFlashSucceeded:
        if (onFlashSucceeded && lParam) onFlashSucceeded(*reinterpret_cast<const FlashedVersion*>(lParam));
        return true;
    case kMsgFlashEnd:
        SetChecked(int(lParam), false);
        m_flashingRow = -1;
        return true;
    default:
        return false;
    }
}
