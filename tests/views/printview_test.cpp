/*
 * Tests of the report view. Each test feeds the view bytes, either directly through
 * didGetReceiveData or through a simulated scan tool that the fixture serves from a temporary
 * device folder on the shared serial port. It then checks what the view keeps, shows, copies, lays
 * out and prints. The fixture also records every kDidGetReceiveData post, so a test can tell
 * whether a reply reached its handler or became report text. TearDown puts the singleton port
 * manager back to closed, unnamed and not updating, because its state outlives each test.
 */
#include "DevicePort.h"
#include "KorvoUpdateButton.h"
#include "KorvoUpdateCommonTool.h"
#include "KorvoUpdateMainViewController.h"
#include "KorvoUpdatePrintInfoView.h"
#include "KorvoUpdateSoftwareView.h"
#include "NotificationCenter.h"
#include "ScanToolSim.h"
#include "TempDir.h"
#include "UserDefaults.h"
#include "desktoptest.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cstdlib>

using desktoptest::spin;
using desktoptest::waitUntil;

namespace {

// QByteArray(const char*) copies up to the first zero byte, so tests that need raw bytes such as
// 0xFF use the length-taking constructor instead.
QByteArray bytes(const char* s) {
    return QByteArray(s);
}

class PrintView : public ::testing::Test {
protected:
    // Defaults are cleared and English is chosen, so button texts and the decoding code page start
    // from a known language in every test.
    void SetUp() override {
        desktoptest::clearDefaults();
        setLanguage("en");
        // The lambda captures this, so the observer is removed first thing in TearDown, before the
        // fixture that owns identReplies goes away.
        NotificationCenter::defaultCenter().addObserver(this, kDidGetReceiveData, [this](const Notification& n) {
            identReplies << n.userInfo.value(kReceiveDataKey).toByteArray();
        });
    }
    // The port manager is shared and outlives the test, so its name, open state and updating flag
    // are reset here; the simulator is stopped only if the test made one.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        DevicePort::sharedManager().closeSerialPort();
        DevicePort::sharedManager().setCurName("");
        DevicePort::sharedManager().setIsUpdating(false);
        if (sim) sim->stop();
        unsetenv("SCANTOOL_SERIAL_DIR");
    }
    void setLanguage(const QString& code) {
        UserDefaults::standardUserDefaults().setObject(code, kUserLanguageKey);
        KorvoUpdateCommonTool::sharedTool().initBaseBundle();
    }
    void startTool() {
        // The variable is set before openSerialPort, so the port code and the simulator both use
        // this test's temporary folder.
        setenv("SCANTOOL_SERIAL_DIR", devices.path().c_str(), 1);
        ScanToolSim::Options o;
        o.deviceDir = devices.path();
        sim = std::make_unique<ScanToolSim>(o);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        DevicePort::sharedManager().openSerialPort();
        ASSERT_TRUE(DevicePort::sharedManager().isOpenPort());
    }

    // Each test gets its own folder; its path goes both to the simulator and to
    // SCANTOOL_SERIAL_DIR.
    TempDir devices;
    std::unique_ptr<ScanToolSim> sim;
    QList<QByteArray> identReplies;
};

// Capture needs four things together: the view shown, the port open, no model name and no flash
// running. Each of the first three checks breaks one of them.
TEST_F(PrintView, PollsOnlyWhileShownWithAnOpenPortNoModelAndNoFlash) {
    KorvoUpdatePrintInfoView view;
    view.didOpenOrCloseTime(true);
    EXPECT_FALSE(view.isCapturing()) << "port closed";

    startTool();
    DevicePort::sharedManager().setCurName("QM82");
    view.didOpenOrCloseTime(true);
    EXPECT_FALSE(view.isCapturing()) << "a model is identified";
    DevicePort::sharedManager().setCurName("");
    DevicePort::sharedManager().setIsUpdating(true);
    view.didOpenOrCloseTime(true);
    EXPECT_FALSE(view.isCapturing()) << "a flash runs";
    DevicePort::sharedManager().setIsUpdating(false);

    view.didOpenOrCloseTime(true);
    EXPECT_TRUE(view.isCapturing());
    sim->sendReport("first report\r\n");
    // Half a second is before the first read, which comes a second after the start; 2.5 seconds
    // leaves room for that read.
    spin(500);
    EXPECT_EQ(view.text(), "") << "the first read comes a second after the start";
    EXPECT_TRUE(waitUntil([&] { return view.text() == "first report\r\n"; }, 2500));

    view.didOpenOrCloseTime(false);
    EXPECT_FALSE(view.isCapturing());
    sim->sendReport("later");
    // 1.3 seconds is longer than one read interval, so a poll that was still running would have
    // picked up "later".
    spin(1300);
    EXPECT_EQ(view.text(), "first report\r\n");
}

