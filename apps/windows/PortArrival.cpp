/*
 * Lists the system's ports, compares each with the active port ignoring letter case, stops at the
 * first match and frees the list.
 */
#include "PortArrival.h"

#include "app/Configuration.h"
#include "core/AsciiCase.h"
#include "core/FileList.h"

int IsActivePortPresent()
{
    FileList* ports = FileList_create();
    // Without a list, no port counts as present.
    if (!ports)
        return 0;
    int present = 0;
    if (GetAvailablePorts(ports)) {
        const char* active = GetActivePort();
        for (int i = 0; i < FileList_getCount(ports) && !present; ++i)
            present = AsciiCase_same(FileList_getName(ports, i), active) ? 1 : 0;
    }
    FileList_delete(ports);
    return present;
}
