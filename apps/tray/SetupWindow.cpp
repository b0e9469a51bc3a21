/*
 * Shows a `SetupLists` record, which holds the choices, lists and button states, in a Qt dialog,
 * and turns each control's signal into one operation on that record. `build` creates the widgets
 * and `connectControls` wires them to the record. After each user operation, `SetupWindow_show`
 * copies the whole record back into the widgets. While it does, the `showing` flag makes `onUser`
 * ignore the signals that the refilling itself causes. Only `SetupWindow_apply`, through OK or
 * Apply, stores the record and reconnects the keyboard.
 */
#include "SetupWindow.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Pictures.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"
#include "app/SetupLists.h"
#include "core/FileList.h"

namespace {

// Every slider has ticks at each step. The page step is 4 for the 0 to 31 speed slider and 1 for
// the 0 to 3 delay slider.
QSlider* makeSlider(const char* name, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setRange(0, maximum);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(maximum > 3 ? 4 : 1);
    return slider;
}

QToolButton* makeButton(const char* name, Picture picture, const char* tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(Picture_icon(picture));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    // These buttons show only an icon, so the tooltip text is also given as the accessible name.
    button->setAccessibleName(tip);
    return button;
}

QPushButton* makePushButton(const char* name, const char* text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // Push buttons do not become default when they take focus, so Enter goes to OK, which `build`
    // makes the default.
    button->setAutoDefault(false);
    return button;
}

QComboBox* makeChoice(const char* name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setMinimumContentsLength(10);
    return combo;
}

QListWidget* makeList(const char* name)
{
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// A slider's row: its picture, its title above the slider, the words at either end.
QGridLayout* sliderRow(Picture picture, const char* title, QSlider* slider, const char* low, const char* high)
{
    auto* grid = new QGridLayout;
    auto* icon = new QLabel;
    icon->setPixmap(Picture_pixmap(picture, 24));
    auto* label = new QLabel(title);
    label->setBuddy(slider);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(label, 0, 1, 1, 3);
    grid->addWidget(new QLabel(low), 1, 1);
    grid->addWidget(slider, 1, 2);
    grid->addWidget(new QLabel(high), 1, 3);
    grid->setColumnStretch(2, 1);
    return grid;
}

QGroupBox* choiceGroup(const char* title, QComboBox* combo)
{
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(combo);
    return group;
}

void fillChoice(QComboBox* combo, const FileList* list, const std::vector<int>& items, int item)
{
    combo->clear();
    for (int index : items)
        combo->addItem(QString::fromLocal8Bit(FileList_getName(list, index)));
    // `item` -1 leaves the box showing no entry. Clearing and refilling the box emits
    // `currentIndexChanged`, which `onUser` ignores because this runs inside `SetupWindow_show`.
    combo->setCurrentIndex(item);
}

void fillList(QListWidget* widget, const FileList* list, const std::vector<int>& items, int item)
{
    widget->clear();
    for (int index : items)
        widget->addItem(QString::fromLocal8Bit(FileList_getName(list, index)));
    widget->setCurrentRow(item);
    // With no marked item, the highlight is cleared as well, so that no row looks chosen.
    if (item < 0)
        widget->clearSelection();
}

// Creates every control into `w`'s fields, each with an object name, and lays them out in
// `w->dialog`. `&` in a title marks its keyboard mnemonic. The slider titles have the slider as
// their buddy, so the mnemonic moves focus to it.
void build(SetupWindow* w)
{
    QDialog* d = w->dialog;
    d->setWindowTitle("Korvanta Configuration");
    d->setWindowIcon(Picture_icon(PICTURE_SETUP));

    w->repeatDelay = makeSlider("repeatDelay", 3);
    w->repeatSpeed = makeSlider("repeatSpeed", 31);
    auto* repeat = new QGroupBox("Korvanta Character Repeat S&ettings");
    auto* repeatLayout = new QVBoxLayout(repeat);
    repeatLayout->addLayout(sliderRow(PICTURE_DELAY, "Repeat &Delay:", w->repeatDelay, "Short", "Long"));
    repeatLayout->addLayout(sliderRow(PICTURE_SPEED, "&Repeat Speed:", w->repeatSpeed, "Slow", "Fast"));

    w->language = makeChoice("language");
    w->symbols = makeChoice("symbols");
    w->port = makeChoice("port");
    auto* choices = new QHBoxLayout;
    choices->addWidget(choiceGroup("Select &Language", w->language));
    choices->addWidget(choiceGroup("Select &Symbols", w->symbols));
    choices->addWidget(choiceGroup("Select &Port", w->port));

    w->browse = makeButton("browse", PICTURE_BROWSE, "Browse");
    w->boosterFolder = new QLineEdit;
    w->boosterFolder->setObjectName("boosterFolder");
    w->boosterFolder->setMaxLength(259);
    w->refresh = makeButton("refresh", PICTURE_REFRESH, "Refresh");
    w->selectable = makeList("selectable");
    w->select = makeButton("select", PICTURE_SELECT, "Select");
    w->unselect = makeButton("unselect", PICTURE_UNSELECT, "Unselect");
    w->up = makeButton("up", PICTURE_UP, "Up");
    w->down = makeButton("down", PICTURE_DOWN, "Down");
    w->selected = makeList("selected");
    auto* boosters = new QGroupBox("Select &Boosters");
    auto* boosterGrid = new QGridLayout(boosters);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(w->browse);
    folderRow->addWidget(w->boosterFolder, 1);
    folderRow->addWidget(w->refresh);
    boosterGrid->addLayout(folderRow, 0, 0, 1, 3);
    auto* moves = new QVBoxLayout;
    for (QToolButton* button : {w->select, w->unselect, w->up, w->down})
        moves->addWidget(button);
    boosterGrid->addWidget(w->selectable, 1, 0);
    boosterGrid->addLayout(moves, 1, 1);
    boosterGrid->addWidget(w->selected, 1, 2);

    w->ok = makePushButton("ok", "OK");
    w->ok->setDefault(true);
    w->apply = makePushButton("apply", "Apply");
    w->cancel = makePushButton("cancel", "Cancel");
    w->help = makePushButton("help", "&Help");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {w->ok, w->apply, w->cancel, w->help})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(d);
    layout->addWidget(repeat);
    layout->addLayout(choices);
    // Only the boosters group has a stretch, so extra height given to the dialog goes to its two
    // lists.
    layout->addWidget(boosters, 1);
    layout->addLayout(buttons);
}

// Runs one of the record's operations for a widget's event, unless the event came from
// showing the record, then shows the record again.
template <typename Operation>
void onUser(SetupWindow* w, Operation operation)
{
    // `showing` is true only while `SetupWindow_show` refills the widgets. Without this test, the
    // widgets' own change signals would write the values being shown back into the record, and
    // each would show the record again.
    if (w->showing)
        return;
    operation();
    // The record is shown again after every operation, because one operation can change the lists,
    // the marked items and which buttons are enabled.
    SetupWindow_show(w);
}

// Not routed through `onUser`. Cancelling the folder dialog returns an empty string and changes
// nothing. Otherwise the text is set here, because `setText` does not emit `textEdited`, and then
// the record's folder is set and its boosters are read again.
void chooseBoosterFolder(SetupWindow* w)
{
    const QString folder =
        QFileDialog::getExistingDirectory(w->dialog, "Select a Booster folder", w->boosterFolder->text());
    if (folder.isEmpty())
        return;
    w->boosterFolder->setText(folder);
    SetupLists_setBoosterFolder(w->lists, folder.toLocal8Bit().constData());
    SetupLists_refreshBoosters(w->lists);
    SetupWindow_show(w);
}

void connectControls(SetupWindow* w)
{
    // Both sliders share one operation that sends both current values, so moving one slider keeps
    // the other slider's value.
    const auto sliders = [w] { SetupLists_setRepeat(w->lists, w->repeatDelay->value(), w->repeatSpeed->value()); };
    QObject::connect(w->repeatDelay, &QSlider::valueChanged, w->dialog, [w, sliders] { onUser(w, sliders); });
    QObject::connect(w->repeatSpeed, &QSlider::valueChanged, w->dialog, [w, sliders] { onUser(w, sliders); });
    QObject::connect(w->language, &QComboBox::currentIndexChanged, w->dialog,
                     [w](int item) { onUser(w, [w, item] { SetupLists_chooseLanguage(w->lists, item); }); });
    QObject::connect(w->symbols, &QComboBox::currentIndexChanged, w->dialog,
                     [w](int item) { onUser(w, [w, item] { SetupLists_chooseSymbols(w->lists, item); }); });
    QObject::connect(w->port, &QComboBox::currentIndexChanged, w->dialog,
                     [w](int item) { onUser(w, [w, item] { SetupLists_choosePort(w->lists, item); }); });
    QObject::connect(w->selectable, &QListWidget::currentRowChanged, w->dialog,
                     [w](int item) { onUser(w, [w, item] { SetupLists_markSelectable(w->lists, item); }); });
    QObject::connect(w->selected, &QListWidget::currentRowChanged, w->dialog,
                     [w](int item) { onUser(w, [w, item] { SetupLists_markSelected(w->lists, item); }); });
    // `textEdited` comes only from typing, not from `setText` in show. The folder is therefore
    // stored on each keystroke, but the boosters are read again only on Refresh or Browse.
    QObject::connect(w->boosterFolder, &QLineEdit::textEdited, w->dialog, [w](const QString& text) {
        onUser(w, [w, text] { SetupLists_setBoosterFolder(w->lists, text.toLocal8Bit().constData()); });
    });
    QObject::connect(w->refresh, &QToolButton::clicked, w->dialog,
                     [w] { onUser(w, [w] { SetupLists_refreshBoosters(w->lists); }); });
    QObject::connect(w->browse, &QToolButton::clicked, w->dialog, [w] { chooseBoosterFolder(w); });
    QObject::connect(w->select, &QToolButton::clicked, w->dialog,
                     [w] { onUser(w, [w] { SetupLists_select(w->lists); }); });
    QObject::connect(w->unselect, &QToolButton::clicked, w->dialog,
                     [w] { onUser(w, [w] { SetupLists_unselect(w->lists); }); });
    QObject::connect(w->up, &QToolButton::clicked, w->dialog, [w] { onUser(w, [w] { SetupLists_moveUp(w->lists); }); });
    QObject::connect(w->down, &QToolButton::clicked, w->dialog,
                     [w] { onUser(w, [w] { SetupLists_moveDown(w->lists); }); });
    // OK stores the settings and closes the dialog, and Apply stores them and keeps it open.
    // Cancel only rejects, so nothing reaches `SetupLists_apply`.
    QObject::connect(w->ok, &QPushButton::clicked, w->dialog, [w] {
        SetupWindow_apply(w);
        w->dialog->accept();
    });
    QObject::connect(w->apply, &QPushButton::clicked, w->dialog, [w] { SetupWindow_apply(w); });
    QObject::connect(w->cancel, &QPushButton::clicked, w->dialog, &QDialog::reject);
    QObject::connect(w->help, &QPushButton::clicked, w->dialog, [] { OpenHelp(); });
}

} // namespace