// Shown before the capture can start (no port, a model identified, a flash): the capture starts once all three
// conditions hold, without the tab being chosen again.
TEST_F(PrintView, CaptureStartsWhenItsConditionsComeToHoldWhileTheTabIsShown) {
    KorvoUpdatePrintInfoView view;
    view.didOpenOrCloseTime(true);
    EXPECT_FALSE(view.isCapturing());

    startTool(); // plugged in while the tab is shown
    DevicePort::sharedManager().setCurName("QM82");
    DevicePort::sharedManager().setIsUpdating(true);
    // Each wait is longer than a second, so a periodic check would have had time to start the
    // capture if it wrongly allowed it.
    spin(1300);
    EXPECT_FALSE(view.isCapturing()) << "identified and flashing";
    DevicePort::sharedManager().setIsUpdating(false);
    spin(1300);
    EXPECT_FALSE(view.isCapturing()) << "identified";
    DevicePort::sharedManager().setCurName("");
    // Clearing the name is the last condition to come true; the capture must start without
    // didOpenOrCloseTime being called again.
    ASSERT_TRUE(waitUntil([&] { return view.isCapturing(); }, 2500));
    sim->sendReport("plugged in later\r\n");
    EXPECT_TRUE(waitUntil([&] { return view.text() == "plugged in later\r\n"; }, 3500));

    view.didOpenOrCloseTime(false);
    EXPECT_FALSE(view.isCapturing());
    sim->sendReport("after leaving");
    spin(1300);
    EXPECT_EQ(view.text(), "plugged in later\r\n");
}

// A report without line breaks, a megabyte read after read: the area shows it in pieces of a bounded length, so an
// append lays out one piece and not the whole text, and the text given back is the report as it came.
TEST_F(PrintView, AVeryLongLineIsShownInPiecesAndGivenBackWhole) {
    KorvoUpdatePrintInfoView view;
    // Shown at a real size, so the document is laid out as it would be on screen.
    view.resize(910, 525);
    view.show();
    QByteArray sent;
    // 16 characters repeated 256 times make 4096 bytes; 256 such reads make 1,048,576 bytes, then
    // "\r\nend" adds 5 more.
    const QByteArray read = QByteArray("0123456789ABCDEF").repeated(256); // 4 KB, one read's worth
    for (int i = 0; i < 256; ++i) {
        view.didGetReceiveData(read);
        sent += read;
    }
    view.didGetReceiveData("\r\nend");
    sent += "\r\nend";
    const QTextDocument* shown = view.priView()->document();
    int longest = 0;
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    EXPECT_LE(longest, KorvoUpdatePrintInfoView::kLongLineLength);
    // More blocks than the length divided by the piece size shows the one long line was split.
    EXPECT_GT(shown->blockCount(), sent.size() / KorvoUpdatePrintInfoView::kLongLineLength);
    // text() must give back the bytes as sent, without the breaks added for display.
    EXPECT_EQ(view.text(), QString::fromLatin1(sent));
    view.copyAction();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(sent));
}

