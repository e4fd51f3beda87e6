/*
 * Lists the update folder's packages that belong to the identified tool, asks for confirmation
 * when a row is checked, and runs the flash on a std::thread worker. ListUpdateFiles fills
 * m_packages and the rows through AddUpdateFile. A check goes through OnLvnItemchangedUpdateList,
 * then Confirm, then StartFlash, and each later step checks the state again because the list can
 * change while a box is open. The page and the worker share a FlashControl: the page asks it to
 * stop and reads its finished flag, and the list's callbacks clear m_state.busy when a flash ends.
 * Device-state messages show or hide the guide view that lies over the list.
 */
#include "UpdatePage.h"

#include "CodePage.h"
#include "Fonts.h"
#include "ProListCtrl.h"
#include "Profile.h"
#include "TextIds.h"
#include "TextLibrary.h"
#include "packagename.h"
#include "serial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace {
constexpr int kRightMargin = 20;
// Time between looks at a stopping worker.
constexpr int kStopPollMs = 10;
// OnInitDialog falls back to this when the config file has no DownloadLink entry under Setting.
constexpr char kDefaultDownloadLink[] = "http://www.velmoran.example/update/pluvo";
constexpr char kGuideWindowTitle[] = "pluvo_guide_wnd";
constexpr char kPackageExtension[] = ".bin";

// Fetches the translated text for an id through the shared text library, so every heading and box
// on the page follows the chosen language.
QString text(const TextId& id) {
    return pluvo::adsGetStdText_CString(MakeTextId(id));
}

// The connection guide: white, the picture scaled to the height and centred.
class GuideView : public QWidget {
public:
    explicit GuideView(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(kGuideWindowTitle));
        setWindowTitle(QString::fromLatin1(kGuideWindowTitle));
        // paintEvent fills the whole rectangle itself, so Qt does not need to erase the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setPicture(const QString& path) {
        m_picture = QImage(path);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A missing or unreadable picture leaves a plain white view, and the zero-height check
        // keeps the division below safe.
        if (m_picture.isNull() || m_picture.height() == 0) return;
        const int h = height();
        // The width keeps the picture's aspect ratio, computed in 64 bits so that a large width
        // times the view height cannot overflow int; an 800x600 picture in a 300-high view gets w
        // = 400, centred at (width - 400) / 2.
        const int w = int(qint64(m_picture.width()) * h / m_picture.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect((width() - w) / 2, 0, w, h), m_picture);
    }

private:
    QImage m_picture;
};

const char* guideCode(int language) {
    static const char* const codes[] = {"en", "fr", "es", "de", "sk", "pt", "se", "it", "cz", "hu", "ru", "cn"};
    // A language index outside the table gives an empty code, which GetGuideImagePath then
    // resolves to the English picture.
    return language >= 0 && language < int(std::size(codes)) ? codes[language] : "";
}
} // namespace

CUpdatePage::CUpdatePage(DeviceState& state, QWidget* parent)
    : CDialog(parent), m_state(state), m_list(new CProListCtrl(this)), m_guide(new GuideView(this)) {
    setObjectName(QStringLiteral("page129"));
    m_guide->hide();
    // busy is cleared before flashEnded runs, so whatever that callback triggers already sees the
    // page as free for another flash.
    m_list->onFlashFailed = [this] {
        m_state.busy = false;
        if (m_state.flashEnded) m_state.flashEnded();
    };
    m_list->onFlashSucceeded = [this](const FlashedVersion& f) {
        // The flashed version is stored under the Update section, keyed by device id, before the
        // completion text ("id version") is reported.
        SaveFlashedVersion(f);
        if (m_state.updateCompleted) m_state.updateCompleted(f.deviceId + QLatin1Char(' ') + f.version);
        m_state.busy = false;
        if (m_state.flashEnded) m_state.flashEnded();
    };
    // Every check-box change in the list comes through this handler, including the ones the page
    // makes itself with SetChecked.
    connect(m_list, &QTableWidget::itemChanged, this, &CUpdatePage::OnLvnItemchangedUpdateList);
}

CUpdatePage::~CUpdatePage() {
    StopWorker();
    if (m_worker.joinable()) m_worker.detach(); // still blocked past the wait: it holds its own control block
}

