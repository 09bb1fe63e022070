#pragma once
// A loopback address where nothing answers: a port this process holds bound without
// listening, so a connection there is refused at once and never leaves the machine.
// Windows and programs under test point their web check here unless a test gives them a
// server of its own.

#include <string>

// "http://127.0.0.1:<held port>" followed by path; the port stays held for the process's life.
std::string UnreachableLoopbackUrl(const std::string& path = "/manifest");
