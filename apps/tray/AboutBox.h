#pragma once

class QDialog;
class QWidget;

// The about box: the program's icon, its name and a line about it, and OK. Object names for
// the tests: aboutOk. Closing it only hides it; the owner deletes it.
QDialog* AboutBox_create(QWidget* parent);