// Hours of reports: the oldest lines go, whole, so that no more than a few megabytes are kept.
TEST_F(PrintView, OnlyTheLastFewMegabytesOfTheReportAreKept) {
    KorvoUpdatePrintInfoView view;
    QString sent;
    // 80 reads of 600 lines, each 52 to 55 characters, give about 48,000 lines and some 2.5
    // million characters.
    for (int read = 0; read < 80; ++read) {
        QString lines;
        for (int i = 0; i < 600; ++i)
            lines += QString("Report %1 line %2: P0301 Cylinder 1 Misfire Detected\r\n").arg(read).arg(i);
        view.didGetReceiveData(lines.toUtf8());
        sent += lines;
    }
    ASSERT_GT(sent.size(), KorvoUpdatePrintInfoView::kMaxKeptLength);
    const QString kept = view.text();
    EXPECT_LE(view.priView()->document()->characterCount(), KorvoUpdatePrintInfoView::kMaxKeptLength);
    // The trim must leave a tail of at least half kKeptAfterTrim, not an empty view.
    EXPECT_GE(kept.size(), KorvoUpdatePrintInfoView::kKeptAfterTrim / 2);
    EXPECT_TRUE(sent.endsWith(kept)) << "the newest text is kept as it came";
    EXPECT_TRUE(kept.startsWith("Report ")) << "whole lines go";
}

// More than 9000 bytes spans more than two 4 KB reads, so the test checks that the reads join in
// order.
TEST_F(PrintView, AReportOverFourKilobytesArrivesWholeAndInOrder) {
    startTool();
    KorvoUpdatePrintInfoView view;
    view.didOpenOrCloseTime(true);
    std::string report;
    for (int i = 0; report.size() < 9000; ++i)
        report += "Line " + std::to_string(i) + ": P0301 Cylinder 1 Misfire Detected\r\n";
    sim->sendReport(report);
    EXPECT_TRUE(waitUntil([&] { return view.text().size() >= int(report.size()); }, 8000));
    EXPECT_EQ(view.text(), QString::fromStdString(report));
}

// A tool that starts a report as soon as its port is opened, at the line's rate, while the report tab is shown: the
// identification read that follows the probe brings the report and, after it, the answer to the probe. Every byte of
// the report is shown and nothing else (a report that ends in "T", which could begin the answer, included), and the
// tool is identified.
TEST_F(PrintView, AReportSentAsSoonAsThePortOpensArrivesWhole) {
    // The variable is set once for all three sizes; each pass makes a new paced simulator in the
    // same folder.
    setenv("SCANTOOL_SERIAL_DIR", devices.path().c_str(), 1);
    // 13 is the length of "END OF REPORT". Lines are added until size minus 13 is reached and then
    // the ending is appended, so each report is at least the given size.
    for (const size_t size : {228, 2018, 6010}) {
        ScanToolSim::Options o;
        o.deviceDir = devices.path();
        o.paced = true;
        sim = std::make_unique<ScanToolSim>(o);
        std::string report;
        for (int i = 0; report.size() < size - 13; ++i)
            report += "0421 " + std::to_string(i) + " P0301 01 MISFIRE RATE 12/1000\r\n";
        report += "END OF REPORT";
        sim->setReportOnOpen(report);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        KorvoUpdateMainViewController controller;
        controller.loadViewIfNeeded();
        // Index 1 selects the report tab before the port opens, so the report comes in while the
        // tab is shown.
        controller.tabViewDidSelectTabItemAtIndex(controller.tabView(), 1);
        KorvoUpdatePrintInfoView* view = controller.printView();
        EXPECT_TRUE(waitUntil([] { return DevicePort::sharedManager().curName() == "QM82"; }, 4000)) << size;
        EXPECT_TRUE(waitUntil([&] { return view->text().size() >= int(report.size()); }, 4000)) << size;
        // The short wait lets any bytes after the report arrive, so the clipboard comparison would
        // catch extra characters.
        spin(100);
        view->copyAction();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(report)) << size;
        // The controller goes out of scope at the end of each pass; the simulator is stopped so
        // the next size starts fresh.
        sim->stop();
    }
}

// Reads join with nothing added between them. A kDidGetPrintData post of the identification reply
// is expected to come back as one kDidGetReceiveData post and to add no text.
TEST_F(PrintView, ChunksJoinAsSentAndTheIdentificationReplyGoesToItsHandler) {
    KorvoUpdatePrintInfoView view;
    view.didGetReceiveData(bytes("one"));
    view.didGetReceiveData(bytes(" two\n"));
    view.didGetReceiveData(bytes("three"));
    EXPECT_EQ(view.text(), "one two\nthree");

    NotificationCenter::defaultCenter().post(kDidGetPrintData, nullptr, {{kReceiveDataKey, bytes("TENVOR-QM82")}});
    EXPECT_EQ(view.text(), "one two\nthree");
    ASSERT_EQ(identReplies.size(), 1);
    EXPECT_EQ(identReplies.first(), bytes("TENVOR-QM82"));

    // The same reply bytes placed after an "x" inside a read stay report text, and the count of
    // replies stays at 1.
    view.didGetReceiveData(bytes("xTENVOR-QM82"));
    EXPECT_EQ(view.text(), "one two\nthreexTENVOR-QM82");
    EXPECT_EQ(identReplies.size(), 1);
}

