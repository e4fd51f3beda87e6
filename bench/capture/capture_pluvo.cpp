// pluvo with its print page shown, as the capture benchmark runs it: the main dialog of the program in the given
// folder, the device check on the simulated tool, then the print page until the given seconds have passed. Says
// how many characters the page shows at the end. Usage: capture_pluvo <pluvo folder> <seconds>
#include "DataSheet.h"
#include "DeviceWatcher.h"
#include "Fonts.h"
#include "PrintPage.h"
#include "QuenlarkApp.h"
#include "QuenlarkDlg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: capture_pluvo <pluvo folder> <seconds>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
    CDataSheet::SetDefaultFolder((folder + QStringLiteral("language/")).toStdString());
    if (!CQuenlarkApp::CheckLanguage(folder, false)) {
        std::fprintf(stderr, "capture_pluvo: no text library in %s/language\n", argv[1]);
        return 3;
    }
    CreateSharedFonts();
    CQuenlarkDlg dlg;
    dlg.state().programFolder = folder;
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &dlg, &CQuenlarkDlg::OnDeviceChange);
    dlg.OnInitDialog();
    dlg.show();
    dlg.ShowPrintPage();
    QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, [&] {
        std::printf("shown %d characters\n", dlg.printPage()->reportEdit()->document()->characterCount() - 1);
        std::fflush(stdout);
        dlg.done(0);
        app.quit();
    });
    return app.exec();
}
