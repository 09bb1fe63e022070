#pragma once
// A connection of our own to a message bus, for the desktop services asked before and during a
// write. The shared connection of a bus type would end the program when the bus goes away
// (exit-on-close), and a bus restarting must never end a write.

#include <string>

#include <gio/gio.h>

// A desktop service that does not answer within this time is taken as absent.
inline constexpr int kDesktopServiceCallTimeoutMs = 2000;

// Null when the bus cannot be reached; reason then says why.
GDBusConnection* ConnectPrivately(GBusType bus, std::string& reason);
// Closes and frees a connection made by ConnectPrivately; null is allowed.
void Disconnect(GDBusConnection* connection);
// The message of error, or "no answer" for none; clears it.
std::string TakeError(GError*& error);
