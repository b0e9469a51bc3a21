// The tray program's menu, icons, messages and configuration window, driven through their
// widgets on Qt's offscreen platform, with the settings store and the chord input faked.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AboutBox.h"
#include "SetupWindow.h"
#include "Tray.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"
#include "fakes/FakeSettings.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// A chord input the test scripts: InitializeK2K waits until the test lets it go and returns
// the scripted result; each ProcessK2K reports the next scripted lock flags (a value >= 0)
// or returns the next scripted error (< 0, negated), and otherwise waits a moment, as a read
// that timed out does.
namespace chord {
// Guards every field in this namespace. The controller's worker calls initialize and process while
// the test thread scripts and reads them.
std::mutex lock;
// Notified by letGo to wake an initialize that is waiting on hold; process also waits on it, but
// for at most 2 ms, so any notify ends that wait early.
std::condition_variable changed;
// While true, initialize blocks after recording its call, which lets a test see the Connecting
// state before the attempt finishes.
bool hold = false;
// Returned by the next initialize; a non-zero value makes the connection fail, e.g. 101 gives the
// box titled "Korvanta Error 101".
int initializeResult = 0;
// Consumed front first by process, e.g. play({LOCK_CAPS}) then play({-111}) first reports Caps
// Lock and then returns error 111.
std::deque<int> script;
std::vector<std::string> initializations;
// Set by each initialize and called by process; reset leaves it as it is, and the next initialize
// replaces it.
LockCallback callback = nullptr;

// Called from init before the controller starts, so no scripted step, result or hold carries over
// from the previous test.
void reset()
{
    std::lock_guard<std::mutex> guard(lock);
    hold = false;
    initializeResult = 0;
    script.clear();
    initializations.clear();
}
// The lock is released before notifying, so the woken initialize can take it at once.
void letGo()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        hold = false;
    }
    changed.notify_all();
}
// Appends rather than replaces, so steps from several calls run in the order they were queued.
void play(std::initializer_list<int> steps)
{
    std::lock_guard<std::mutex> guard(lock);
    script.insert(script.end(), steps);
}
// Returns a copy taken under the lock, so the test can compare it while the worker may be adding a
// call.
std::vector<std::string> started()
{
    std::lock_guard<std::mutex> guard(lock);
    return initializations;
}
// The call is recorded before the wait, so started() shows an attempt even while hold keeps it
// blocked. Only file names are kept, so the strings do not depend on the test folders; files must
// end with a null pointer.
int initialize(int, const char* port, uint8_t repeatParam, const char* const* files, LockCallback lockCallback)
{
    std::unique_lock<std::mutex> guard(lock);
    std::string call = std::string(port) + " " + std::to_string(repeatParam);
    for (; *files; ++files)
        call += " " + fs::path(*files).filename().string();
    initializations.push_back(call);
    callback = lockCallback;
    // The predicate covers a letGo that came before this wait, and spurious wake-ups.
    changed.wait(guard, [] { return !hold; });
    return initializeResult;
}
int process()
{
    std::unique_lock<std::mutex> guard(lock);
    // With nothing scripted, it waits 2 ms and returns 0, like a read that timed out, so the
    // worker keeps polling without spinning.
    if (script.empty()) {
        changed.wait_for(guard, std::chrono::milliseconds(2));
        return 0;
    }
    const int step = script.front();
    script.pop_front();
    // A negative step is an error: -111 returns 111, and no lock flags are reported.
    if (step < 0)
        return -step;
    // The callback is copied and the lock dropped before calling it, so the callback runs without
    // the chord lock held and play or started on the test thread are not blocked meanwhile.
    const LockCallback report = callback;
    guard.unlock();
    report(step);
    return 0;
}
int terminate() { return 0; }
} // namespace chord

// The platform's path separator as a string, used to join folder and file names.
const std::string sep(1, PATH_SEPARATOR);

// Creates the folder, with its parents, and each named file with the single character "x"; an
// existing file is overwritten.
void makeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    fs::create_directories(folder);
    for (const std::string& name : names)
        std::ofstream(folder + sep + name) << "x";
}

// Texts of the list rows in display order.
QStringList itemsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Texts of the combo box entries in display order.
QStringList itemsOf(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// What the menu shows, in order: "-" for a separator, a disabled item in brackets, a
// checked one with a leading '*'.
QStringList menuOf(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << "-";
            continue;
        }
        // The check mark is added before the brackets, so a disabled checked item reads "[*name]".
        QString text = (action->isChecked() ? "*" : "") + action->text();
        out << (action->isEnabled() ? text : "[" + text + "]");
    }
    return out;
}

