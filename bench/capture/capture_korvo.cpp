// The desktop updater with its report tab shown, as the capture benchmark runs it: the program's window over the
// resources in the given folder, the report tab chosen at once, until the given seconds have passed. Says how many
// characters the tab shows at the end. Usage: capture_korvo <KorvoUpdate folder> <seconds>
#include "AppDelegate.h"
#include "KorvoUpdateMainViewController.h"
#include "KorvoUpdatePrintInfoView.h"
#include "KorvoUpdateTabView.h"
#include "KorvoUpdateWindow.h"
#include "KorvoUpdateWindowController.h"
#include "mainbundle.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: capture_korvo <KorvoUpdate folder> <seconds>\n");
        return 2;
    }
    QApplication::setApplicationName("KorvoUpdate");
    mainbundle::setResourcePath(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources"));
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    KorvoUpdateWindowController windowController;
    windowController.windowDidLoad();
    delegate.applicationDidFinishLaunching();
    auto* main = dynamic_cast<KorvoUpdateMainViewController*>(windowController.window()->contentViewController());
    if (!main) {
        std::fprintf(stderr, "capture_korvo: the window has no main view\n");
        return 3;
    }
    constexpr int kReportTab = 1;
    main->tabView()->onClick(kReportTab);
    QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, [&] {
        auto* view = dynamic_cast<KorvoUpdatePrintInfoView*>(
            main->tabViewContentViewForItemAtIndex(main->tabView(), kReportTab));
        std::printf("shown %d characters\n", view ? int(view->text().size()) : -1);
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
