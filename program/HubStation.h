#pragma once
// "station --at-once N" with N above 1: every Robot Brain connected is updated at the same
// time, up to N of them. Each robot is bound to the USB port path its brain was first seen
// at and handled by an engine and brain link worker of its own, on a thread of its own, that
// look at no brain and no DFU boot loader plugged in elsewhere: one robot unplugged, failing
// or slow leaves the others' writes alone.

#include "app/OKTUAppEngine.h"
#include "program/BrainCommand.h"

int RunHubStation(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, Clock& clock,
                  const CommandLineRequest& request, ConsoleStreams& streams);
