#include "app/qt/UpdateDialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <cstdio>

#include "hid/DeviceChangeSource.h"
#include "hid/HidBackend.h"
#include "hid/PermissionHint.h"
#include "ui/AccessKeys.h"
#include "ui/CUpdateDlg.h"
#include "app/qt/AppIcon.h"
#include "app/qt/DialogAccessibility.h"
#include "app/qt/DialogTemplate.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/QtWindowServices.h"
#include "app/qt/RouteRadioKeys.h"
#include "protocol/Products.h"

namespace {

QFont DialogFont()
{
    QFont font;
    QStringList families;
    for (const char* family : DialogTemplate::fontFamilies) families << QString::fromUtf8(family);
    font.setFamilies(families);
    font.setPointSize(DialogTemplate::fontPoints);
    return font;
}

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent)
{
    // The template's captions with their access keys (the Chinese radios keep them).
    const QString text = QString::fromStdString(WithAccessKey(control.id, control.text));
    switch (control.kind) {
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(true);  // Enter on the focused button clicks it
        return button;
    }
    case ControlKind::CentredText:
    case ControlKind::LeftText: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        const Qt::Alignment across = control.kind == ControlKind::CentredText ? Qt::AlignHCenter : Qt::AlignLeft;
        label->setAlignment(across | Qt::AlignTop);
        return label;
    }
    case ControlKind::AutoRadioButton:
        return new QRadioButton(text, parent);
    }
    return nullptr;
}

}  // namespace

UpdateDialog::UpdateDialog(CUpdateDlg& logic, QtWindowServices& services, DeviceChangeSource& deviceChanges)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      logic_(logic),
      services_(services),
      deviceChanges_(deviceChanges),
      icon_(AppIcon())
{
    setWindowTitle(QString::fromUtf8(DialogTemplate::caption));
    setFont(DialogFont());
    BuildControls();
    ConnectHandlers();
    services_.Attach(this, controls_);
    new DialogAccessibility(*this, services_.UserUiLanguage());
}

UpdateDialog::~UpdateDialog()
{
    // Once this returns no notice is delivered any more; those already
    // queued to this window go with it.
    if (listening_) deviceChanges_.SetDeviceChangeListener({});
}

void UpdateDialog::BuildControls()
{
    const DialogBaseUnits base = BaseUnitsOf(font());
    setFixedSize(ToPixels(DialogTemplate::width, DialogTemplate::height, base));
    for (const ControlTemplate& control : DialogTemplate::controls) {
        QWidget* widget = MakeControl(control, this);
        widget->setGeometry(ToPixels(control.rect, base));
        // Only the template's tab stops take the focus by Tab; buttons
        // still take it when clicked, as radio buttons do.
        if (!control.tabStop && widget->focusPolicy() != Qt::NoFocus) widget->setFocusPolicy(Qt::ClickFocus);
        controls_[control.id] = widget;
    }
    // Qt stacks later siblings on top; the template puts the first on top.
    for (auto it = DialogTemplate::controls.rbegin(); it != DialogTemplate::controls.rend(); ++it)
        controls_[it->id]->raise();
    controls_[IDC_UPDATE_OFFERED]->hide();  // until the catalogue offers something
    auto* route = new QButtonGroup(this);
    route->setExclusive(true);
    route->addButton(static_cast<QRadioButton*>(controls_[IDC_WIRED]));
    route->addButton(static_cast<QRadioButton*>(controls_[IDC_WIRELESS]));
    new RouteRadioKeys(static_cast<QRadioButton*>(controls_[IDC_WIRED]),
                       static_cast<QRadioButton*>(controls_[IDC_WIRELESS]), this);
}

void UpdateDialog::ConnectHandlers()
{
    connect(static_cast<QPushButton*>(controls_[IDC_UPDATE]), &QPushButton::clicked, this,
            [this] { logic_.StartUpdate(); });
    connect(static_cast<QPushButton*>(controls_[IDC_UPDATE_OFFERED]), &QPushButton::clicked, this,
            [this] { logic_.StartOfferedUpdate(); });
    connect(static_cast<QRadioButton*>(controls_[IDC_WIRED]), &QRadioButton::clicked, this,
            [this] { logic_.OnWiredRoute(); });
    connect(static_cast<QRadioButton*>(controls_[IDC_WIRELESS]), &QRadioButton::clicked, this,
            [this] { logic_.OnWirelessRoute(); });
}

// Notices come on the source's thread; each is queued to this window and so
// handled on the UI thread, never inside a wait for another thread.
void UpdateDialog::ListenForDeviceChanges()
{
    deviceChanges_.SetDeviceChangeListener([this](std::uint32_t eventCode) {
        QMetaObject::invokeMethod(
            this,
            [this, eventCode] {
                logic_.OnDeviceChange(eventCode, 0);
                HintOnceIfDeviceDenied();
            },
            Qt::QueuedConnection);
    });
    listening_ = true;
}

// A device this user may not open counts as absent, as for any other reason
// it cannot be opened; standard error says why, once.
void UpdateDialog::HintOnceIfDeviceDenied()
{
    if (permissionHinted_) return;
    const std::string hint = PermissionHint(logic_.Hid().Backend(), VendorId);
    if (hint.empty()) return;
    std::fprintf(stderr, "corvane-update: %s\n", hint.c_str());
    permissionHinted_ = true;
}

void UpdateDialog::InitDialog()
{
    setWindowIcon(icon_);
    logic_.OnInitDialog();
    HintOnceIfDeviceDenied();
    ListenForDeviceChanges();
}

int UpdateDialog::DoModal()
{
    InitDialog();
    return exec();
}

QWidget* UpdateDialog::Control(ControlHandle id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void UpdateDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if ((enter || event->key() == Qt::Key_Escape) && !logic_.TakesDialogKeys()) return;  // an update writes
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // The focused update button has taken its own Enter already.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc rejects
}

void UpdateDialog::closeEvent(QCloseEvent* event)
{
    if (!logic_.MayClose()) {  // the user keeps the update going
        event->ignore();
        return;
    }
    logic_.OnClose();
    QDialog::closeEvent(event);
}

void UpdateDialog::paintEvent(QPaintEvent* event)
{
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    painter.drawPixmap(MinimizedIconOrigin(size(), QSize(side, side)), icon_.pixmap(side, side));
}
