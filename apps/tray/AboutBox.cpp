/*
 * Builds the about dialog as a child of `parent`: a 64-pixel icon beside the bold name and one
 * line of text, with an OK button pushed to the right by a stretch. The caller shows the dialog
 * and keeps it, since nothing here deletes it.
 */
#include "AboutBox.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Pictures.h"

QDialog* AboutBox_create(QWidget* parent)
{
    auto* box = new QDialog(parent);
    box->setWindowTitle("About Korvanta");
    box->setWindowIcon(Picture_icon(PICTURE_CONNECTED));
    auto* icon = new QLabel;
    icon->setPixmap(Picture_pixmap(PICTURE_CONNECTED, 64));
    auto* name = new QLabel("<b>Korvanta</b>");
    auto* line =
        new QLabel("Types the chords of the Korvanta chord keyboard\ninto the application that has the focus.");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("aboutOk");
    ok->setDefault(true);
    // OK only accepts the dialog, which closes it without deleting it, so the same box can be
    // shown again.
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(line);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(top);
    layout->addLayout(buttons);
    return box;
}
