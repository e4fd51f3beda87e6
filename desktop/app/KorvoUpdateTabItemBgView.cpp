/*
 * Lays out and updates the status bar's content: an icon on the left and a bold, word-wrapping
 * label beside it. Each public change goes through show(), which records the image name, loads the
 * icon at 30 by 30, sets the text and places both widgets again at once. The bar starts in the
 * disconnected state.
 */
#include "KorvoUpdateTabItemBgView.h"

#include "DevicePort.h"
#include "KorvoUpdateCommonTool.h"
#include "KorvoUpdateImageView.h"
#include "images.h"
#include "korvostyle.h"

#include <QLabel>

#include <cerrno>

namespace {
constexpr int kIconSize = 30;
constexpr int kIconLeft = 10;
constexpr int kTextGap = 6;
} // namespace

KorvoUpdateTabItemBgView::KorvoUpdateTabItemBgView(QWidget* parent) : QWidget(parent) {
    resetBase();
}

void KorvoUpdateTabItemBgView::resetBase() {
    korvostyle::fillBackground(this, korvostyle::kFrameGrey);

    m_imageView = new KorvoUpdateImageView(this);
    m_lab = new QLabel(this);
    m_lab->setFont(korvostyle::boldFont(16));
    m_lab->setAttribute(Qt::WA_TranslucentBackground);
    m_lab->setWordWrap(true); // the port errors take two lines
    show("icon_disconnect", localizedText("Update7"));
}

void KorvoUpdateTabItemBgView::show(const QString& image, const QString& text) {
    m_imageName = image;
    m_imageView->setImage(images::imageNamed(image, QSize(kIconSize, kIconSize)));
    m_lab->setText(text);
    // Called directly with no event so the new text is laid out at once, without waiting for a
    // real resize; the override never reads its argument.
    resizeEvent(nullptr);
}

void KorvoUpdateTabItemBgView::changeConnect(bool connected) {
    if (!connected) {
        show("icon_disconnect", localizedText("Update7"));
        return;
    }
    // "Update8" once the port manager holds a current name, "Update6" while it is still empty.
    show("icon_connect", localizedText(DevicePort::sharedManager().curName().isEmpty() ? "Update6" : "Update8"));
}

void KorvoUpdateTabItemBgView::changeUpdateCompleted(const QString& package, bool connected) {
    // Every "%@" in the localized text is replaced by the package name.
    show(connected ? "icon_connect" : "icon_disconnect", localizedText("UpdateHint7").replace("%@", package));
}

void KorvoUpdateTabItemBgView::changePortError(int openError) {
    switch (openError) {
    case EACCES:
    case EPERM:
        show("icon_disconnect", localizedText("PortError1")); // no udev rule, not in the dialout group
        break;
    case EBUSY:
    case EWOULDBLOCK:
        show("icon_disconnect", localizedText("PortError2")); // held by another program
        break;
    // Any other errno, including 0, gets the general message.
    default:
        show("icon_disconnect", localizedText("PortError3"));
        break;
    }
}

void KorvoUpdateTabItemBgView::resizeEvent(QResizeEvent*) {
    // The icon is centred vertically: a bar 80 high puts its top at 25.
    m_imageView->setGeometry(kIconLeft, (height() - kIconSize) / 2, kIconSize, kIconSize);
    const int left = kIconLeft + kIconSize + kTextGap;
    // The label starts 46 px in (10 + 30 + 6) and keeps a 10 px right margin: a bar 400 wide gives
    // it 344. It is clamped to 0 when the bar is narrower than 56.
    m_lab->setGeometry(left, 0, std::max(0, width() - left - kIconLeft), height());
}
