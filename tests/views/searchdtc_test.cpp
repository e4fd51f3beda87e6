/*
 * Tests the DTC code lookup: the text-table parser and code-page reader, the mapping from a user
 * language to a table and its code page, and the search view built on them. The fixture writes
 * code tables into a temporary resource folder and points the main bundle at it, so every view in
 * the fixture reads those tables. loadedView shows a view and waits for its table to load before
 * any check. Searches are driven by typing into the search field or choosing pop-up entries.
 * Results are read back from the table's selection and from the shared tool's search history.
 */
#include "KorvoUpdateCommonTool.h"
#include "KorvoUpdateSearchDTCView.h"
#include "KorvoUpdateSearchField.h"
#include "TempDir.h"
#include "UserDefaults.h"
#include "desktoptest.h"
#include "mainbundle.h"

#include "KorvoUpdateTableCellView.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using desktoptest::waitUntil;
using Rows = KorvoUpdateSearchDTCView::Rows;

namespace {

// Lists the codeNumber of every row in order, so a parse result compares as one list with
// duplicates and empty codes still in place.
QStringList codes(const Rows& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.codeNumber;
    return out;
}

// The expectations fix the parse rules. A line splits at its first space: the code comes before it
// and the description after it. A line with no space yields no row, and neither does an empty
// line. A line that starts with a space gives an empty code. Order and duplicates are kept, and a
// last line without a terminator still counts.
TEST(DtcText, LinesWithASpaceAreEntriesTakenAsTheyStand) {
    const Rows rows = DtcTextFile::parse("P0301 Cylinder 1 Misfire\r\n"
                                         "P0100  Two spaces\r\n"
                                         " leading space\r\n"
                                         "NOSPACE\r\n"
                                         "\r\n"
                                         "\n"
                                         "B0001 mid\rdle CR\n"
                                         "P0100 duplicate, unsorted\n"
                                         "U0100 last line");
    // Nine input lines give six rows: "NOSPACE" and the two empty lines are dropped.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(codes(rows), QStringList({"P0301", "P0100", "", "B0001", "P0100", "U0100"}));
    EXPECT_EQ(rows[0].codeDes, "Cylinder 1 Misfire");
    // Only the first space separates, so the second of the two spaces stays in the description.
    EXPECT_EQ(rows[1].codeDes, " Two spaces");
    EXPECT_EQ(rows[2].codeDes, "leading space");
    // A lone CR inside a line is removed rather than ending the line: "mid\rdle" reads as
    // "middle".
    EXPECT_EQ(rows[3].codeDes, "middle CR");
    EXPECT_EQ(rows[5].codeDes, "last line");
}

// Each file is written as raw bytes, and read() decodes it with the code page it is given. The
// French file carries a stray byte after its accented word. The check asserts only that both rows
// and the readable prefix survive it, not what the stray byte turns into.
TEST(DtcText, EachTableIsReadInItsCodePageAndAStrayByteEmptiesNothing) {
    TempDir dir;
    const auto path = [&](const char* name) { return QString::fromStdString(dir.file(name)); };
    dir.write("ru.txt", std::string("P0301 \xCF\xF0\xEE\xEF\xF3\xF1\xEA\r\n"));
    dir.write("sk.txt", std::string("P0301 Zapa\xB5ovanie\r\n"));
    dir.write("fr.txt", std::string("P0301 Rat\xE9 \x81 d'allumage\r\nP0302 ok\r\n"));
    EXPECT_EQ(DtcTextFile::read(path("ru.txt"), "Windows-1251")[0].codeDes, QString::fromUtf8("Пропуск"));
    EXPECT_EQ(DtcTextFile::read(path("sk.txt"), DtcTextFile::encodingForLanguage("sk"))[0].codeDes,
              QString::fromUtf8("Zapaľovanie"));
    const Rows fr = DtcTextFile::read(path("fr.txt"), DtcTextFile::encodingForLanguage("fr"));
    ASSERT_EQ(fr.size(), 2u);
    EXPECT_TRUE(fr[0].codeDes.startsWith(QString::fromUtf8("Raté ")));
    // A file that does not exist gives an empty result rather than an error.
    EXPECT_TRUE(DtcTextFile::read(path("missing.txt"), "Windows-1252").empty());

    // Russian maps to Windows-1251, the four Central European codes map to ISO-8859-2, and the
    // Western ones map to Windows-1252.
    EXPECT_EQ(DtcTextFile::encodingForLanguage("ru"), "Windows-1251");
    for (const char* l : {"hu", "pl", "sk", "cz"})
        EXPECT_EQ(DtcTextFile::encodingForLanguage(l), "ISO-8859-2") << l;
    for (const char* l : {"de", "en", "es", "fr", "it", "nl", "pt", "se"})
        EXPECT_EQ(DtcTextFile::encodingForLanguage(l), "Windows-1252") << l;
    // tableLanguage passes through only the codes that have a table and falls back to "en" for the
    // rest. "se" is one of those codes; "sv" is not, so it reads the English table.
    EXPECT_EQ(KorvoUpdateSearchDTCView::tableLanguage("ja"), "en");
    EXPECT_EQ(KorvoUpdateSearchDTCView::tableLanguage("se"), "se");
    EXPECT_EQ(KorvoUpdateSearchDTCView::tableLanguage("sv"), "en");
}

class SearchView : public ::testing::Test {
protected:
    // The English table holds 302 rows. Rows 0 to 299 are P1000 to P1299, so P1005 is row 5, P1010
    // is row 10 and P1020 is row 20. Row 300 is "XP0301" and row 301 is "P0301". The German table
    // has a single row.
    void SetUp() override {
        desktoptest::clearDefaults();
        std::string table;
        for (int i = 0; i < 300; ++i)
            table += "P" + std::to_string(1000 + i) + " Description " + std::to_string(i) + "\r\n";
        table += "XP0301 contains the code\r\nP0301 the code itself\r\n";
        resources.write("en_OBDII.txt", table);
        resources.write("de_OBDII.txt", std::string("P0301 Zylinder 1\r\n"));
        // The texts come from the shipped English bundle, the tables from here.
        setLanguage("en");
        // The base bundle is initialised while the resource path still points at the shipped
        // resources. Only afterwards is the path moved to the temporary folder, which holds
        // nothing but the tables.
        KorvoUpdateCommonTool::sharedTool().initBaseBundle();
        mainbundle::setResourcePath(QString::fromStdString(resources.path()));
    }
    // Restores the shipped resource path and clears the defaults, so the language a test set does
    // not carry into the next test.
    void TearDown() override {
        mainbundle::setResourcePath(desktoptest::resourcesDir());
        desktoptest::clearDefaults();
    }
    // Stored as it is: these resources have no language folders.
    void setLanguage(const QString& code) { UserDefaults::standardUserDefaults().setObject(code, kUserLanguageKey); }
    // Uses a fixed 910×594 size and waits up to 5 s for isLoaded. The wait is an EXPECT, so on a
    // timeout the view is still returned and the later checks fail instead.
    std::unique_ptr<KorvoUpdateSearchDTCView> loadedView() {
        auto view = std::make_unique<KorvoUpdateSearchDTCView>();
        view->resize(910, 594);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return view->isLoaded(); }, 5000));
        return view;
    }
    // Gives the row index only when exactly one row is selected, and -1 for none or several. This
    // lets a test tell "nothing selected" apart from a given row.
    static int selected(KorvoUpdateSearchDTCView& v) {
        const QList<int> rows = v.tableView()->selectedRowIndexes();
        return rows.size() == 1 ? rows.first() : -1;
    }
    // Each test gets its own folder, which is removed with the fixture.
    TempDir resources;
};

