#pragma once

// Where SerialPort_findUsb looks: the sysfs root (normally "/sys") and the folder of the device
// files (normally "/dev"). Null puts a root back to its normal place. For tests on a made-up tree.
void UsbSerialLookup_setRoots(const char* sysfsRoot, const char* devRoot);
// The folder of the device files where the converter's file is looked for.
const char* UsbSerialLookup_devRoot();
