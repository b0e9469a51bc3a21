#pragma once
#include <string>

// The program folder holds what the program reads besides its settings: the rule folders
// "language" and "symbols", the manual "manual/index.htm" and the optional marker "COM.txt".
//
// On Windows it is the executable's own folder. Elsewhere the executable and its data live
// apart, and the folder is found from the executable's path, P being the parent of the
// folder that holds the executable:
//   - installed, <prefix>/bin/korvanta: P/share/korvanta/ (<prefix>/share/korvanta/);
//   - in a build tree, <build>/bin/korvanta: P/korvanta/ (<build>/korvanta/, which the
//     build fills next to the tools' folder).
// The first of these that is a folder wins. Symbolic links in the executable's path are
// followed first, so a link in /usr/local/bin to an installed program finds its data.

// The data folder for the executable at `executablePath`, ending in a path separator; empty
// when neither place is a folder.
std::string ProgramFolder_find(const char* executablePath);

// The data folder of the running program (its executable as the system names it).
std::string ProgramFolder_findForThisProgram();
