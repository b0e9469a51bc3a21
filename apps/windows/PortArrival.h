#pragma once

// While the connection logic waits for the keyboard to come back: whether the chosen port is
// among the ports the system lists now (letter case ignored). The USB converter's port is
// always listed, so for it only the back-off decides when the next attempt is made.
int IsActivePortPresent();