// A search runs only when the field holds exactly five characters. It selects the first row whose
// code contains the query.
TEST_F(SearchView, FiveTypedCharactersSelectTheFirstCodeThatContainsThemAndJoinTheHistory) {
    auto view = loadedView();
    ASSERT_EQ(view->listModels().size(), 302u);
    QTest::keyClicks(view->searchField(), "p030");
    EXPECT_EQ(selected(*view), -1) << "four characters search nothing";
    // The fifth character completes "p0301". Row 300, "XP0301", contains it and comes before row
    // 301, so 300 is selected. The history holds "P0301" although "p0301" was typed, so the query
    // is stored in upper case.
    QTest::keyClicks(view->searchField(), "1");
    EXPECT_EQ(selected(*view), 300) << "the first row whose code contains P0301";
    EXPECT_EQ(KorvoUpdateCommonTool::sharedTool().getSearchDtcData(), QStringList({"P0301"}));
    ASSERT_EQ(view->popUpButton()->count(), 1);
    EXPECT_EQ(view->popUpButton()->itemText(0), "P0301");

    // A sixth character neither searches nor adds to the history, so the selection stays at 300.
    QTest::keyClicks(view->searchField(), "5");
    EXPECT_EQ(selected(*view), 300) << "six characters search nothing";
    view->searchField()->clear();
    QTest::keyClicks(view->searchField(), "P1005");
    EXPECT_EQ(selected(*view), 5);
    view->searchField()->clear();
    QTest::keyClicks(view->searchField(), "P0301");
    // P0301, searched again, is not added twice and keeps its first place. P1005 is appended after
    // it, giving two entries.
    EXPECT_EQ(KorvoUpdateCommonTool::sharedTool().getSearchDtcData(), QStringList({"P0301", "P1005"}));
    EXPECT_EQ(view->popUpButton()->count(), 2);
    view->searchField()->clear();
    // A query with no hit clears the selection and is not added to the history.
    QTest::keyClicks(view->searchField(), "Z9999");
    EXPECT_TRUE(view->tableView()->selectedRowIndexes().isEmpty()) << "no hit leaves nothing highlighted";
    EXPECT_EQ(view->popUpButton()->count(), 2);
}

