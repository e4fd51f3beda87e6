/*
 * Shows the DTC table of the interface language and finds a code in it. updateTableView reads the
 * table file on a serial queue and hands the rows to install on the GUI thread. The view is the
 * table's data source and delegate: tableView() fills cells from m_listModels. A query comes from
 * the search field or the history pop-up and goes to searchTableViewData, which selects the first
 * matching row and adds each new code found to the pop-up and the stored history.
 */
#include "KorvoUpdateSearchDTCView.h"

#include "Dispatch.h"
#include "KorvoUpdateCommonTool.h"
#include "KorvoUpdateSearchField.h"
#include "KorvoUpdateSearchFieldCell.h"
#include "KorvoUpdateTableCellView.h"
#include "KorvoUpdateTableHeaderCell.h"
#include "Log.h"
#include "korvostyle.h"
#include "mainbundle.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QStyleOptionComboBox>

namespace {
const char* const kNotFoundLog = "未找到匹配的对象";
} // namespace

KorvoUpdateSearchDTCView::KorvoUpdateSearchDTCView(QWidget* parent) : QWidget(parent), m_languages(dtcLanguages()) {
    setupUI();
}

KorvoUpdateSearchDTCView::~KorvoUpdateSearchDTCView() {
    // Waits for a read still running; its rows are then dropped, as this view is gone.
    m_queue.reset();
    // Qt deletes the child table only after this body has run, when this object is no longer a
    // whole view; cutting these links keeps the table from calling back into it.
    m_tableView->setDataSource(nullptr);
    m_tableView->setExtendedDelegate(nullptr);
}

QStringList KorvoUpdateSearchDTCView::dtcLanguages() {
    return {"de", "en", "es", "fr", "hu", "it", "nl", "pl", "pt", "ru", "se", "sk"};
}

// Example: "ru" gives "ru"; a code missing from dtcLanguages(), such as "ja", gives "en".
QString KorvoUpdateSearchDTCView::tableLanguage(const QString& languageCode) {
    return dtcLanguages().contains(languageCode) ? languageCode : QString("en");
}

void KorvoUpdateSearchDTCView::setupUI() {
    m_tableView = new KorvoUpdateTableView(this);
    m_tableView->setAllowsMultipleSelection(true);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setGridStyleMask(KorvoUpdateTableView::SolidVerticalGridLine |
                                  KorvoUpdateTableView::SolidHorizontalGridLine);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setStyleSheet("KorvoUpdateTableView { background: white; border: 1px solid #c8c8c8; }");
    // The description column takes what the viewport leaves, whether or not the vertical scroll bar shows, so the
    // table never scrolls sideways.
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // The columns are added before the table is given its data source.
    configData();
    m_tableView->setDataSource(this);
    m_tableView->setExtendedDelegate(this);
    setupSearchItem();
    updateTableView();
}

void KorvoUpdateSearchDTCView::configData() {
    for (const char* key : {"Search1", "Search2"}) {
        const QString title = localizedText(key);
        // The localized title is also the column identifier, which tableView() hands back to
        // makeViewWithIdentifier to reuse cells.
        const int column = m_tableView->addTableColumn(title, title, kCodeColumnWidth);
        m_tableView->setHeaderCell(column, new KorvoUpdateTableHeaderCell(title));
    }
    // Column 0 is the code column.
    m_headerCell = m_tableView->headerCell(0);
}

void KorvoUpdateSearchDTCView::setupSearchItem() {
    m_topView = new QWidget(this);
    korvostyle::fillBackground(m_topView, korvostyle::kFrameGrey);
    setupPopButton();
    m_searchField = new KorvoUpdateSearchField(m_topView);
    m_searchField->setTextFieldDidChange([this](QObject*, const QString& text) { controlTextDidChange(text); });
}

void KorvoUpdateSearchDTCView::setupPopButton() {
    m_popUpButton = new QComboBox(m_topView);
    m_popUpButton->addItems(KorvoUpdateCommonTool::sharedTool().getSearchDtcData());
    // No history item is shown until the user opens the list.
    m_popUpButton->setCurrentIndex(-1);
    // activated() also comes when the item already shown is chosen again.
    connect(m_popUpButton, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        popUpButtonAction(index);
        // The field above shows the query; the pop-up shows only its arrow.
        m_popUpButton->setCurrentIndex(-1);
    });
}

void KorvoUpdateSearchDTCView::resizeEvent(QResizeEvent*) {
    layoutSubviews();
}