// Only visible top-level message boxes are counted, so a box that was closed no longer counts.
QList<QMessageBox*> errorBoxes()
{
    QList<QMessageBox*> out;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            out << box;
    return out;
}

// Clicks the centre of the row in the viewport, as a user would, so the list's own selection
// handling and the buttons that follow it run; the row must exist.
void clickRow(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

    Tray* tray = nullptr;
    // Ends with the separator, so "language" and "symbols" can be appended directly.
    std::string programFolder;
    // The folder stored as the booster folder. The other booster folder holds only names.bst and
    // is used to test switching folders.
    std::string boosters;
    std::string otherBoosters;

    // Opens the menu as the tray does and clicks an item, as the user would; a grayed item
    // does nothing.
    void choose(QAction* item)
    {
        // Waits until the menu is shown, so actionGeometry gives a real position and the click
        // lands on the item.
        tray->menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(tray->menu));
        QTest::mouseClick(tray->menu, Qt::LeftButton, {}, tray->menu->actionGeometry(item).center());
        // Hidden again, so the next choose or menuOf starts from a closed menu.
        tray->menu->hide();
    }

    // Returns null if a window was created but never shown. Returns tray->setup as it stands, so
    // an already open window comes back unchanged.
    SetupWindow* openSetup()
    {
        choose(tray->configureItem);
        if (tray->setup && !QTest::qWaitForWindowExposed(tray->setup->dialog))
            return nullptr;
        return tray->setup;
    }

    // QTRY_COMPARE keeps processing events while polling, because the connection is made on the
    // worker and reaches the tray later.
    void connectNow()
    {
        choose(tray->connectItem);
        QTRY_COMPARE(GetKorvantaState(), int(KORVANTA_CONNECTED));
    }