void CUpdatePage::OnInitDialog() {
    m_list->setFont(SmallFont());
    QStringList headings;
    for (const TextId& id : {textid::kColumnVersion, textid::kColumnDate, textid::kColumnSize, textid::kColumnProgress})
        headings << text(id);
    m_list->setHorizontalHeaderLabels(headings);
    layoutColumns();
    // The download link is read once here; downloadLink() returns this copy and never reads the
    // file again.
    m_downloadLink = CProfile::CTextFile::GetConfigString(m_state.programFolder + QString::fromLatin1(kConfigFileName),
                                                          QStringLiteral("Setting"), QStringLiteral("DownloadLink"),
                                                          QString::fromLatin1(kDefaultDownloadLink));
}

void CUpdatePage::layoutColumns() {
    // Each of the first three columns: the heading's width plus room, at least a minimum, plus a margin.
    struct Rule {
        int minimum, margin;
    };
    static constexpr Rule rules[] = {{70, 45}, {100, 45}, {80, 55}};
    const QFontMetrics fm(m_list->horizontalHeader()->font());
    std::array<int, 3> widths{};
    for (int c = 0; c < 3; ++c) {
        const QTableWidgetItem* h = m_list->horizontalHeaderItem(c);
        const int t = fm.horizontalAdvance(h ? h->text() : QString());
        // For a heading 60 pixels wide in column 0, max(60 + 20, 70) + 45 gives 125; for a
        // 50-pixel heading in column 1, the minimum wins: max(70, 100) + 45 gives 145.
        widths[size_t(c)] = std::max(t + 20, rules[c].minimum) + rules[c].margin;
    }
    // The progress column takes the rest of the list, wide enough for every status on one line.
    m_list->SetPreferredWidths(widths);
    m_list->SetStatusTexts(StatusTexts());
}

void CUpdatePage::resizeEvent(QResizeEvent* e) {
    // The list and the guide share one rectangle, so the guide, when raised, covers the list
    // exactly; the width never goes below zero on a very narrow page.
    const QRect r(0, 0, std::max(0, e->size().width() - kRightMargin), e->size().height());
    m_list->setGeometry(r);
    m_guide->setGeometry(r);
    CDialog::resizeEvent(e);
}

QString CUpdatePage::SizeText(qint64 size) {
    constexpr qint64 kMega = 1048576, kKilo = 1024;
    // Units are binary, with one decimal: 1536 gives "1.5 KB", 1048576 gives "1.0 MB" and 500
    // gives "500.0 B".
    if (size >= kMega) return QString::asprintf("%.1f MB", double(size) / kMega);
    if (size >= kKilo) return QString::asprintf("%.1f KB", double(size) / kKilo);
    return QString::asprintf("%.1f B", double(size));
}

QString CUpdatePage::PackageKey(const QString& deviceId, const QString& version, const QString& date) {
    // Lower-casing first makes keys from differently-cased file names collide; for example "AB",
    // "V1/2", "12345678" gives "ab_v12_12345678.bin" once the slashes are removed.
    QString key = (deviceId + QLatin1Char('_') + version + QLatin1Char('_') + date + QStringLiteral(".bin")).toLower();
    key.remove(QLatin1Char('\\'));
    key.remove(QLatin1Char('/'));
    return key;
}

void CUpdatePage::ResetRows() {
    clearRows();
    // It spoke of a tool that is no longer ready.
    if (m_noPackages) m_noPackages->close();
}

// Only the rows and their check memory are emptied; m_packages survives, and ListUpdateFiles
// clears that separately.
void CUpdatePage::clearRows() {
    m_list->ResetRows();
    m_checked.clear();
}

bool CUpdatePage::AddUpdateFile(const QString& name, qint64 size) {
    // No row is added before a device id is known, because a package can only be matched against
    // one.
    if (name.isEmpty() || m_state.deviceId.isEmpty()) return false;
    // The extension in any case: sticks formatted FAT often show names in upper case.
    if (!name.endsWith(QLatin1String(kPackageExtension), Qt::CaseInsensitive)) return false;
    // By fields: the model field must be the id itself, so a tool "QM6" never lists "QM64_..." packages.
    const auto fields = firmware::splitPackageFileName(name.toStdString());
    if (!fields || !firmware::packageModelMatches(fields->model, m_state.deviceId.toStdString())) return false;
    const QString version = QString::fromStdString(fields->version);
    const QString digits = QString::fromStdString(fields->date);
    // The date field must be exactly eight digits, which the code splits 4/2/2 into the shown
    // date: "12345678" becomes "1234/56/78".
    if (version.isEmpty() || digits.size() != 8) return false;
    for (const QChar c : digits)
        if (!c.isDigit()) return false;
    const QString date = digits.left(4) + QLatin1Char('/') + digits.mid(4, 2) + QLatin1Char('/') + digits.mid(6, 2);
    const QString key = PackageKey(m_state.deviceId, version, digits);
    // A second file that differs only in case, or in a slash in the version, maps to the same key
    // and is skipped; the first one listed keeps the row.
    if (m_packages.count(key)) return false;
    m_packages[key] = name;
    const int row = m_list->AppendRow(version, date, SizeText(size));
    // A new row starts unchecked, so the first check the user makes counts as an off-to-on change
    // in the handler.
    m_checked[row] = false;
    return true;
}

