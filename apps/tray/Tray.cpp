#include "Tray.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <cstdint>
#include <cstdio>

#include "AboutBox.h"
#include "Pictures.h"
#include "SetupWindow.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"

namespace {

// The worker writes to it, the event loop watches it. Made once and never closed, so that a
// worker that outlives the tray still writes somewhere harmless.
int wakeFd = -1;

void report(const Tray* tray, const std::string& line)
{
    if (tray->reportOnStderr)
        std::fprintf(stderr, "korvanta-tray: %s\n", line.c_str());
}

// Menu texts take '&' as the mark of a shortcut letter; a name's own '&' is doubled.
QString menuText(const std::string& text) { return QString::fromLocal8Bit(text.c_str()).replace("&", "&&"); }

void showError(const std::string& title, const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromLocal8Bit(title.c_str()),
                                QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void takeWake(Tray* tray)
{
    uint64_t count = 0;
    // Non-blocking: an empty counter only means the events were taken already.
    if (read(wakeFd, &count, sizeof count) < 0)
        count = 0;
    Tray_takeEvents(tray);
}

QMenu* buildMenu(Tray* tray)
{
    auto* menu = new QMenu;
    menu->setObjectName("trayMenu");
    tray->languageItem = menu->addAction("Set &Language");
    tray->languageItem->setCheckable(true);
    menu->addSeparator();
    tray->configureItem = menu->addAction("&Configure Korvanta");
    tray->helpItem = menu->addAction("&Help");
    tray->aboutItem = menu->addAction("&About");
    menu->addSeparator();
    tray->connectItem = menu->addAction("Dis&connect");
    menu->addSeparator();
    tray->exitItem = menu->addAction("&Exit");

    // Choosing the language item changes nothing, not even its check mark.
    QObject::connect(tray->languageItem, &QAction::triggered, menu, [tray] { Tray_update(tray); });
    QObject::connect(tray->configureItem, &QAction::triggered, menu, [tray] { Tray_openSetup(tray); });
    QObject::connect(tray->helpItem, &QAction::triggered, menu, [] { OpenHelp(); });
    QObject::connect(tray->aboutItem, &QAction::triggered, menu, [tray] { Tray_openAbout(tray); });
    QObject::connect(tray->connectItem, &QAction::triggered, menu, [tray] {
        ToggleConnection();
        Tray_update(tray);
    });
    QObject::connect(tray->exitItem, &QAction::triggered, menu, [tray] { Tray_exit(tray); });
    QObject::connect(menu, &QMenu::aboutToShow, menu, [tray] { Tray_update(tray); });
    return menu;
}

} // namespace

Tray* Tray_create(bool reportOnStderr)
{
    if (wakeFd < 0)
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    auto* tray = new Tray{};
    tray->reportOnStderr = reportOnStderr;
    tray->shownState = -1;
    tray->menu = buildMenu(tray);

    tray->mainIcon = new QSystemTrayIcon;
    tray->mainIcon->setContextMenu(tray->menu);
    // The left button opens the same menu as the right one.
    QObject::connect(tray->mainIcon, &QSystemTrayIcon::activated, tray->menu,
                     [tray](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::Trigger)
                             tray->menu->popup(QCursor::pos());
                     });
    for (int i = 0; i < 4; ++i) {
        tray->lockIcons[i] = new QSystemTrayIcon(Picture_icon(Picture_ofLock(LOCK_NAMES[i].flag)));
        tray->lockIcons[i]->setToolTip(LOCK_NAMES[i].name);
    }
    if (wakeFd >= 0) {
        tray->wakeNotifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read);
        QObject::connect(tray->wakeNotifier, &QSocketNotifier::activated, tray->menu, [tray] { takeWake(tray); });
    }
    Tray_update(tray);
    tray->mainIcon->show();
    return tray;
}

void Tray_delete(Tray* tray)
{
    if (!tray)
        return;
    SetupWindow_delete(tray->setup);
    delete tray->about;
    delete tray->wakeNotifier;
    for (QSystemTrayIcon* icon : tray->lockIcons)
        delete icon;
    delete tray->mainIcon;
    delete tray->menu;
    delete tray;
}