// History entries saved before the view exists fill its pop-up on load. Choosing entry 1, "P1020",
// selects row 20 and writes the code into the field.
TEST_F(SearchView, TheHistoryIsOfferedAgainAndEachEntryCanBeChosenAgain) {
    KorvoUpdateCommonTool::sharedTool().addSearchDtcData("P1010");
    KorvoUpdateCommonTool::sharedTool().addSearchDtcData("P1020");
    auto view = loadedView();
    ASSERT_EQ(view->popUpButton()->count(), 2);
    view->popUpButtonAction(1);
    EXPECT_EQ(selected(*view), 20);
    EXPECT_EQ(view->searchField()->text(), "P1020") << "the field shows the code chosen";
    // The selection is moved away first, so the check below proves that the second activation
    // searched again.
    view->tableView()->selectRowIndexes({3}, false);
    // The same item chosen twice in a row searches twice.
    emit view->popUpButton()->activated(1);
    EXPECT_EQ(selected(*view), 20);
    // Text typed before a choice is replaced by the chosen code, not appended to it.
    QTest::keyClicks(view->searchField(), "abc");
    view->popUpButtonAction(0);
    EXPECT_EQ(selected(*view), 10);
    EXPECT_EQ(view->searchField()->text(), "P1010");
    // Indexes outside the pop-up's range, here 7 and -1, are ignored, and row 10 stays selected.
    view->popUpButtonAction(7);
    view->popUpButtonAction(-1);
    EXPECT_EQ(selected(*view), 10);
}