void CUpdatePage::ListUpdateFiles() {
    if (m_state.setPageTitle) m_state.setPageTitle(text(textid::kTitlePackages));
    clearRows();
    m_packages.clear();
    const QDir dir(m_state.programFolder + QStringLiteral("update"));
    // The pattern matches without regard to case; AddUpdateFile judges the name.
    for (const QFileInfo& f :
         dir.entryInfoList({QStringLiteral("*") + QLatin1String(kPackageExtension)}, QDir::Files, QDir::Name))
        AddUpdateFile(f.fileName(), f.size());
    // Check changes are acted on only while this is 2; rows added before this point cannot start a
    // confirmation.
    m_listReady = 2;
    if (m_list->rowCount() > 0) {
        if (m_noPackages) m_noPackages->close();
        return;
    }
    // Shown beside the window, never waited for: this runs inside the device check, which no box may hold up.
    if (m_noPackages) return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Velmoran pluvo"), text(textid::kNoPackages),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("noPackages"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    m_noPackages = box;
}

void CUpdatePage::OnLvnItemchangedUpdateList(QTableWidgetItem* item) {
    // Only the version column carries the check box, so changes to other cells are ignored.
    if (!item || item->column() != 0) return;
    const int row = item->row();
    const bool now = item->checkState() == Qt::Checked;
    // operator[] inserts false for a row not seen before, which then counts as previously
    // unchecked.
    const bool before = m_checked[row];
    m_checked[row] = now;
    // Only an off-to-on change acts; unchecking, or the uncheck made by SetChecked below,
    // re-enters here with now false and stops at this line.
    if (m_listReady != 2 || before || !now) return;
    if (m_state.busy) {
        // One flash at a time: the tool is held by the running one. Said outside this handler, as below.
        m_list->SetChecked(row, false);
        QTimer::singleShot(0, this, [this] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("pluvo"), text(textid::kUpdateAlreadyRunning),
                            QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("updateAlreadyRunning"));
            box.exec();
        });
        return;
    }
    const QTableWidgetItem* date = m_list->item(row, 1);
    Pending p{row, m_state.deviceId, item->text(), date ? date->text().remove(QLatin1Char('/')) : QString(), {}};
    const QString key = PackageKey(p.deviceId, p.version, p.date);
    const auto found = m_packages.find(key);
    // When no package matches, the key stands in as the file name; Confirm then finds no entry for
    // the key and does not flash.
    p.fileName = found != m_packages.end() ? found->second : key;
    // Asked outside this handler: the box's event loop must not run inside the list's own change.
    QTimer::singleShot(0, this, [this, p] { Confirm(p); });
}

void CUpdatePage::Confirm(const Pending& p) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("pluvo"), text(textid::kConfirmUpdate),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("confirmUpdate"));
    const bool yes = box.exec() == QMessageBox::Yes;
    // A device check may have emptied or refilled the list meanwhile: go on only for the same tool and file.
    const QTableWidgetItem* v = m_list->item(p.row, 0);
    const QTableWidgetItem* d = m_list->item(p.row, 1);
    const auto found = m_packages.find(PackageKey(p.deviceId, p.version, p.date));
    // The row's version and date, the device id, the stored file name and a known port must all
    // still match what was captured when the row was checked.
    const bool same = v && d && v->text() == p.version && d->text().remove(QLatin1Char('/')) == p.date &&
                      m_state.deviceId == p.deviceId && found != m_packages.end() && found->second == p.fileName &&
                      !m_state.devicePort.empty();
    if (!yes || !same || m_state.busy) {
        // The row is unchecked only when it is still the same package; otherwise it may already
        // belong to a new listing.
        if (same) m_list->SetChecked(p.row, false);
        return;
    }
    StartFlash(p);
}

