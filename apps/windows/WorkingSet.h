#pragma once

// Asks the system to take as many of the program's memory pages out of its working set as it
// can: the tray program sleeps most of the time.
void TrimWorkingSet();
