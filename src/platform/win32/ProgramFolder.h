#pragma once
#include "core/Chars.h"

// The program folder on Windows: the executable's path cut after its last backslash.
//
// The paths made from it (the language and symbols folders, "manual\index.htm", "COM.txt")
// must each fit a buffer of MAX_PATH (260) bytes with their NUL, as the ANSI file calls take
// them; a folder too long for the longest of them is refused, so no derived path is cut short.

// The longest name that is appended to the program folder.
inline constexpr char PROGRAM_FOLDER_LONGEST_TAIL[] = "manual\\index.htm";

// Stores the folder of `modulePath` with its final backslash in `folder`. 0 when the path has
// no backslash, the folder is too long or memory runs out.
int ProgramFolder_fromModulePath(const char* modulePath, Chars* folder);