void Tray_wake(void*)
{
    const uint64_t one = 1;
    if (wakeFd >= 0 && write(wakeFd, &one, sizeof one) < 0) {
        // The counter is full: the event loop has plenty of wake-ups to find the events.
    }
}

void Tray_takeEvents(Tray* tray)
{
    KorvantaEvent event;
    while (TakeKorvantaEvent(&event, 0))
        Tray_showEvent(tray, event);
}

void Tray_showEvent(Tray* tray, const KorvantaEvent& event)
{
    for (int i = 0; i < 4; ++i) {
        const int flag = LOCK_NAMES[i].flag;
        QSystemTrayIcon* icon = tray->lockIcons[i];
        if ((event.lockFlags & flag) && !(event.previousLockFlags & flag)) {
            icon->show();
            icon->showMessage(QString(), LOCK_NAMES[i].name, QSystemTrayIcon::NoIcon);
        } else if (!(event.lockFlags & flag) && (event.previousLockFlags & flag)) {
            icon->hide();
        }
    }
    if (event.type == KORVANTA_EVENT_LOCK_CHANGED || event.lockFlags != event.previousLockFlags)
        report(tray, "locks: " + GetLockText(event.lockFlags));
    if (event.type == KORVANTA_EVENT_ERROR || event.type == KORVANTA_EVENT_SETTINGS_MISSING) {
        report(tray, event.title + ": " + event.text);
        // The attempts made while waiting for the keyboard fail quietly: the tip says that it
        // waits, and the error that began the waiting was shown.
        if (!event.automaticAttempt)
            showError(event.title, event.text);
    }
    Tray_update(tray);
}

void Tray_update(Tray* tray)
{
    const int state = GetKorvantaState();
    const bool waiting = IsWaitingForKeyboard();
    if (state != tray->shownState || waiting != tray->shownWaiting) {
        tray->shownState = state;
        tray->shownWaiting = waiting;
        report(tray, GetKorvantaStateText());
    }
    tray->mainIcon->setIcon(Picture_icon(state == KORVANTA_CONNECTED ? PICTURE_CONNECTED : PICTURE_DISCONNECTED));
    tray->mainIcon->setToolTip(QString::fromLocal8Bit(GetTrayTip().c_str()));

    tray->languageItem->setText(menuText(GetLanguage()));
    tray->languageItem->setChecked(state == KORVANTA_CONNECTED);
    tray->configureItem->setEnabled(tray->setup == nullptr);
    tray->aboutItem->setEnabled(tray->about == nullptr);
    tray->connectItem->setText(GetConnectItemText(state));
    tray->connectItem->setEnabled(IsConnectItemEnabled(state));
    if (tray->afterUpdate)
        tray->afterUpdate(tray->afterUpdateContext);
}

void Tray_openSetup(Tray* tray)
{
    if (tray->setup)
        return;
    tray->setup = SetupWindow_create(nullptr);
    if (!tray->setup)
        return;
    QObject::connect(tray->setup->dialog, &QDialog::finished, tray->menu, [tray] {
        // Deleted from the event loop: the dialog's own signal is still being sent.
        SetupWindow* closed = tray->setup;
        tray->setup = nullptr;
        closed->dialog->deleteLater();
        closed->dialog = nullptr;
        SetupWindow_delete(closed);
        Tray_update(tray);
    });
    Tray_update(tray);
    tray->setup->dialog->show();
    tray->setup->dialog->raise();
    tray->setup->dialog->activateWindow();
}

void Tray_openAbout(Tray* tray)
{
    if (tray->about)
        return;
    tray->about = AboutBox_create(nullptr);
    QObject::connect(tray->about, &QDialog::finished, tray->menu, [tray] {
        tray->about->deleteLater();
        tray->about = nullptr;
        Tray_update(tray);
    });
    Tray_update(tray);
    tray->about->show();
    tray->about->raise();
    tray->about->activateWindow();
}

void Tray_exit(Tray* tray)
{
    report(tray, "exiting");
    // Until the worker has let go of every key and closed the port: main closes the key
    // output after this, and must not close it under a running worker.
    ExitController(EXIT_WAIT_UNTIL_ENDED);
    tray->mainIcon->hide();
    for (QSystemTrayIcon* icon : tray->lockIcons)
        icon->hide();
    QApplication::quit();
}
