/*
 * Builds the main frame: a menu column of button entries in holder widgets, the status bar, a
 * scroll area for the content and two empty strips, all placed by resizeEvent from the class
 * constants. A click runs onClick, then setSelectedTabItemIndex, which highlights the entry, asks
 * the data source for its view and hands it to showContent. showContent swaps the scroll area's
 * widget. Status calls are passed straight to the status bar.
 */
#include "KorvoUpdateTabView.h"

#include "KorvoUpdateButtonItem.h"
#include "KorvoUpdateCommonTool.h"
#include "KorvoUpdateTabItemBgView.h"
#include "images.h"
#include "korvostyle.h"

#include <QPushButton>
#include <QScrollArea>

namespace {
struct MenuEntry {
    const char* titleKey;
    const char* icon;
};
// The array is sized by kItemCount, so the entries and the constant must stay in step.
const MenuEntry kMenuEntries[KorvoUpdateTabView::kItemCount] = {
    {"Main1", "icon_m1"}, {"Main2", "icon_m2"}, {"Main3", "icon_m3"}, {"Main4", "icon_m4"}, {"Main5", "icon_m5"},
};
constexpr int kMenuTitlePixelSize = 16;

} // namespace

KorvoUpdateTabView::KorvoUpdateTabView(QWidget* parent) : QWidget(parent) {
    korvostyle::fillBackground(this, korvostyle::kFrameGrey);
    m_itemBgView = new QWidget(this);
    m_btmView = new KorvoUpdateTabItemBgView(this);
    m_scrollView = new QScrollArea(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // Content views keep their own size; the vertical scroll bar appears only when one is taller
    // than the viewport.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    korvostyle::fillBackground(m_scrollView->viewport(), images::colorNamed("BackgroundColor"));
    m_itemTopView = new QWidget(this);
    m_itemRitView = new QWidget(this);
    resetMenuList();
}

void KorvoUpdateTabView::resetMenuList() {
    // Clearing the vectors deletes no widgets: their Qt parents own them.
    m_buttonList.clear();
    m_holders.clear();
    for (int i = 0; i < kItemCount; ++i)
        m_holders.push_back(didSetupButtons(kMenuEntries[i].icon, localizedText(kMenuEntries[i].titleKey), i));
}

QWidget* KorvoUpdateTabView::didSetupButtons(const QString& icon, const QString& title, int index) {
    auto* holder = new QWidget(m_itemBgView);
    auto* item = new KorvoUpdateButtonItem(title, icon, holder);
    item->didChangeFont(korvostyle::boldFont(kMenuTitlePixelSize));
    // Each entry captures its own index. With this as the context object, the connection ends when
    // the tab view is destroyed.
    QObject::connect(item->tabButton(), &QPushButton::clicked, this, [this, index] { onClick(index); });
    m_buttonList.push_back(item);
    return holder;
}

QSize KorvoUpdateTabView::contentSize() const {
    // For example, a 1000 by 700 tab view gives 770 by 570.
    return QSize(std::max(0, width() - kMenuWidth - kRightStripWidth),
                 std::max(0, height() - kTopStripHeight - kStatusBarHeight));
}

void KorvoUpdateTabView::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    m_itemBgView->setGeometry(0, 0, kMenuWidth, std::max(0, h - kMenuBottomGap));
    m_btmView->setGeometry(kMenuWidth, h - kStatusBarHeight, std::max(0, w - kMenuWidth), kStatusBarHeight);
    m_itemTopView->setGeometry(kMenuWidth, 0, std::max(0, w - kMenuWidth), kTopStripHeight);
    // The right strip spans the full height, so it overlaps the ends of the top strip and the
    // status bar.
    m_itemRitView->setGeometry(w - kRightStripWidth, 0, kRightStripWidth, h);
    m_scrollView->setGeometry(QRect(QPoint(kMenuWidth, kTopStripHeight), contentSize()));

    // The five holders fill the menu column in equal fifths.
    const int columnHeight = m_itemBgView->height();
    for (int i = 0; i < int(m_holders.size()); ++i) {
        // Integer division spreads the remainder. A column 687 high gets tops 0, 137, 274, 412,
        // 549 and holder heights 137, 137, 138, 137, 138.
        const int top = columnHeight * i / kItemCount;
        const int bottom = columnHeight * (i + 1) / kItemCount;
        m_holders[i]->setGeometry(0, top, kMenuWidth, bottom - top);
        KorvoUpdateButtonItem* item = m_buttonList[i];
        // The button is capped at its holder's height and centred in it.
        const int buttonHeight = std::min(item->sizeHint().height(), bottom - top);
        item->setGeometry(0, (bottom - top - buttonHeight) / 2, kMenuWidth, buttonHeight);
    }
}

void KorvoUpdateTabView::showEvent(QShowEvent*) {
    // Only the first show selects entry 0; later shows keep the current selection.
    if (m_selectedAtStart) return;
    m_selectedAtStart = true;
    setSelectedTabItemIndex(0);
}

void KorvoUpdateTabView::setSelectedTabItemIndex(long long index) {
    // Reselecting the current entry does nothing, so onClick still tells the delegate but the data
    // source is not asked again.
    if (index == m_currentItemIndex) return;
    m_currentItemIndex = index;
    // Without a data source only the index is recorded. Neither highlights nor content change, and
    // reloadTabView later refreshes the content only.
    if (!m_dataSource) return;
    for (KorvoUpdateButtonItem* item : m_buttonList)
        item->didChangeStatus(false);
    // An out-of-range index such as -1 clears every highlight, yet the data source is still asked
    // for it.
    if (index >= 0 && index < static_cast<long long>(m_buttonList.size()))
        m_buttonList[size_t(index)]->didChangeStatus(true);
    showContent(m_dataSource->tabViewContentViewForItemAtIndex(this, index));
}

void KorvoUpdateTabView::onClick(long long index) {
    setSelectedTabItemIndex(index);
    if (m_delegate) m_delegate->tabViewDidSelectTabItemAtIndex(this, index);
}

void KorvoUpdateTabView::reloadTabView() {
    if (m_dataSource) showContent(m_dataSource->tabViewContentViewForItemAtIndex(this, m_currentItemIndex));
}

void KorvoUpdateTabView::showContent(QWidget* view) {
    if (m_scrollView->widget() == view) return;
    if (QWidget* old = m_scrollView->takeWidget()) {
        old->hide();
        // The old view is reparented to the tab view so it stays in the Qt tree, hidden, and can
        // be set again later.
        old->setParent(this);
    }
    // A null view leaves the content area empty.
    if (!view) return;
    m_scrollView->setWidget(view);
    view->show();
}

void KorvoUpdateTabView::didChangeStatus(bool connected) {
    m_btmView->changeConnect(connected);
}

void KorvoUpdateTabView::didFailToOpenPort(int openError) {
    m_btmView->changePortError(openError);
}

void KorvoUpdateTabView::didCompleteUpdate(const QString& package, bool connected) {
    m_btmView->changeUpdateCompleted(package, connected);
}