// Returns null when the record cannot be created. The widgets are built and connected before the
// record is opened and first shown, so the signals that first fill produces are already connected
// but ignored because `showing` is set.
SetupWindow* SetupWindow_create(QWidget* parent)
{
    SetupLists* lists = SetupLists_create();
    if (!lists)
        return nullptr;
    // Value-initialised, so `showing` starts false and every widget pointer is null until `build`
    // fills it.
    auto* w = new SetupWindow{};
    w->lists = lists;
    w->dialog = new QDialog(parent);
    build(w);
    connectControls(w);
    SetupLists_open(lists);
    SetupWindow_show(w);
    return w;
}

void SetupWindow_delete(SetupWindow* window)
{
    if (!window)
        return;
    // The dialog, which owns every widget through its layouts, goes before the record that the
    // widgets' handlers use.
    delete window->dialog;
    SetupLists_delete(window->lists);
    delete window;
}

void SetupWindow_show(SetupWindow* w)
{
    // Takes the values only from the record, so the widgets never keep a value the record rejected
    // or corrected.
    const SetupLists* s = w->lists;
    w->showing = true;
    w->repeatDelay->setValue(s->repeatDelay);
    w->repeatSpeed->setValue(s->repeatSpeed);
    fillChoice(w->language, s->languageList, s->languageItems, s->languageItem);
    fillChoice(w->symbols, s->symbolsList, s->symbolsItems, s->symbolsItem);
    fillChoice(w->port, s->portList, s->portItems, s->portItem);
    const QString folder = QString::fromLocal8Bit(s->boosterFolder.c_str());
    // The text is replaced only when it differs. Since each keystroke also shows the record again,
    // an unconditional `setText` would move the cursor of the field being typed in to its end.
    if (w->boosterFolder->text() != folder)
        w->boosterFolder->setText(folder);
    fillList(w->selectable, s->boosterList, s->selectableItems, s->selectableItem);
    fillList(w->selected, s->selectedList, s->selectedItems, s->selectedItem);
    // The four move buttons follow the record's enabled flags, which change with the marked items.
    w->select->setEnabled(s->selectEnabled);
    w->unselect->setEnabled(s->unselectEnabled);
    w->up->setEnabled(s->upEnabled);
    w->down->setEnabled(s->downEnabled);
    w->showing = false;
}

void SetupWindow_apply(SetupWindow* window)
{
    // A store that fails is not reported: the next opening shows what was kept.
    SetupLists_apply(window->lists);
    // Reconnecting makes a running connection take the settings just stored.
    reconnectKorvanta();
}

// Opens the help file with the desktop's handler for its type, as a local-file URL.
void OpenHelp() { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(GetHelpFile()))); }