private slots:
    // Runs before each test. The folders are removed first, so files added by an earlier test,
    // such as R&D.kvf, do not show up.
    void init()
    {
        programFolder = TestFiles_path("program") + sep;
        boosters = TestFiles_path("boosters");
        otherBoosters = TestFiles_path("other boosters");
        for (const std::string& folder : {programFolder, boosters, otherBoosters})
            fs::remove_all(folder);
        makeFiles(programFolder + "language", {"english.kvf", "Deutsch.kvf"});
        makeFiles(programFolder + "symbols", {"standard.kvf", "zahlen.kvf"});
        makeFiles(boosters, {"words.bst", "extra.bst", "abc.bst"});
        makeFiles(otherBoosters, {"names.bst"});

        FakeSettings_reset();
        FakeSettings_setProgramFolder(programFolder);
        FakeSettings_setSerialPorts({"COM10", "COM1"});
        FakeSettings_set(SETTING_KEYBOARD_EVENT_DELAY, "0");
        // A stored failure count of 1: a successful connect sets it to 0, and a failed one raises
        // it to 2.
        FakeSettings_set(SETTING_CONNECTIONS_FAILED, "1");
        // The repeat byte; it reaches initialize unchanged, as in "COM1 43 ...".
        FakeSettings_set(SETTING_REPEAT_RATE_DELAY, "43");
        FakeSettings_set(SETTING_BOOSTER_FOLDER, boosters);
        FakeSettings_set(SETTING_ACTIVE_PORT, "COM1");
        // Active files in order, each with a type letter: l for the language, s for the symbols, b
        // for a booster.
        FakeSettings_set(SETTING_ACTIVE_FILES, "lenglish;sstandard;bwords");
        QVERIFY(ReadConfiguration());

        chord::reset();
        // The worker calls the chord functions, and Tray_wake is the hook through which its events
        // reach the tray.
        const ControllerSetup setup{{chord::initialize, chord::process, chord::terminate}, Tray_wake, nullptr};
        QVERIFY(InitializeController(&setup));
        tray = Tray_create(false);
        StartController(); // the stored failure count keeps it from connecting
    }

    void cleanup()
    {
        // Without letGo, a worker still blocked in initialize with hold set could not end, and
        // ExitController would fail.
        chord::letGo();
        QVERIFY(ExitController(5000));
        // Events still queued are drained, so the next test starts with none.
        KorvantaEvent event;
        while (TakeKorvantaEvent(&event, 0)) {
        }
        Tray_delete(tray);
        tray = nullptr;
        // Boxes left open are deleted; as top-level widgets they would otherwise be counted by
        // errorBoxes in the next test.
        for (QMessageBox* box : errorBoxes())
            delete box;
    }

    // Item 0 is the language item or the status line, item 2 is Configure, item 4 is About and
    // item 6 is the connect item.
    void theMenuFollowsTheConnection()
    {
        QCOMPARE(menuOf(tray->menu), (QStringList{"Korvanta NOT connected", "-", "&Configure Korvanta", "&Help",
                                                  "&About", "-", "Connect", "-", "&Exit"}));
        QCOMPARE(tray->mainIcon->toolTip(), QString("Korvanta NOT connected"));
        QVERIFY(tray->mainIcon->isVisible());

        // Holding initialize keeps the attempt in progress, so the grayed "Connecting" item can be
        // seen and clicked.
        chord::hold = true;
        choose(tray->connectItem);
        QCOMPARE(menuOf(tray->menu).at(6), QString("[Connecting]"));
        choose(tray->connectItem); // grayed: nothing happens
        chord::letGo();
        // The worker's event reaches the tray through the wake hook alone.
        QTRY_COMPARE(menuOf(tray->menu), (QStringList{"*english", "-", "&Configure Korvanta", "&Help", "&About", "-",
                                                      "Disconnect", "-", "&Exit"}));
        QCOMPARE(tray->mainIcon->toolTip(), QString("english"));
        QCOMPARE(FakeSettings_get(SETTING_CONNECTIONS_FAILED).value_or(""), std::string("0"));
        // Port, repeat byte, then the files in the order of the active-files setting.
        QCOMPARE(chord::started(), (std::vector<std::string>{"COM1 43 english.kvf standard.kvf words.bst"}));

        choose(tray->languageItem); // does nothing, not even to its check mark
        QCOMPARE(menuOf(tray->menu).at(0), QString("*english"));
        QCOMPARE(GetKorvantaState(), int(KORVANTA_CONNECTED));

        choose(tray->connectItem);
        QCOMPARE(menuOf(tray->menu).at(6), QString("[Disconnecting]"));
        QTRY_COMPARE(menuOf(tray->menu).at(6), QString("Connect"));
        QCOMPARE(menuOf(tray->menu).at(0), QString("Korvanta NOT connected"));
    }

    // A name with an ampersand needs doubling in menu text, because a single '&' there marks a
    // shortcut letter; the tooltip shows it as it is.
    void aLanguageNameWithAnAmpersandShowsIt()
    {
        makeFiles(programFolder + "language", {"R&D.kvf"});
        FakeSettings_set(SETTING_ACTIVE_FILES, "lR&D;sstandard");
        QVERIFY(ReadConfiguration());
        connectNow();
        QCOMPARE(tray->languageItem->text(), QString("R&&D"));
        QCOMPARE(tray->mainIcon->toolTip(), QString("R&D"));
    }

    void lockIconsComeAndGo()
    {
        connectNow();
        // Tooltips of the visible lock icons, in the order of tray->lockIcons rather than the
        // order of the flags.
        const auto shown = [this] {
            QStringList out;
            for (QSystemTrayIcon* icon : tray->lockIcons)
                if (icon->isVisible())
                    out << icon->toolTip();
            return out;
        };
        QCOMPARE(shown(), QStringList());
        chord::play({LOCK_CAPS});
        QTRY_COMPARE(shown(), QStringList{"Caps Lock"});
        chord::play({LOCK_CAPS | LOCK_NUM | LOCK_KSHIFT});
        QTRY_COMPARE(shown(), (QStringList{"Caps Lock", "Num Lock", "KShift Lock"}));
        chord::play({LOCK_NUM | LOCK_KSHIFT | LOCK_FUNC});
        QTRY_COMPARE(shown(), (QStringList{"Func Lock", "Num Lock", "KShift Lock"}));

        // The device goes away: an error that does not block the tray, and no lock icon.
        chord::play({-111});
        QTRY_COMPARE(GetKorvantaState(), int(KORVANTA_DISCONNECTED));
        QTRY_COMPARE(errorBoxes().size(), 1);
        QMessageBox* box = errorBoxes().front();
        QCOMPARE(box->windowTitle(), QString("Korvanta Error 111"));
        QCOMPARE(box->text(), QString("Disconnecting Korvanta because of error"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QVERIFY(!box->isModal());
        QCOMPARE(shown(), QStringList());
        QCOMPARE(tray->mainIcon->toolTip(), QString("Korvanta NOT connected"));
        // Losing a connection that was made does not add to the failure count.
        QCOMPARE(FakeSettings_get(SETTING_CONNECTIONS_FAILED).value_or(""), std::string("0"));
        // The tray still works with the box open.
        QCOMPARE(menuOf(tray->menu).at(6), QString("Connect"));
        connectNow();
    }

    void aFailedConnectionIsShownAndCounted()
    {
        // The next connect attempt fails with 101, which raises the stored count from 1 to 2.
        chord::initializeResult = 101;
        choose(tray->connectItem);
        QTRY_COMPARE(errorBoxes().size(), 1);
        QCOMPARE(errorBoxes().front()->windowTitle(), QString("Korvanta Error 101"));
        QCOMPARE(errorBoxes().front()->text(), QString("Cannot connect to Korvanta"));
        QTRY_COMPARE(menuOf(tray->menu).at(6), QString("Connect"));
        QCOMPARE(FakeSettings_get(SETTING_CONNECTIONS_FAILED).value_or(""), std::string("2"));
        QCOMPARE(tray->mainIcon->toolTip(), QString("Korvanta NOT connected"));
    }

    // With the reconnect setting on, the device going away leaves the tray waiting for the
    // keyboard: its tip and language item say so, the connect item stays "Connect", and the
    // program's hook is called at each update so that it can watch for the port.
    void theWaitingForTheKeyboardIsShownInTheTipAndTheMenu()
    {
        // Statics, so the captureless hook lambda can record into them; they are reset here
        // because statics keep their values between runs.
        static int updates = 0;
        static bool waitingSeen = false;
        updates = 0;
        waitingSeen = false;
        tray->afterUpdate = [](void*) {
            ++updates;
            waitingSeen = waitingSeen || IsWaitingForKeyboard();
        };
        FakeSettings_set(SETTING_RECONNECT_WHEN_PRESENT, "1");
        QVERIFY(ReadConfiguration());
        connectNow();
        chord::play({-111});
        QTRY_COMPARE(tray->mainIcon->toolTip(), QString("Korvanta NOT connected, waiting for the keyboard"));
        QCOMPARE(menuOf(tray->menu).at(0), QString("Korvanta NOT connected, waiting for the keyboard"));
        QCOMPARE(menuOf(tray->menu).at(6), QString("Connect"));
        QVERIFY(waitingSeen);
        QVERIFY(updates > 0);

        // The port is back: the program's answer connects.
        QCOMPARE(ReconnectWhenPresent(1), 1);
        Tray_update(tray);
        QTRY_COMPARE(GetKorvantaState(), int(KORVANTA_CONNECTED));
        QTRY_COMPARE(tray->mainIcon->toolTip(), QString("english"));
        // The second initialize call; the first came from connectNow.
        QCOMPARE(chord::started().size(), size_t(2));
        // Cleared so no later test runs this hook.
        tray->afterUpdate = nullptr;
    }

    void theWindowsGrayTheirItemsWhileOpen()
    {
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        QVERIFY(setup->dialog->isVisible());
        QCOMPARE(setup->dialog->windowTitle(), QString("Korvanta Configuration"));
        QCOMPARE(menuOf(tray->menu).at(2), QString("[&Configure Korvanta]"));
        // Configure is grayed while the window is open, so clicking it leaves the same window in
        // place.
        choose(tray->configureItem);
        QCOMPARE(tray->setup, setup);

        choose(tray->aboutItem);
        QVERIFY(tray->about && tray->about->isVisible());
        QCOMPARE(menuOf(tray->menu).at(4), QString("[&About]"));
        // The About box's OK button is found by its object name.
        QTest::mouseClick(tray->about->findChild<QPushButton*>("aboutOk"), Qt::LeftButton);
        QTRY_COMPARE(menuOf(tray->menu).at(4), QString("&About"));

        QTest::mouseClick(setup->cancel, Qt::LeftButton);
        QTRY_COMPARE(menuOf(tray->menu).at(2), QString("&Configure Korvanta"));
        QVERIFY(!tray->setup);
    }

    // The rows agree with the delay slider showing byte >> 5 clamped to 3, and the speed slider
    // showing 31 minus the low five bits. For example 106 gives delay 3 and speed 31 - 10 = 21.
    // 224 gives delay 7, clamped to 3, and is written back as 3 << 5 = 96. In the last row, 43
    // gives delay 1 and speed 20; moving one step each gives 2 << 5 | (31 - 19) = 76.
    void theSlidersShowAndStoreTheRepeatByte_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("delayKey"); // 0: leave the slider alone
        QTest::addColumn<int>("speedKey");
        QTest::addColumn<QString>("written");
        QTest::newRow("0x6A unchanged") << "106" << 3 << 21 << 0 << 0 << "106";
        QTest::newRow("0xE0, delay clamped") << "224" << 3 << 31 << 0 << 0 << "96";
        QTest::newRow("shortest and fastest") << "106" << 3 << 21 << int(Qt::Key_Home) << int(Qt::Key_End) << "0";
        QTest::newRow("longest and slowest") << "0" << 0 << 31 << int(Qt::Key_End) << int(Qt::Key_Home) << "127";
        QTest::newRow("one step each") << "43" << 1 << 20 << int(Qt::Key_Right) << int(Qt::Key_Left) << "76";
    }

    void theSlidersShowAndStoreTheRepeatByte()
    {
        QFETCH(QString, stored);
        QFETCH(int, delay);
        QFETCH(int, speed);
        QFETCH(int, delayKey);
        QFETCH(int, speedKey);
        QFETCH(QString, written);
        FakeSettings_set(SETTING_REPEAT_RATE_DELAY, stored.toStdString());
        QVERIFY(ReadConfiguration());
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        QCOMPARE(setup->repeatDelay->minimum(), 0);
        QCOMPARE(setup->repeatDelay->maximum(), 3);
        QCOMPARE(setup->repeatSpeed->minimum(), 0);
        QCOMPARE(setup->repeatSpeed->maximum(), 31);
        QCOMPARE(setup->repeatDelay->value(), delay);
        QCOMPARE(setup->repeatSpeed->value(), speed);
        if (delayKey)
            QTest::keyClick(setup->repeatDelay, Qt::Key(delayKey));
        if (speedKey)
            QTest::keyClick(setup->repeatSpeed, Qt::Key(speedKey));
        QTest::mouseClick(setup->ok, Qt::LeftButton);
        QCOMPARE(FakeSettings_get(SETTING_REPEAT_RATE_DELAY).value_or(""), written.toStdString());
        QTRY_VERIFY(!tray->setup);
    }

    // Selectable holds the folder's boosters that are not active. Select puts the chosen one in
    // front and clears the current row.
    void theListsShowTheActiveFilesAndSelectPutsABoosterFirst()
    {
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        QCOMPARE(itemsOf(setup->language), (QStringList{"Deutsch", "english"}));
        QCOMPARE(setup->language->currentText(), QString("english"));
        QCOMPARE(itemsOf(setup->symbols), (QStringList{"standard", "zahlen"}));
        QCOMPARE(setup->symbols->currentText(), QString("standard"));
        QCOMPARE(setup->boosterFolder->text(), QString::fromStdString(boosters));
        QCOMPARE(itemsOf(setup->selected), (QStringList{"english", "standard", "words"}));
        QCOMPARE(itemsOf(setup->selectable), (QStringList{"abc", "extra"}));
        QVERIFY(!setup->select->isEnabled());

        clickRow(setup->selectable, 1);
        QVERIFY(setup->select->isEnabled());
        QTest::mouseClick(setup->select, Qt::LeftButton);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"extra", "english", "standard", "words"}));
        QCOMPARE(itemsOf(setup->selectable), (QStringList{"abc"}));
        QVERIFY(!setup->select->isEnabled());
        QCOMPARE(setup->selected->currentRow(), -1);

        QTest::mouseClick(setup->apply, Qt::LeftButton);
        // Apply stores the new order with the type letters, and the window stays open.
        QCOMPARE(FakeSettings_get(SETTING_ACTIVE_FILES).value_or(""), std::string("bextra;lenglish;sstandard;bwords"));
        QVERIFY(setup->dialog->isVisible()); // Apply leaves it open
    }

    // Only boosters can be unselected; Up is grayed on the first row and Down on the last,
    // whatever the file type.
    void theButtonsFollowTheSelectedActiveFile()
    {
        FakeSettings_set(SETTING_ACTIVE_FILES, "bextra;lenglish;sstandard;bwords");
        QVERIFY(ReadConfiguration());
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        const struct {
            int row;
            bool unselect, up, down;
        } cases[] = {
            {0, true, false, true}, // a booster, first
            {1, false, true, true}, // the language
            {2, false, true, true}, // the symbols
            {3, true, true, false}, // a booster, last
        };
        QVERIFY(!setup->unselect->isEnabled() && !setup->up->isEnabled() && !setup->down->isEnabled());
        for (const auto& c : cases) {
            clickRow(setup->selected, c.row);
            QCOMPARE(setup->unselect->isEnabled(), c.unselect);
            QCOMPARE(setup->up->isEnabled(), c.up);
            QCOMPARE(setup->down->isEnabled(), c.down);
        }
        // Unselect the last booster: it goes back among the selectable ones.
        QTest::mouseClick(setup->unselect, Qt::LeftButton);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"extra", "english", "standard"}));
        QCOMPARE(itemsOf(setup->selectable), (QStringList{"abc", "words"}));
        QVERIFY(!setup->unselect->isEnabled());
    }

    // Row 2 is "words". Each move keeps the moved file as the current row, so the buttons follow
    // it.
    void upAndDownKeepTheMovedFileSelected()
    {
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        clickRow(setup->selected, 2);
        QTest::mouseClick(setup->up, Qt::LeftButton);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"english", "words", "standard"}));
        QCOMPARE(setup->selected->currentRow(), 1);
        QTest::mouseClick(setup->up, Qt::LeftButton);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"words", "english", "standard"}));
        QVERIFY(!setup->up->isEnabled());
        QTest::mouseClick(setup->up, Qt::LeftButton); // grayed: nothing moves
        QCOMPARE(itemsOf(setup->selected), (QStringList{"words", "english", "standard"}));
        QTest::mouseClick(setup->down, Qt::LeftButton);
        QTest::mouseClick(setup->down, Qt::LeftButton);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"english", "standard", "words"}));
        QVERIFY(!setup->down->isEnabled());
    }

    void anotherLanguageKeepsItsPlaceOrComesLast()
    {
        FakeSettings_set(SETTING_ACTIVE_FILES, "bwords;lenglish;sstandard");
        QVERIFY(ReadConfiguration());
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        // Key_Up moves the combo box to the entry before english.
        QTest::keyClick(setup->language, Qt::Key_Up); // "Deutsch", sorted before "english"
        QCOMPARE(setup->language->currentText(), QString("Deutsch"));
        // The new language takes the old one's place in the order; Cancel then stores nothing.
        QCOMPARE(itemsOf(setup->selected), (QStringList{"words", "Deutsch", "standard"}));
        QTest::mouseClick(setup->cancel, Qt::LeftButton);
        QCOMPARE(FakeSettings_get(SETTING_ACTIVE_FILES).value_or(""), std::string("bwords;lenglish;sstandard"));

        FakeSettings_set(SETTING_ACTIVE_FILES, "bwords;lgone");
        QVERIFY(ReadConfiguration());
        // Waits for the cancelled window to close; choosing Configure while one is open would
        // return the old window, not one built from the new configuration.
        QTRY_VERIFY(!tray->setup);
        setup = openSetup();
        QVERIFY(setup);
        // "gone" has no file, so no language is current. A symbols file chosen then is added last.
        QCOMPARE(setup->language->currentIndex(), -1);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"words"}));
        QTest::keyClick(setup->symbols, Qt::Key_Down);
        QCOMPARE(itemsOf(setup->selected), (QStringList{"words", "standard"}));
    }

    void anotherBoosterFolderDropsTheActiveBoostersNotInIt()
    {
        FakeSettings_set(SETTING_ACTIVE_FILES, "bextra;lenglish;sstandard;bwords");
        QVERIFY(ReadConfiguration());
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        setup->boosterFolder->selectAll();
        QTest::keyClicks(setup->boosterFolder, QString::fromStdString(otherBoosters));
        // Typing a folder changes nothing until Refresh.
        QCOMPARE(itemsOf(setup->selected), (QStringList{"extra", "english", "standard", "words"})); // until Refresh
        QTest::mouseClick(setup->refresh, Qt::LeftButton);
        // Refresh drops the active boosters missing from the new folder and lists that folder's
        // boosters as selectable; Cancel afterwards stores neither the files nor the folder.
        QCOMPARE(itemsOf(setup->selected), (QStringList{"english", "standard"}));
        QCOMPARE(itemsOf(setup->selectable), (QStringList{"names"}));
        QTest::mouseClick(setup->cancel, Qt::LeftButton);
        QCOMPARE(FakeSettings_get(SETTING_ACTIVE_FILES).value_or(""), std::string("bextra;lenglish;sstandard;bwords"));
        QCOMPARE(FakeSettings_get(SETTING_BOOSTER_FOLDER).value_or(""), boosters);
    }

    void thePortIsChosenByItsBeginning_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("shown");
        // The stored port is matched, ignoring letter case, against the start of each port entry,
        // "USB <-> Serial" included. With no match nothing is shown, and OK keeps the stored
        // value.
        QTest::newRow("exact") << "COM1" << QStringList{"COM10", "COM1"} << "COM1";
        QTest::newRow("the first that begins with it") << "COM1" << QStringList{"COM10", "COM11"} << "COM10";
        QTest::newRow("letter case ignored") << "usb" << QStringList{"COM1"} << "USB <-> Serial";
        QTest::newRow("none") << "COM3" << QStringList{"COM1"} << "";
    }

    void thePortIsChosenByItsBeginning()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, ports);
        QFETCH(QString, shown);
        std::vector<std::string> names;
        for (const QString& port : ports)
            names.push_back(port.toStdString());
        FakeSettings_setSerialPorts(names);
        FakeSettings_set(SETTING_ACTIVE_PORT, stored.toStdString());
        QVERIFY(ReadConfiguration());
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        // The expected entries are the serial ports plus "USB <-> Serial", sorted without regard
        // to letter case.
        QStringList sorted = ports;
        sorted << "USB <-> Serial";
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(itemsOf(setup->port), sorted);
        QCOMPARE(setup->port->currentText(), shown);
        QTest::mouseClick(setup->ok, Qt::LeftButton);
        QCOMPARE(FakeSettings_get(SETTING_ACTIVE_PORT).value_or(""), (shown.isEmpty() ? stored : shown).toStdString());
    }

    void applyingWhileConnectedReconnectsWithTheNewSettings()
    {
        connectNow();
        SetupWindow* setup = openSetup();
        QVERIFY(setup);
        // From 43, delay 1 and speed 20, End sets the delay to 3, giving 3 << 5 | 11 = 107.
        QTest::keyClick(setup->repeatDelay, Qt::Key_End);
        clickRow(setup->selectable, 0);
        QTest::mouseClick(setup->select, Qt::LeftButton);
        QTest::mouseClick(setup->apply, Qt::LeftButton);
        // Apply while connected starts reconnecting at once, and the new attempt shows the changed
        // byte and abc.bst first.
        QCOMPARE(GetKorvantaState(), int(KORVANTA_RECONNECTING));
        QTRY_COMPARE(chord::started().size(), size_t(2));
        QTRY_COMPARE(GetKorvantaState(), int(KORVANTA_CONNECTED));
        QCOMPARE(chord::started().back(), std::string("COM1 107 abc.bst english.kvf standard.kvf words.bst"));

        // Disconnected, OK only stores.
        choose(tray->connectItem);
        QTRY_COMPARE(GetKorvantaState(), int(KORVANTA_DISCONNECTED));
        QTest::mouseClick(setup->ok, Qt::LeftButton);
        // Leaves time in which a reconnect, had OK started one, would have shown up in the state
        // or in the calls.
        QTest::qWait(50);
        QCOMPARE(GetKorvantaState(), int(KORVANTA_DISCONNECTED));
        QCOMPARE(chord::started().size(), size_t(2));
    }

    void exitDisconnectsAndRemovesTheIcons()
    {
        connectNow();
        chord::play({LOCK_CAPS});
        QTRY_VERIFY(tray->lockIcons[0]->isVisible());
        choose(tray->exitItem);
        // The icons are hidden at once, while the controller is still disconnecting.
        QVERIFY(!tray->mainIcon->isVisible());
        QVERIFY(!tray->lockIcons[0]->isVisible());
        QCOMPARE(GetKorvantaState(), int(KORVANTA_DISCONNECTING));
        // The worker has ended: the controller accepts a new setup.
        const ControllerSetup setup{{chord::initialize, chord::process, chord::terminate}, Tray_wake, nullptr};
        QVERIFY(InitializeController(&setup));
    }
};

// Creates the application and runs each private slot, with init before and cleanup after each
// test.
QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