// With German set, the one-row German table is read.
TEST_F(SearchView, CellsShowCodeAndDescriptionByColumnAndTheCodeColumnKeepsItsWidth) {
    setLanguage("de");
    ASSERT_EQ(KorvoUpdateCommonTool::sharedTool().getUserLanguage(), "de");
    auto view = loadedView();
    ASSERT_EQ(view->listModels().size(), 1u);
    EXPECT_EQ(view->listModels()[0].codeDes, "Zylinder 1");
    // The arguments are the table, the column and the row: column 0 is the code cell and column 1
    // the description cell of row 0. Each cell holds a QLineEdit with its text.
    QWidget* code = view->tableView(view->tableView(), 0, 0);
    QWidget* description = view->tableView(view->tableView(), 1, 0);
    EXPECT_TRUE(code->findChildren<QLineEdit*>().value(0) && code->findChildren<QLineEdit*>()[0]->text() == "P0301");
    EXPECT_EQ(description->findChildren<QLineEdit*>()[0]->text(), "Zylinder 1");
    delete code;
    delete description;
    // At 700×400 the code column keeps its 140 px. The top view spans the full width at 45 px
    // high. The table sits 10 px in from each side: 700 − 2×10 = 680 wide, starting at 45 + 10 =
    // 55, and 400 − 55 − 10 = 335 high.
    view->resize(700, 400);
    EXPECT_EQ(view->tableView()->columnWidth(0), 140);
    EXPECT_EQ(view->topView()->geometry(), QRect(0, 0, 700, 45));
    EXPECT_EQ(view->searchField()->geometry(), QRect(0, 0, 600, 30));
    EXPECT_EQ(view->tableView()->geometry(), QRect(10, 55, 680, 335));
    // The query stands in the white box that the pop-up draws under the field, clear of its border.
    constexpr int kClearOfBorder = 3;
    const KorvoUpdateSearchField* field = view->searchField();
    // The field's text area is mapped into the top view's coordinates before it is compared with
    // the pop-up's geometry. The text must start at least 3 px inside the pop-up's box and end
    // before the box's right edge.
    const QRect text(field->mapTo(view->topView(), field->textArea().topLeft()), field->textArea().size());
    const QRect box = view->popUpButton()->geometry();
    EXPECT_GE(text.left(), box.left() + kClearOfBorder);
    EXPECT_LT(text.right(), box.right());
}