void CUpdatePage::joinFinishedWorker() {
    // The thread is joined only after the worker has marked itself finished, so this never blocks
    // the interface thread.
    if (m_worker.joinable() && m_control && m_control->finished) m_worker.join();
}

bool CUpdatePage::workerRunning() const {
    return m_worker.joinable() && m_control && !m_control->finished;
}

void CUpdatePage::StartFlash(const Pending& p) {
    joinFinishedWorker();
    // A worker that has not yet set finished keeps the thread joinable, and the new request is
    // dropped silently.
    if (m_worker.joinable()) return; // the last worker has not ended yet
    // The tool is ours from the confirmation on: no other program gets it before the first pass opens it.
    const int lease = serial::acquireLease(m_state.devicePort);
    if (lease < 0) {
        m_list->SetChecked(p.row, false);
        QMessageBox(QMessageBox::Warning, QStringLiteral("pluvo"), text(textid::kPortNotOpened), QMessageBox::Ok, this)
            .exec();
        return;
    }
    // busy is set before flashStarted and before the thread starts, so a check made in the
    // meantime is refused by the handler.
    m_state.busy = true;
    if (m_state.flashStarted) m_state.flashStarted();
    m_control = std::make_shared<FlashControl>();
    auto* args = new FlashArgs;
    args->leaseFd = lease;
    args->listWindow = m_list;
    args->row = p.row;
    args->path = (m_state.programFolder + QStringLiteral("update/") + p.fileName).toStdString();
    args->port = m_state.devicePort;
    args->deviceId = p.deviceId;
    args->version = p.version;
    // The worker gets its own reference to the control, so the control outlives the page if the
    // destructor has to detach the thread.
    args->control = m_control;
    m_worker = std::thread(FlashWorker, args);
}

bool CUpdatePage::StopWorker(int waitMs) {
    if (!m_worker.joinable()) return true;
    if (m_control && !m_control->finished) {
        m_control->stop();
        // Serve the worker's messages while it ends: it may be waiting on this thread in one.
        QElapsedTimer t;
        t.start();
        // Polls every kStopPollMs in a nested event loop until finished is set or waitMs runs out;
        // with a wait of 0, the loop does not run at all.
        while (!m_control->finished && t.elapsed() < waitMs) {
            QEventLoop loop;
            QTimer::singleShot(kStopPollMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    joinFinishedWorker();
    // False means the worker is still running past the wait; the destructor then detaches it.
    return !m_worker.joinable();
}

void CUpdatePage::OnDeviceState(WPARAM wParam) {
    // m_guideDrawn keeps repeated messages from reloading the picture; the picture is read again
    // only after a ready message has hidden the guide.
    if (wParam == 1 && !m_guideDrawn) {
        m_guideDrawn = true;
        static_cast<GuideView*>(m_guide)->setPicture(GetGuideImagePath());
        m_guide->show();
        m_guide->raise();
    } else if (wParam == 0 && m_guideDrawn) {
        m_guide->hide();
        m_guideDrawn = false;
    }
}

QString CUpdatePage::GetGuideImagePath() const {
    const int language = CProfile::CTextFile::GetConfigInt(m_state.programFolder + QString::fromLatin1(kConfigFileName),
                                                           QStringLiteral("Setting"), QStringLiteral("Language"), 0);
    const QString folder = m_state.programFolder + QStringLiteral("guide/");
    const QString path = folder + QString::fromLatin1(guideCode(language)) + QStringLiteral("_guide.jpg");
    // An out-of-range language gives the path "guide/_guide.jpg"; when that file does not exist,
    // the English guide is used.
    if (QFileInfo(path).isFile()) return path;
    return folder + QStringLiteral("en_guide.jpg");
}

void CUpdatePage::SaveFlashedVersion(const FlashedVersion& flashed) {
    CProfile::CTextFile::SetConfigString(m_state.programFolder + QString::fromLatin1(kConfigFileName),
                                         QStringLiteral("Update"), flashed.deviceId, flashed.version);
}

bool CUpdatePage::event(QEvent* e) {
    // Window messages are offered to DispatchMessage first, and only unhandled events go to the
    // dialog.
    if (DispatchMessage(e)) return true;
    return CDialog::event(e);
}

bool CUpdatePage::OnMessage(unsigned message, WPARAM wParam, LPARAM, LRESULT& result) {
    result = 0;
    // Only the device-state message is handled here; result is zeroed whether or not the message
    // is handled.
    if (message != kMsgDeviceState) return false;
    OnDeviceState(wParam);
    return true;
}
