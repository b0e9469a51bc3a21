#pragma once
#include <string>

// Waits for a serial port to appear, without polling: inotify on the folder that will hold
// it. A port given by its path ("/dev/ttyUSB0", a link in /dev/serial/by-id, a link a test
// made to a pseudo-terminal) is watched through its folder, or, while that folder does not
// exist yet, through the nearest folder above it that does; the watch moves down as the
// folders appear and up again when one is removed. The USB converter (a product string, as
// SerialPort_findUsb takes it) is looked up again whenever something appears in the folder
// of the device files.
//
// The caller polls PortWatch_fd for reading and calls PortWatch_handle when it is ready.
//
// Results: 1 for success, 0 for failure.

struct PortWatch {
    int fd = -1;        // the inotify descriptor
    int watch = -1;     // the watch on `folder`; -1 for none
    std::string folder; // the folder watched now
    std::string port;   // the path, or the product string with `usb`
    bool usb = false;
};

// A watch that watches nothing yet. Null when inotify cannot be had.
PortWatch* PortWatch_create();
void PortWatch_delete(PortWatch* watch);

// What to poll for reading.
int PortWatch_fd(const PortWatch* watch);

// Watches for `port`: a path, or with `usb` 1 the product string of a USB converter. A
// call with the port already followed changes nothing. 0 when no folder on its way could
// be watched.
int PortWatch_follow(PortWatch* watch, const char* port, int usb);

// Stops watching (the descriptor stays open for the next PortWatch_follow).
void PortWatch_stop(PortWatch* watch);

// Reads what woke the descriptor, moves the watch to the right folder, and returns 1 when
// the port is there now.
int PortWatch_handle(PortWatch* watch);

// 1 when the port is there: its path leads to something (a link to nothing does not count),
// or the USB converter is found and its device file exists.
int PortWatch_isPresent(const PortWatch* watch);
