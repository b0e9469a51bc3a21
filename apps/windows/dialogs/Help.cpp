#include <string>

#include "../Dialogs.h"
#include "DialogShell.h"
#include "app/Configuration.h"

void OnHelp()
{
    // A copy: the shell may take its time, and the text belongs to the settings.
    const std::string manual = GetHelpFile();
    DialogShell_openDocument(manual.c_str(), SW_SHOWMAXIMIZED);
}
