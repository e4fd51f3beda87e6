/*
 * Tests the user-manual tab against a temporary resource folder. The fixture makes an empty Pdf
 * folder, links the English and Russian text bundles beside it and points mainbundle there, and
 * TearDown puts back the opener, the resource path and the language so that later tests see the
 * defaults. Tests drop files into Pdf, build a view, and click a button or call onClick to run a
 * shell-script opener whose exit code picks the failure alert. The last test reads the shipped
 * manuals through pdftotext.
 */
#include "KorvoUpdateAlert.h"
#include "KorvoUpdateButton.h"
#include "KorvoUpdateButtonItem.h"
#include "KorvoUpdateCommonTool.h"
#include "KorvoUpdateUserManualView.h"
#include "TempDir.h"
#include "UserDefaults.h"
#include "desktoptest.h"
#include "mainbundle.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using desktoptest::waitUntil;

namespace {

class ManualView : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(resources.file("Pdf")));
        // The texts of the shipped bundles beside these manuals.
        for (const char* bundle : {"en.lproj", "ru.lproj"})
            QFile::link(desktoptest::resourcesDir() + "/" + bundle, QString::fromStdString(resources.file(bundle)));
        mainbundle::setResourcePath(QString::fromStdString(resources.path()));
        desktoptest::useEnglish();
    }
    void TearDown() override {
        KorvoUpdateUserManualView::setOpenerProgram({});
        mainbundle::setResourcePath(desktoptest::resourcesDir());
        desktoptest::useEnglish();
    }
    void touch(const std::string& name) { resources.write("Pdf/" + name, std::string("%PDF-1.4\n")); }
    // An opener that writes how it was called, then ends with code.
    QString opener(int code) {
        // The script records its argument count and first argument as count|path, so a path with a
        // space must arrive as a single argument, for example 1|…/Pdf/User Manual.pdf.
        const std::string script = "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " + tools.file("called") + "\nexit " +
                                   std::to_string(code) + "\n";
        const std::string path = tools.write("opener.sh", script);
        chmod(path.c_str(), 0755);
        return QString::fromStdString(path);
    }
    QString called() {
        QFile f(QString::fromStdString(tools.file("called")));
        // Empty until the opener has run.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TempDir resources;
    TempDir tools;
};

