// Placeholder until the dialogs are built: they open nothing.
#include "../Dialogs.h"

void InitDialogBoxResources(HINSTANCE) {}
int SetupDialogBox(HINSTANCE, HWND) { return 0; }
int AboutDialogBox(HINSTANCE, HWND) { return 0; }
void OnHelp() {}