// With the vertical scroll bar shown, a click on a description selects its row without moving the table sideways.
TEST_F(SearchView, AClickOnADescriptionNeverScrollsTheTableSideways) {
    // With 302 rows the vertical scroll bar must appear. Even then the two columns together fit
    // the viewport, so there is nothing to scroll sideways.
    auto view = loadedView();
    KorvoUpdateTableView* table = view->tableView();
    ASSERT_TRUE(waitUntil([&] { return table->verticalScrollBar()->isVisible(); }, 2000));
    EXPECT_LE(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
    // The click lands in the centre of the description cell of row 2.
    const QRect cell = table->visualRect(table->model()->index(2, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(selected(*view), 2);
    EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(table->columnViewportPosition(0), 0) << "the code column starts at the left edge";
    // After a resize the code column stays at 140 px, and the description column takes exactly the
    // rest of the viewport.
    view->resize(700, 400);
    EXPECT_EQ(table->columnWidth(0), 140);
    EXPECT_EQ(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
}

// A description too long for its cell ends in an ellipsis, and resting the pointer on it shows all of it.
TEST_F(SearchView, ALongDescriptionIsCutWithAnEllipsisAndShownWholeInATip) {
    // The long text is eight repeats of one phrase and a distinct tail, so the full text and a cut
    // one are easy to tell apart.
    const QString longText = QString("Long description of a fault in words, ").repeated(8) + "the very end";
    resources.write("en_OBDII.txt", "P0001 " + longText.toStdString() + "\r\nP0002 Short one\r\n");
    auto view = loadedView();
    KorvoUpdateTableView* table = view->tableView();
    // viewAtColumn takes the column first: both cells are descriptions, for rows 0 and 1.
    auto* longCell = qobject_cast<KorvoUpdateTableCellView*>(table->viewAtColumn(1, 0));
    auto* shortCell = qobject_cast<KorvoUpdateTableCellView*>(table->viewAtColumn(1, 1));
    ASSERT_TRUE(longCell && shortCell);
    EXPECT_EQ(longCell->stringValue(), longText);
    const QString shown = longCell->textField1()->text();
    // The ellipsis may be the single character U+2026 or three dots.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)) || shown.endsWith("...")) << shown.toStdString();
    // Dropping the last three characters removes the dots in the three-dot form. With the single
    // character it also drops two real characters, and what remains is still a prefix either way.
    EXPECT_TRUE(longText.startsWith(shown.left(shown.size() - 3)));
    EXPECT_LE(longCell->textField1()->fontMetrics().horizontalAdvance(shown), longCell->textField1()->textAreaWidth());
    // A tooltip is set only when the text was cut, which is why the short cell's tooltip is empty.
    EXPECT_EQ(longCell->toolTip(), longText);
    EXPECT_EQ(shortCell->textField1()->text(), "Short one");
    EXPECT_EQ(shortCell->toolTip(), "");

    // A QHelpEvent sent to the viewport at the long cell's centre must show the full text as a
    // tip.
    const QPoint onLong = table->visualRect(table->model()->index(0, 1)).center();
    QHelpEvent tip(QEvent::ToolTip, onLong, table->viewport()->mapToGlobal(onLong));
    QApplication::sendEvent(table->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), longText);
    const QPoint onShort = table->visualRect(table->model()->index(1, 1)).center();
    QHelpEvent none(QEvent::ToolTip, onShort, table->viewport()->mapToGlobal(onShort));
    QApplication::sendEvent(table->viewport(), &none);
    // The check polls, because the tip over the short cell need not disappear at once.
    EXPECT_TRUE(waitUntil([] { return QToolTip::text().isEmpty(); }, 2000));

    // A wider window shows more of it; wide enough, all of it.
    const int before = longCell->textField1()->text().size();
    // Elision and tooltip are recomputed on resize. At 4000 px the whole text fits, so the tooltip
    // is cleared.
    view->resize(1600, 594);
    EXPECT_GT(longCell->textField1()->text().size(), before);
    view->resize(4000, 594);
    EXPECT_EQ(longCell->textField1()->text(), longText);
    EXPECT_EQ(longCell->toolTip(), "");
}

// The x of the cursor rectangle's centre, in the field's coordinates. The difference between two
// such values shows how far the text moved under the caret.
int caretX(QLineEdit* field) {
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

// What the cell takes as the room for its text is room the field really shows it in: a text of that width stays
// whole, the field does not scroll it when the cursor goes to its end.
TEST(TableCell, TextWithinTheTextAreaIsShownWithoutScrolling) {
    KorvoUpdateTableCellView cell;
    cell.resize(300, 33);
    cell.show();
    KorvoUpdateCellTextField* field = cell.textField1();
    const int room = field->textAreaWidth();
    ASSERT_GT(room, 200);
    QString text;
    // Builds a mix of "i" and "W", appending only while the text plus a "W" still fits the room.
    // The appended character, a "W" or the narrower "i", therefore keeps the text within the room.
    for (int i = 0; field->fontMetrics().horizontalAdvance(text + "W") <= room; ++i)
        text += i % 3 ? "W" : "i";
    field->setText(text);
    field->setCursorPosition(0);
    // grab() paints the field, so its scroll offset is brought up to date before the cursor
    // rectangle is read.
    field->grab();
    const int start = caretX(field);
    field->setCursorPosition(text.size());
    field->grab();
    // The caret travels the full width of the text only if the field did not scroll it.
    EXPECT_EQ(caretX(field) - start, field->fontMetrics().horizontalAdvance(text))
        << "the field scrolled a text that fits its text area";
    // A text a few pixels wider than the area no longer fits: the field scrolls it.
    field->setText(text + "WW");
    // Two more "W"s push the text past the room. The caret's travel then falls short of the text's
    // width, because the field scrolled.
    ASSERT_GT(field->fontMetrics().horizontalAdvance(text + "WW"), room);
    field->setCursorPosition(0);
    field->grab();
    const int again = caretX(field);
    field->setCursorPosition(text.size() + 2);
    field->grab();
    EXPECT_LT(caretX(field) - again, field->fontMetrics().horizontalAdvance(text + "WW"));
}

TEST_F(SearchView, ALanguageWithoutATableReadsTheEnglishOne) {
    // "ja" has no table, so the English table is read with all 302 rows.
    setLanguage("ja");
    auto view = loadedView();
    EXPECT_EQ(view->listModels().size(), 302u);
}

TEST_F(SearchView, GoingAwayWhileTheTableIsReadIsClean) {
    // About 40,000 lines of roughly 63 bytes, so the read is still running when each view is
    // destroyed.
    std::string big;
    for (int i = 0; i < 40000; ++i)
        big += "P0301 a long description to keep the reader busy for a while\r\n";
    resources.write("en_OBDII.txt", big);
    // Three views are created and destroyed at once. A short spin after each lets any queued work
    // run against the destroyed view. The test has no assertions; it passes if nothing crashes.
    for (int i = 0; i < 3; ++i) {
        auto view = std::make_unique<KorvoUpdateSearchDTCView>();
        view.reset();
        desktoptest::spin(20);
    }
    desktoptest::spin(100);
}

} // namespace