// Only the lower-case .pdf names and manualpdf become buttons, titled without .pdf and ordered
// with upper case first; X.PDF, the hidden file, the text file and the folder are skipped. Buttons
// sit 125 px apart starting at 15, so the third is at x 265.
TEST_F(ManualView, OneButtonPerVisiblePdfFileInOneRow) {
    touch("Quick Start.pdf");
    touch("KorvoUpdate.v2.pdf");
    touch("notes.txt");
    touch("manualpdf");
    touch("X.PDF");
    touch(".hidden.pdf");
    QDir().mkpath(QString::fromStdString(resources.file("Pdf/folder.pdf")));
    KorvoUpdateUserManualView view;
    view.resize(910, 594);
    ASSERT_EQ(view.buttons().size(), 3u);
    QStringList titles;
    for (KorvoUpdateButtonItem* b : view.buttons())
        titles << b->label()->text();
    EXPECT_EQ(titles, QStringList({"KorvoUpdate.v2", "Quick Start", "manualpdf"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.buttons()[size_t(i)]->x(), 15 + 125 * i);
        EXPECT_EQ(view.buttons()[size_t(i)]->y(), 15);
        EXPECT_EQ(view.buttons()[size_t(i)]->width(), 120);
        EXPECT_TRUE(QFileInfo(view.listModels()[i]).isAbsolute());
    }
}

// A view made after the folder has been removed must also come out empty.
TEST_F(ManualView, AnEmptyOrMissingFolderGivesAnEmptyTab) {
    KorvoUpdateUserManualView empty;
    EXPECT_TRUE(empty.buttons().empty());
    QDir(QString::fromStdString(resources.file("Pdf"))).removeRecursively();
    KorvoUpdateUserManualView missing;
    EXPECT_TRUE(missing.buttons().empty());
}

TEST_F(ManualView, AClickHandsTheAbsolutePathToTheOpenerAsOneArgument) {
    touch("User Manual.pdf");
    KorvoUpdateUserManualView::setOpenerProgram(opener(0));
    KorvoUpdateUserManualView view;
    ASSERT_EQ(view.buttons().size(), 1u);
    QTest::mouseClick(view.buttons()[0]->tabButton(), Qt::LeftButton);
    const QString expected = "1|" + QString::fromStdString(resources.file("Pdf/User Manual.pdf"));
    EXPECT_TRUE(waitUntil([&] { return called() == expected; }, 5000)) << called().toStdString();
    // Gives a late failure alert time to appear before its absence is checked.
    desktoptest::spin(100);
    EXPECT_FALSE(view.failureAlert());
}

TEST_F(ManualView, WhenNothingCanOpenTheManualTheUserIsToldWhatToInstall) {
    touch("a.pdf");
    KorvoUpdateUserManualView::setOpenerProgram(opener(3)); // what xdg-open says when it finds no viewer
    auto view = std::make_unique<KorvoUpdateUserManualView>();
    view->onClick(0);
    ASSERT_TRUE(waitUntil([&] { return view->failureAlert() != nullptr; }, 5000));
    EXPECT_TRUE(view->failureAlert()->messageTextField()->text().contains("xdg-utils"));
    EXPECT_TRUE(view->failureAlert()->messageTextField()->text().contains("PDF viewer"));
    EXPECT_EQ(view->failureAlert()->informationTextField()->text(), "a.pdf");
    view->failureAlert()->btnAction(KorvoUpdateAlert::kReturnOK);

    KorvoUpdateUserManualView::setOpenerProgram(QString::fromStdString(tools.file("no-such-program")));
    auto second = std::make_unique<KorvoUpdateUserManualView>();
    second->onClick(0);
    ASSERT_TRUE(waitUntil([&] { return second->failureAlert() != nullptr; }, 5000));
    EXPECT_EQ(second->failureAlert()->messageTextField()->text(), KorvoUpdateUserManualView::cannotOpenMessage())
        << "an opener that cannot be started is no viewer that failed";
    second->failureAlert()->btnAction(KorvoUpdateAlert::kReturnOK);
    second->onClick(5); // no such manual: nothing
    // A view gone before its opener ends is left alone.
    KorvoUpdateUserManualView::setOpenerProgram(opener(3));
    view->onClick(0);
    view.reset();
    // The half-second spin lets the opener finish after the view is gone; the test only requires
    // that nothing breaks.
    desktoptest::spin(500);
}

// The warning speaks the interface language, like every other text of the window, and tells a viewer that started
// and failed (xdg-open ends with 4) from none found (3).
TEST_F(ManualView, TheWarningIsInTheInterfaceLanguage) {
    touch("a.pdf");
    KorvoUpdateUserManualView::setOpenerProgram(opener(3));
    // The language is stored and the base bundle reloaded before the view is made.
    UserDefaults::standardUserDefaults().setObject("ru", kUserLanguageKey);
    KorvoUpdateCommonTool::sharedTool().initBaseBundle();
    KorvoUpdateUserManualView view;
    view.onClick(0);
    const bool shown = waitUntil([&] { return view.failureAlert() != nullptr; }, 5000);
    const QString russian = localizedText("Manual1");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(russian.contains(QString::fromUtf8("руководство")));
    EXPECT_EQ(view.failureAlert()->messageTextField()->text(), russian);
    EXPECT_EQ(view.failureAlert()->okButton()->text(), QString::fromUtf8("ОК"));
    EXPECT_EQ(view.failureAlert()->titleTextField()->text(), QString::fromUtf8("Предупреждение"));

    // Kept so the test can tell when a new alert replaces it: exit code 4 must give the Manual2
    // text, which differs from the Manual1 text shown for 3.
    KorvoUpdateAlert* noViewer = view.failureAlert();
    KorvoUpdateUserManualView::setOpenerProgram(opener(4));
    view.onClick(0);
    ASSERT_TRUE(waitUntil([&] { return view.failureAlert() != noViewer; }, 5000));
    const QString failed = view.failureAlert()->messageTextField()->text();
    EXPECT_EQ(failed, localizedText("Manual2"));
    EXPECT_TRUE(failed.contains(QString::fromUtf8("руководство")));
    EXPECT_NE(failed, russian);
}

// Needs pdftotext on the PATH. simplified() joins text that is split across lines, and the fl and
// fi ligature characters are spelled out so that the phrases can match; each of the two manuals
// must name all four setup words.
TEST(ShippedManuals, EnglishAndGermanManualsTellHowToFlashAndSetUpThePort) {
    const QDir folder(QStringLiteral(KORVO_DIST_RESOURCES) + "/Pdf");
    const QStringList pdfs = folder.entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2) << pdfs.join(", ").toStdString();
    QStringList texts;
    for (const QString& pdf : pdfs) {
        QProcess p;
        p.start("pdftotext", {folder.filePath(pdf), "-"});
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* word : {"udev", "ModemManager", "ID_MM_DEVICE_IGNORE", "xdg-utils"})
            EXPECT_TRUE(text.contains(word)) << pdf.toStdString() << " lacks " << word;
        texts << text.simplified().replace(QChar(0xFB02), "fl").replace(QChar(0xFB01), "fi");
    }
    EXPECT_TRUE(texts.join("").contains("When a flash fails"));
    EXPECT_TRUE(texts.join("").contains(QString::fromUtf8("Wenn ein Flashvorgang fehlschlägt")));
}

} // namespace