TEST_F(PrintView, AnIdentificationReplyReadForTheReportStillIdentifiesTheTool) {
    // The firmware list is made only to see that its name follows the reply posted on the report
    // channel.
    KorvoUpdateSoftwareView firmwareList;
    KorvoUpdatePrintInfoView view;
    NotificationCenter::defaultCenter().post(kDidGetPrintData, nullptr, {{kReceiveDataKey, bytes("TENVOR-QM82")}});
    EXPECT_EQ(DevicePort::sharedManager().curName(), "QM82");
    EXPECT_EQ(firmwareList.curName(), "QM82");
    EXPECT_EQ(view.text(), "");
}

TEST_F(PrintView, DecodesInTheCodePageOfTheLanguageKeepingSplitCharactersWhole) {
    {
        setLanguage("ru");
        KorvoUpdatePrintInfoView view;
        // In Windows-1251 the byte 0xC0 is the Cyrillic capital А.
        view.didGetReceiveData(QByteArray("\xC0", 1));
        EXPECT_EQ(view.text(), QString::fromUtf8("А"));
    }
    {
        // No bundle of its own: stored as it is, the texts stay English.
        UserDefaults::standardUserDefaults().setObject("pl", kUserLanguageKey);
        KorvoUpdatePrintInfoView view;
        view.didGetReceiveData(QByteArray("\xB1\xEA", 2)); // ą ę in ISO 8859-2
        EXPECT_EQ(view.text(), QString::fromUtf8("ąę"));
    }
    {
        setLanguage("de");
        KorvoUpdatePrintInfoView view;
        const QByteArray umlaut = QString::fromUtf8("Prüfung").toUtf8();
        // The cut falls just after the lead byte 0xC3 of ü, so the decoder must hold that byte
        // until the next read.
        const int cut = umlaut.indexOf('\xC3') + 1; // inside the two bytes of ü
        view.didGetReceiveData(umlaut.left(cut));
        view.didGetReceiveData(umlaut.mid(cut));
        EXPECT_EQ(view.text(), QString::fromUtf8("Prüfung"));
        // A byte that is no UTF-8 shows as a replacement character; the text around it stays.
        view.didGetReceiveData(QByteArray(" \xFF ok", 5));
        // EF BF BD is U+FFFD, the replacement character, encoded in UTF-8.
        EXPECT_EQ(view.text(), QString::fromUtf8("Prüfung \xEF\xBF\xBD ok"));
    }
}

TEST_F(PrintView, ACrLfSplitAcrossReadsIsOneLineBreakAndTheScrollPositionStays) {
    KorvoUpdatePrintInfoView view;
    view.resize(910, 300);
    view.show();
    // The CR ends one read and the LF starts the next: text() keeps both bytes, while the display
    // shows a single break.
    view.didGetReceiveData(bytes("a\r"));
    view.didGetReceiveData(bytes("\nb"));
    EXPECT_EQ(view.text(), "a\r\nb");
    EXPECT_EQ(view.priView()->toPlainText(), "a\nb");

    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QString("line %1\n").arg(i);
    view.didGetReceiveData(lines.toUtf8());
    // Processing events lets the layout update the scroll range before the bar is read.
    QApplication::processEvents();
    auto* bar = view.priView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Setting the bar to a third of its range, away from the bottom, checks that an append does
    // not jump back to the end.
    bar->setValue(bar->maximum() / 3);
    const int position = bar->value();
    view.didGetReceiveData(lines.toUtf8());
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), position);
}