void KorvoUpdateSearchDTCView::layoutSubviews() {
    const int W = width(), H = height();
    m_topView->setGeometry(0, 0, W, kTopBarHeight);
    // Example: at width 800 the field is 700 wide and the pop-up starts at x 10, 710 wide. max
    // keeps the widths at 0 when the view is narrower than the insets.
    m_searchField->setGeometry(0, 0, std::max(0, W - kFieldRightInset), kFieldHeight);
    m_popUpButton->setGeometry(kPopUpLeft, kPopUpTop, std::max(0, W - kPopUpRightInset - kPopUpLeft), kPopUpHeight);
    // The field is clear and lies over the pop-up, whose white box shows through it: the query starts where the
    // pop-up would start its own text, inside that box.
    QStyleOptionComboBox option;
    option.initFrom(m_popUpButton);
    const QRect popUpText = m_popUpButton->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                   QStyle::SC_ComboBoxEditField, m_popUpButton);
    // The margin is 10 plus the offset of the pop-up's own text box.
    m_searchField->searchCell()->setMargin(kPopUpLeft + popUpText.left());
    m_tableView->setGeometry(kTableMargin, kTableTop, std::max(0, W - 2 * kTableMargin),
                             std::max(0, H - kTableTop - kTableMargin));
    // Only column 0 gets a fixed width; the stretched last column takes the rest.
    m_tableView->setColumnWidth(0, kCodeColumnWidth);
}

void KorvoUpdateSearchDTCView::updateTableView() {
    const QString language = tableLanguage(KorvoUpdateCommonTool::sharedTool().getUserLanguage());
    const QString path =
        mainbundle::pathForResource(QFileInfo(DtcTextFile::fileName(language)).completeBaseName(), "txt");
    const QByteArray encoding = DtcTextFile::encodingForLanguage(language);
    // Replacing the queue destroys the previous one first, which waits for a read still running,
    // as in the destructor.
    m_queue = std::make_unique<dispatch::SerialQueue>();
    QPointer<KorvoUpdateSearchDTCView> self(this);
    m_queue->async([self, path, encoding] {
        auto rows = std::make_shared<Rows>(DtcTextFile::read(path, encoding));
        dispatch::mainAsync([self, rows] {
            // If the view was destroyed before the rows arrive, self is null and the rows are
            // dropped.
            if (self) self->install(std::move(*rows));
        });
    });
}

void KorvoUpdateSearchDTCView::install(Rows rows) {
    m_listModels = std::move(rows);
    m_loaded = true;
    m_tableView->reloadData();
}

int KorvoUpdateSearchDTCView::numberOfRowsInTableView(KorvoUpdateTableView*) {
    return static_cast<int>(m_listModels.size());
}

QWidget* KorvoUpdateSearchDTCView::tableView(KorvoUpdateTableView* table, int column, int row) {
    const QString identifier = table->columnIdentifier(column);
    auto* cell = qobject_cast<KorvoUpdateTableCellView*>(table->makeViewWithIdentifier(identifier));
    if (!cell) {
        cell = new KorvoUpdateTableCellView;
        cell->setObjectName(identifier);
    }
    // A row out of range gets the cell as it comes back, with no text set.
    if (row < 0 || row >= static_cast<int>(m_listModels.size())) return cell;
    cell->textField1()->setEditable(false);
    const KorvoUpdateSoftwareManagementListModel& model = m_listModels[size_t(row)];
    // Column 0 shows the code, column 1 the description, and any other column an empty string.
    cell->setStringValue(column == 0 ? model.codeNumber : column == 1 ? model.codeDes : QString());
    return cell;
}

void KorvoUpdateSearchDTCView::controlTextDidChange(const QString& text) {
    searchTableViewData(text);
}

void KorvoUpdateSearchDTCView::popUpButtonAction(int index) {
    // The index is checked against the history as it stands now, after the log line, so an index
    // of -1 or one past the end does nothing.
    const QStringList history = KorvoUpdateCommonTool::sharedTool().getSearchDtcData();
    syslogline::write(QString("Selected index: %1").arg(index).toStdString());
    if (index < 0 || index >= history.size()) return;
    // The field shows the code being looked up, as if it had been typed.
    m_searchField->setText(history.at(index));
    searchTableViewData(history.at(index));
}

void KorvoUpdateSearchDTCView::searchTableViewData(const QString& query) {
    // Any length other than exactly kQueryLength is ignored, so partial typing neither selects a
    // row nor clears the selection.
    if (query.size() != kQueryLength) return;
    const QString code = query.toUpper();
    int hit = -1;
    for (size_t i = 0; i < m_listModels.size(); ++i) {
        // Example: "p0300" becomes "P0300" and matches the first row, in file order, whose code
        // contains it.
        if (m_listModels[i].codeNumber.contains(code, Qt::CaseSensitive)) {
            hit = static_cast<int>(i);
            break;
        }
    }
    if (hit < 0) {
        // A row left highlighted beside the code now in the field would read as its answer.
        m_tableView->deselectAll();
        syslogline::write(kNotFoundLog);
        return;
    }
    m_tableView->selectRowIndexes({hit}, false);
    m_tableView->scrollRowToVisible(hit);
    KorvoUpdateCommonTool& tool = KorvoUpdateCommonTool::sharedTool();
    // History is checked against the upper-case code, so finding the same code again adds no
    // duplicate.
    if (tool.getSearchDtcData().contains(code)) return;
    m_popUpButton->addItem(code);
    // Adding an item can make the pop-up show it; resetting the index keeps only the arrow
    // showing.
    m_popUpButton->setCurrentIndex(-1);
    tool.addSearchDtcData(code);
}