TEST_F(PrintView, CopyPutsExactlyTheTextAndClearEmptiesBoth) {
    KorvoUpdatePrintInfoView view;
    view.didGetReceiveData(bytes("Report\r\nP0301\r\n"));
    view.copyAction();
    EXPECT_EQ(QApplication::clipboard()->text(), "Report\r\nP0301\r\n");
    // Clearing empties both the kept report and the display, so a later copy puts an empty string
    // on the clipboard.
    view.clearAction();
    EXPECT_EQ(view.text(), "");
    EXPECT_EQ(view.priView()->toPlainText(), "");
    view.copyAction();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

TEST_F(PrintView, BarAndButtonsStandWhereTheLayoutPutsThem) {
    KorvoUpdatePrintInfoView view;
    view.resize(910, 594);
    view.show();
    // The bar is 60 high at the foot of a 594-high view (594 - 60 = 534). The three 150-wide
    // buttons sit at 170, 380 and 590, with 60 between them.
    EXPECT_EQ(view.bottomView()->geometry(), QRect(0, 534, 910, 60));
    EXPECT_EQ(view.clearButton()->geometry(), QRect(380, 10, 150, 40));
    EXPECT_EQ(view.printButton()->geometry(), QRect(170, 10, 150, 40));
    EXPECT_EQ(view.lastButton()->geometry(), QRect(590, 10, 150, 40));
    EXPECT_EQ(view.printButton()->text(), "Print");
    EXPECT_EQ(view.clearButton()->text(), "Clear");
    EXPECT_EQ(view.lastButton()->text(), "Copy");
    // QRect::bottom is top + height - 1, so 533 puts the text area's last row just above the bar.
    EXPECT_EQ(view.priView()->geometry().bottom(), 533);
}

TEST_F(PrintView, PrintsToAPdfOnNumberedPortraitPages) {
    TempDir out;
    KorvoUpdatePrintInfoView view;
    QString report;
    for (int i = 1; i <= 150; ++i)
        report += QString("Report line %1 P0%2\r\n").arg(i).arg(300 + i % 13);
    view.didGetReceiveData(report.toUtf8());

    const QString pdf = QString::fromStdString(out.file("report.pdf"));
    // The hook stands in for the dialog and returns true as if the user accepted; it asks for
    // landscape to prove the view overrides the choice.
    KorvoUpdatePrintInfoView::setPrintDialogForTesting([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Landscape); // the view prints portrait whatever was chosen
        return true;
    });
    view.printAction();
    // The hook is reset so any later printAction in the run gets the real dialog.
    KorvoUpdatePrintInfoView::setPrintDialogForTesting({});
    EXPECT_EQ(KorvoUpdatePrintInfoView::sharedPrinter().pageLayout().orientation(), QPageLayout::Portrait);

    QProcess text;
    // pdftotext and pdfinfo must be on PATH; if they are not, the ASSERTs on waitForFinished fail.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Report line 1 P0301"));
    EXPECT_TRUE(printed.contains("Report line 150 P0307"));
    EXPECT_LT(printed.indexOf("Report line 1 "), printed.indexOf("Report line 150"));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    const int pages = meta.section("Pages:", 1).trimmed().section('\n', 0, 0).toInt();
    EXPECT_GE(pages, 2);
    // Page numbers at the foot of each page.
    EXPECT_TRUE(printed.contains(QRegularExpression("\\n\\s*2\\s*\\n")));
    // Portrait: taller than wide.
    const QString size = meta.section("Page size:", 1).trimmed().section('\n', 0, 0);
    // pdfinfo reports the size as "width x height pts", so field 0 is the width and field 2 the
    // height.
    const double w = size.section(' ', 0, 0).toDouble(), h = size.section(' ', 2, 2).toDouble();
    EXPECT_GT(h, w) << size.toStdString();
}

TEST_F(PrintView, GoingAwayWhileCapturingIsClean) {
    startTool();
    auto view = std::make_unique<KorvoUpdatePrintInfoView>();
    view->didOpenOrCloseTime(true);
    // 1.1 seconds is past the one-second start, so a read is pending when the view is destroyed.
    // The test passes if the later report and the post reach nothing that was freed.
    spin(1100); // one read armed
    view.reset();
    sim->sendReport("after");
    spin(1200);
    NotificationCenter::defaultCenter().post(kDidGetPrintData, nullptr, {{kReceiveDataKey, bytes("x")}});
}

} // namespace
